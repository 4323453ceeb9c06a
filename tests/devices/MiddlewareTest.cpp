// The answer-device middleware (Velmora.dll) through the program's receiver, against a device service
// on 127.0.0.1 whose port Velmora.ini beside the DLL names.

#include "DeviceTestSupport.h"
#include "FakeDeviceService.h"

#include "classroomserver/devices/QXUSBReceiver.h"
#include "foundation/AppInfo.h"
#include "platform/devicelink/DeviceFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using DeviceTest::AnswerFrame;
using DeviceTest::CCollector;
using DeviceTest::CFakeDeviceService;
using DeviceTest::WaitUntil;

namespace {

constexpr int kArriveMs = 3000;

struct Answer {
    int type;
    std::string json;
};

// The data callback has no user argument: the tests' collector is reached through this.
CCollector<Answer>* g_answers = nullptr;
// Counts the callbacks running right now, so zero after a close proves that none is left inside.
// The sleep below stretches each callback to make that moment easy to hit.
std::atomic<int> g_inCallback{0};
std::atomic<int> g_callbackSleepMs{0};

// The text is copied into a string before the call returns. An answer whose length does not match
// its text is left out, so the test waiting for it fails.
void __cdecl CollectAnswer(int device, int type, int length, const char* json)
{
    ++g_inCallback;
    if (g_callbackSleepMs > 0)
        Sleep(static_cast<DWORD>(g_callbackSleepMs.load()));
    if (g_answers && json && static_cast<int>(std::strlen(json)) == length)
        g_answers->Add({type, json});
    --g_inCallback;
}

// Each test gets its own collector, hooked up in SetUp and unhooked in TearDown. The receivers are
// locals of the test bodies and therefore destroyed before TearDown runs.
class MiddlewareTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_answers = &m_answers;
        // A test that stops at a failed ASSERT can leave its sleep behind, so it is reset here.
        g_callbackSleepMs = 0;
    }
    void TearDown() override { g_answers = nullptr; }

    // A service with these devices, named in Velmora.ini.
    std::unique_ptr<CFakeDeviceService> Service(const std::string& names)
    {
        auto service = std::make_unique<CFakeDeviceService>(names);
        // The port is a new one for each service, so the file has to be written before the test
        // calls Init.
        EXPECT_TRUE(service->WriteIni(Utils::GetAppFolder()));
        return service;
    }

    CCollector<Answer> m_answers;
};

// Escapes nothing: the caller passes the text as it should look after the middleware has removed
// unwanted characters.
std::string Json(const std::string& card, const std::string& answer)
{
    return "[{\"CardID\":\"" + card + "\",\"Answer\":\"" + answer + "\"}]";
}

TEST_F(MiddlewareTest, ListOfTwoNamesWithABlankGivesBothWholeAndOpensTheFirst)
{
    // The blank before b must vanish from the name without costing the name itself.
    auto service = Service("a\n b");
    QXUSBReceiver receiver(&CollectAnswer);
    ASSERT_TRUE(receiver.Init());
    EXPECT_EQ(receiver.DeviceNames(), (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(receiver.OpenAndStart());
    EXPECT_GT(receiver.Device(), 0);
    // Read without a wait, so the open request must have reached the service by the time
    // OpenAndStart returns.
    EXPECT_EQ(service->OpenRequests(), (std::vector<std::string>{"a"}));
}

TEST_F(MiddlewareTest, NoDeviceMakesInitFalseAndNothingIsOpened)
{
    auto service = Service("");
    QXUSBReceiver receiver(&CollectAnswer);
    EXPECT_FALSE(receiver.Init());
    EXPECT_FALSE(receiver.OpenAndStart());
    EXPECT_TRUE(service->OpenRequests().empty());
}

TEST_F(MiddlewareTest, SixtyCardsAnswersArriveAsJsonOnceEachAndHostileBytesAreKeptOut)
{
    auto service = Service("pad");
    QXUSBReceiver receiver(&CollectAnswer);
    ASSERT_TRUE(receiver.Init());
    ASSERT_TRUE(receiver.OpenAndStart());
    // SendToOpened reaches only clients already marked as opened, so the burst has to wait for
    // that.
    ASSERT_TRUE(WaitUntil([&] { return service->OpenedConnections() == 1; }, kArriveMs));

    std::string burst;
    std::vector<std::string> expected;
    for (int i = 0; i < 60; ++i) {
        const std::string card = std::to_string(100000 + i);
        // The blank in "A B" belongs to the answer and must survive, unlike blanks in device
        // names.
        const std::string answer = i % 2 ? "A B" : "C";
        burst += AnswerFrame(card, answer);
        expected.push_back(Json(card, answer));
        if (i == 29) {
            // Between the halves: bytes out of step, a frame with a broken checksum, one without a card.
            std::string broken = AnswerFrame("999", "D");
            broken.back() = static_cast<char>(broken.back() + 1);
            // The last of these has a card made only of a quote, a brace and a backslash. Nothing
            // of it remains after filtering, so it counts as having no card, like the empty one.
            burst += std::string("\x5A\xA5\x00", 3) + broken + AnswerFrame("", "E") + AnswerFrame("\"}\\", "F");
        }
    }
    // Quotes, backslash, line break, comma, colon, control byte and non-ASCII byte all have to go:
    // the card becomes 12345 and the answer AxB. If they passed through, the answer would add a
    // field of its own to the JSON.
    burst += AnswerFrame("12\"3\\4\n5", "A\",\"x\":\"B\x01\xE4");
    expected.push_back(Json("12345", "AxB"));
    ASSERT_EQ(service->SendToOpened(burst), 1);
    ASSERT_TRUE(m_answers.WaitFor(expected.size(), kArriveMs));
    // Leaves time for a doubled or wrongly accepted answer to show up before the exact comparison.
    Sleep(100);

    std::vector<std::string> jsons;
    for (const Answer& answer : m_answers.Items()) {
        EXPECT_EQ(answer.type, QX_EVENT_ANSWER);
        jsons.push_back(answer.json);
    }
    EXPECT_EQ(jsons, expected);
}

TEST_F(MiddlewareTest, CloseAndReleaseReturnOnlyOnceNoCallbackRunsOrWill)
{
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "release" : "close");
        auto service = Service("pad");
        auto receiver = std::make_unique<QXUSBReceiver>(&CollectAnswer);
        ASSERT_TRUE(receiver->Init());
        ASSERT_TRUE(receiver->OpenAndStart());
        ASSERT_TRUE(WaitUntil([&] { return service->OpenedConnections() == 1; }, kArriveMs));
        // Sixty callbacks of 20 ms need at least 1200 ms, so the close below falls in the middle
        // of the burst.
        g_callbackSleepMs = 20;
        std::string burst;
        for (int i = 0; i < 60; ++i)
            burst += AnswerFrame(std::to_string(i + 1), "A");
        ASSERT_EQ(service->SendToOpened(burst), 1);
        // Closing while a callback is known to be running is the case that matters: the call must
        // wait for it to finish.
        ASSERT_TRUE(WaitUntil([] { return g_inCallback.load() > 0; }, kArriveMs));

        if (release)
            receiver.reset();
        else
            EXPECT_EQ(QX_CloseDevice(receiver->Device()), 1);
        EXPECT_EQ(g_inCallback.load(), 0);
        const size_t delivered = m_answers.Items().size();
        // The collector is not emptied between the two rounds, so in the second round this limit
        // covers the answers of both.
        EXPECT_LT(delivered, 60u);
        // Long enough for several more 20 ms callbacks, if any were still to come.
        Sleep(100);
        EXPECT_EQ(m_answers.Items().size(), delivered);
        g_callbackSleepMs = 0;
    }
}

int g_closeFromCallback = 0;

void __cdecl CloseFromCallback(int device, int type, int length, const char* json)
{
    CollectAnswer(device, type, length, json);
    // Runs inside the callback that a close normally waits for, so a close that waited here too
    // would never return.
    g_closeFromCallback = QX_CloseDevice(device);
}

TEST_F(MiddlewareTest, ACloseFromTheDevicesOwnCallbackReturnsAndEndsItsAnswers)
{
    auto service = Service("pad");
    QXUSBReceiver receiver(&CloseFromCallback);
    ASSERT_TRUE(receiver.Init());
    ASSERT_TRUE(receiver.OpenAndStart());
    ASSERT_TRUE(WaitUntil([&] { return service->OpenedConnections() == 1; }, kArriveMs));
    // Both answers go out in one send, so the second can already be with the middleware when the
    // first one's callback closes the device. It must still be held back.
    ASSERT_EQ(service->SendToOpened(AnswerFrame("1", "A") + AnswerFrame("2", "B")), 1);
    ASSERT_TRUE(m_answers.WaitFor(1, kArriveMs));
    EXPECT_TRUE(WaitUntil([&] { return service->OpenedConnections() == 0; }, kArriveMs));
    EXPECT_EQ(g_closeFromCallback, 1);
    EXPECT_EQ(m_answers.Items().size(), 1u);
}

TEST_F(MiddlewareTest, InitOpenCloseAndReleaseRepeatWithDoubleClosesHarmless)
{
    auto service = Service("pad");
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        QXUSBReceiver receiver(&CollectAnswer);
        ASSERT_TRUE(receiver.Init());
        ASSERT_TRUE(receiver.OpenAndStart());
        ASSERT_TRUE(WaitUntil([&] { return service->OpenedConnections() == 1; }, kArriveMs));
        ASSERT_EQ(service->SendToOpened(AnswerFrame(std::to_string(round), "B")), 1);
        ASSERT_TRUE(m_answers.WaitFor(static_cast<size_t>(round), kArriveMs));
        EXPECT_EQ(QX_CloseDevice(receiver.Device()), 1);
        // A second close of the same device finds nothing open and reports 0; the receiver's
        // destructor then runs after both.
        EXPECT_EQ(QX_CloseDevice(receiver.Device()), 0);
        // The service notices the close only when its thread next reads the socket. Without this
        // wait the next round could take the old connection for its own.
        ASSERT_TRUE(WaitUntil([&] { return service->OpenedConnections() == 0; }, kArriveMs));
    }
    EXPECT_EQ(m_answers.Items().size(), 4u);
}

TEST_F(MiddlewareTest, ADroppedDeviceConnectionIsOpenedAgain)
{
    auto service = Service("pad");
    QXUSBReceiver receiver(&CollectAnswer);
    ASSERT_TRUE(receiver.Init());
    ASSERT_TRUE(receiver.OpenAndStart());
    ASSERT_TRUE(WaitUntil([&] { return service->OpenedConnections() == 1; }, kArriveMs));
    service->DropOpened();
    // DropOpened has already removed the old connection from the count, so a 1 here is a new one
    // that the middleware opened by itself.
    ASSERT_TRUE(WaitUntil([&] { return service->OpenedConnections() == 1; }, kArriveMs));
    ASSERT_EQ(service->SendToOpened(AnswerFrame("77", "C")), 1);
    ASSERT_TRUE(m_answers.WaitFor(1, kArriveMs));
    EXPECT_EQ(m_answers.Items()[0].json, Json("77", "C"));
}

// The service may have answers waiting when a device is opened, and send them right behind its reply.
TEST_F(MiddlewareTest, AnswersThatComeWithTheOpenReplyAreDelivered)
{
    auto service = Service("pad");
    // Set before OpenAndStart, because the bytes travel with the open reply. They reach the client
    // before it has handled that reply, and must not be thrown away with it.
    service->SendWithOpenReply(AnswerFrame("41", "A") + AnswerFrame("42", "B"));
    QXUSBReceiver receiver(&CollectAnswer);
    ASSERT_TRUE(receiver.Init());
    ASSERT_TRUE(receiver.OpenAndStart());
    ASSERT_TRUE(m_answers.WaitFor(2, kArriveMs));
    EXPECT_EQ(m_answers.Items()[0].json, Json("41", "A"));
    EXPECT_EQ(m_answers.Items()[1].json, Json("42", "B"));
}

TEST_F(MiddlewareTest, ALongDeviceListIsCutAtAWholeNameWithinTheBuffer)
{
    std::string names;
    for (int i = 0; i < 200; ++i)
        names += (i ? "\n" : "") + std::string("device-") + std::to_string(1000 + i);
    auto service = Service(names + "\nbad;name\n");
    ASSERT_EQ(QX_Init(), 1);
    // One byte more than the list may use. It is filled with 'x', and the last one must still be
    // there after the call.
    char buffer[QX_DEVICE_LIST_SIZE + 1];
    std::memset(buffer, 'x', sizeof(buffer));
    const int count = QX_EnumDevices(buffer);
    EXPECT_EQ(buffer[QX_DEVICE_LIST_SIZE], 'x');
    const size_t length = strnlen(buffer, QX_DEVICE_LIST_SIZE);
    ASSERT_LT(length, static_cast<size_t>(QX_DEVICE_LIST_SIZE));
    std::vector<std::string> listed;
    SplitDeviceList(buffer, listed);
    EXPECT_EQ(static_cast<int>(listed.size()), count);
    EXPECT_GT(count, 80);
    // Comparing whole names in order shows a name cut in the middle, such as "device-10", as well
    // as a skipped one.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(listed[i], "device-" + std::to_string(1000 + i));
    // This test calls the library directly, without a receiver whose destructor would release it.
    QX_Release();
}

TEST(DeviceListTest, TheBufferIsReadUpToItsFirstZeroOrWholeWhenFull)
{
    // The list buffer followed by bytes that are not part of it.
    struct {
        char list[QX_DEVICE_LIST_SIZE];
        char after[16];
    } memory;
    std::memset(memory.list, 'a', sizeof(memory.list));
    // The terminator at the very end stops a read that runs past the list, which then shows as
    // trailing z characters instead of running on through memory.
    std::memset(memory.after, 'z', sizeof(memory.after) - 1);
    memory.after[sizeof(memory.after) - 1] = '\0';
    EXPECT_EQ(DeviceListText(memory.list), std::string(QX_DEVICE_LIST_SIZE, 'a'));
    memory.list[3] = '\0';
    EXPECT_EQ(DeviceListText(memory.list), "aaa");
}

TEST(DeviceListTest, RemoveBlanksAndSplitKeepEveryPieceInOrder)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a; b", {"a", "b"}}, {"one", {"one"}}, {"a;b;", {"a", "b", ""}}, {" ; ", {"", ""}}, {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The entry already present must stay in front, since splitting appends to the list. Empty
        // pieces count too: " ; " shrinks to ";" and gives two empty names, and empty text gives
        // one.
        std::vector<std::string> names = {"kept"};
        SplitDeviceList(RemoveBlanks(c.text), names);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(names, expected);
    }
}

} // namespace
