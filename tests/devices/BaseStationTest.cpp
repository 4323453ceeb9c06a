// The card base-station service of Parlune.dll run as the program runs it: the parameter block and its
// thread against a base station on 127.0.0.1.

#include "DeviceTestSupport.h"
#include "FakeStation.h"

#include "classroomserver/devices/CardService.h"
#include "platform/devicelink/DeviceFrame.h"
#include "foundation/DeploymentSettings.h"

#include <gtest/gtest.h>

#include <process.h>

#include <set>
#include <string>
#include <vector>

using DeviceTest::CCollector;
using DeviceTest::CFakeStation;
using DeviceTest::Press;
using DeviceTest::PressFrame;

namespace {

// The service ends within about 200 ms of its close, and never without one: the bound only ends a test
// whose close was lost, far past what a loaded machine takes.
constexpr DWORD kEndBoundMs = 30000;
constexpr int kArriveMs = 3000;

// Passes on key presses only; other statuses are ignored before the record is read. Tests that
// give no collector send no presses, because a press would be added through the null pointer.
void CollectRecord(NetStatus status, const void* record, void* user)
{
    const auto* press = static_cast<const CardKeyRecord*>(record);
    if (status == NET_KEY_PRESS)
        static_cast<CCollector<Press>*>(user)->Add({press->cardNumber, press->keyCode});
}

// One run of the service thread over a parameter block, closed and waited for at the end.
class CServiceRun {
public:
    // closedBefore: its CloseTCPService came before the start.
    CServiceRun(const std::string& address, unsigned short port, CCollector<Press>* presses, bool closedBefore = false)
        : m_closed(closedBefore)
    {
        m_param.callback = &CollectRecord;
        m_param.user = presses;
        m_fits = m_param.SetService(address, port);
        // Created suspended, so that both threadId and threadHandle stand in the block before the
        // thread takes its first step.
        m_thread = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, &CardServiceThreadProc, &m_param, CREATE_SUSPENDED, &m_param.threadId));
        m_param.threadHandle = m_thread;
        ResumeThread(m_thread);
    }
    // The thread works on m_param, a member of this object, so it gets up to five seconds to end
    // before the members go.
    ~CServiceRun()
    {
        // A close made earlier, by the test or ahead of the start, is not repeated: the
        // close-first test relies on an early close ending the run that follows it, so a spare one
        // could reach past this run.
        if (!m_closed)
            Close();
        WaitForSingleObject(m_thread, 5000);
        CloseHandle(m_thread);
    }

    void Close()
    {
        CloseTCPService();
        m_closed = true;
    }
    // With 0 this only polls, which is how a test asks whether the thread is still running.
    bool Ended(DWORD ms) { return WaitForSingleObject(m_thread, ms) == WAIT_OBJECT_0; }
    // Meaningful only once Ended returned true, since a running thread reports STILL_ACTIVE (259).
    // A thread result of -1 arrives as the DWORD 0xFFFFFFFF, and the cast turns it back into -1.
    int ExitCode()
    {
        DWORD code = 0;
        GetExitCodeThread(m_thread, &code);
        return static_cast<int>(code);
    }
    bool Fits() const { return m_fits; }

private:
    // The thread is given the address of this block, so a run must stay where it was built until
    // its thread has ended.
    CardServiceParam m_param;
    HANDLE m_thread = nullptr;
    bool m_fits = false;
    bool m_closed = false;
};

TEST(BaseStationTest, SixtyCardsInOneBurstArriveOnceEachWithCardAndKey)
{
    CFakeStation station;
    CCollector<Press> presses;
    CServiceRun run("127.0.0.1", station.Port(), &presses);
    ASSERT_TRUE(station.Accept(kArriveMs));

    std::vector<Press> sent;
    std::string burst;
    for (unsigned i = 0; i < 60; ++i) {
        // Each card differs and has its top bit set, so a signed conversion, a swap or a repeat
        // would show. The last one, i = 59, is 0x80000000 + 467221 with key 59 % 16 = 11.
        sent.push_back({0x80000000u + i * 7919u, static_cast<int>(i % 16)});
        burst += PressFrame(sent.back().card, static_cast<uint8_t>(sent.back().key));
    }
    ASSERT_TRUE(station.Send(burst));
    ASSERT_TRUE(presses.WaitFor(sent.size(), kArriveMs));
    // WaitFor is content with 60 or more, so a press delivered twice gets time to arrive before
    // the exact comparison.
    Sleep(100);
    EXPECT_EQ(presses.Items(), sent);

    run.Close();
    ASSERT_TRUE(run.Ended(kEndBoundMs));
    EXPECT_EQ(run.ExitCode(), 0);
}

TEST(BaseStationTest, ReconnectsAfterTheBaseStationDropsTheConnection)
{
    CFakeStation station;
    CCollector<Press> presses;
    CServiceRun run("127.0.0.1", station.Port(), &presses);
    // The round number is also the card sent and the total of presses to wait for. Waiting before
    // the drop makes sure the press is not lost with the connection; the second Accept then
    // succeeds only if the service has connected again.
    for (unsigned round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(station.Accept(kArriveMs));
        ASSERT_TRUE(station.Send(PressFrame(round, 3)));
        ASSERT_TRUE(presses.WaitFor(round, kArriveMs));
        station.DropClient();
    }
    EXPECT_EQ(presses.Items(), (std::vector<Press>{{1u, 3}, {2u, 3}}));
}

TEST(BaseStationTest, BadFramesAreDroppedAndLaterPressesArrive)
{
    CFakeStation station;
    CCollector<Press> presses;
    CServiceRun run("127.0.0.1", station.Port(), &presses);
    ASSERT_TRUE(station.Accept(kArriveMs));

    std::string badChecksum = PressFrame(11, 1);
    // One flipped bit in the last byte is enough to make the frame fail its check.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0x01);
    std::string tooLong = DeviceLink::EncodeFrame(0x01, std::string(5000, 'x'));
    // A press carries five bytes, four of card and one of key. This frame has the right type with
    // three bytes, the next one has five bytes under another type.
    const std::string shortPress = DeviceLink::EncodeFrame(0x01, std::string("\x01\x02\x03", 3));
    const std::string otherType = DeviceLink::EncodeFrame(0x7F, std::string("\x01\x02\x03\x04\x05", 5));
    const std::string lonelySync("\xA5\xA5\x5A", 3);
    // Only the first 0xA5 of lonelySync is sent, directly before a good frame that itself starts
    // with 0xA5 0x5A. The reader sees A5 A5 5A and must take the second A5 as the start, or card
    // 13 is lost.
    ASSERT_TRUE(station.Send(std::string("noise") + badChecksum + PressFrame(12, 2) + tooLong + shortPress + otherType +
                             lonelySync.substr(0, 1) + PressFrame(13, 4)));
    ASSERT_TRUE(presses.WaitFor(2, kArriveMs));
    // A separate send shows that the reader is not still waiting for the rest of some bad frame.
    ASSERT_TRUE(station.Send(PressFrame(14, 5)));
    ASSERT_TRUE(presses.WaitFor(3, kArriveMs));
    EXPECT_EQ(presses.Items(), (std::vector<Press>{{12u, 2}, {13u, 4}, {14u, 5}}));
}

TEST(BaseStationTest, ACloseRightAfterOrEvenBeforeTheStartAlwaysEndsTheThread)
{
    CFakeStation station;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Rounds 0, 2 and 4 close after the start, rounds 1, 3 and 5 before it. Both orders must
        // give exit code 0, the code of a closed service, and not the -1 of a refusal.
        const bool closeFirst = round % 2 == 1;
        if (closeFirst)
            CloseTCPService();
        CServiceRun run("127.0.0.1", station.Port(), nullptr, closeFirst);
        if (!closeFirst)
            run.Close();
        ASSERT_TRUE(run.Ended(kEndBoundMs));
        EXPECT_EQ(run.ExitCode(), 0);
    }
}

TEST(BaseStationTest, AddressesOutsideTheLoopbackNetOrNotStrictlyFourFieldsEndTheThreadWithMinusOne)
{
    CFakeStation station;
    const std::string longAddress = "127.0.0.1" + std::string(60, ' ');
    // Twelve bytes with a zero after the ninth: code that stops at the zero would see a good
    // 127.0.0.1.
    const std::string withZero("127.0.0.1\0.5", 12);
    // Several entries aim at lenient parsing: 383 is 256 + 127 and becomes 127 when cut to a byte,
    // 256 becomes 0 in the same way, and 127.1 is a short form that inet_addr accepts.
    const std::string refused[] = {"10.1.2.3",
                                   "383.0.0.1",
                                   "127.1",
                                   "",
                                   "127.0.0.1 ",
                                   " 127.0.0.1",
                                   "127.0.0.256",
                                   "127.0.0.0001",
                                   "127.0.0.1.",
                                   "127..0.1",
                                   "127.0.0.+1",
                                   "localhost",
                                   DeploymentSettings::kDefaultCardIp,
                                   longAddress,
                                   withZero};
    for (const std::string& address : refused) {
        SCOPED_TRACE(address);
        CServiceRun run(address, station.Port(), nullptr);
        ASSERT_TRUE(run.Ended(kEndBoundMs));
        EXPECT_EQ(run.ExitCode(), -1);
    }
    // The exit codes alone would not show a connection made before the refusal, so the listener's
    // queue is checked too.
    EXPECT_FALSE(station.ClientWaiting(200));

    CServiceRun portZero("127.0.0.1", 0, nullptr);
    ASSERT_TRUE(portZero.Ended(kEndBoundMs));
    EXPECT_EQ(portZero.ExitCode(), -1);
}

TEST(BaseStationTest, AnAddressLongerThanTheFieldIsCutWithoutOverflowAndRefused)
{
    const unsigned short canary = 0xBEEF;
    // 49 characters and the terminator just fill the field, 50 leave no room for the terminator.
    // An address that does not fit leaves the field empty, and the port must keep its value in
    // each case.
    for (const size_t length : {size_t(49), size_t(50), size_t(500)}) {
        SCOPED_TRACE(length);
        CardServiceParam param;
        const bool fits = param.SetService(std::string(length, '7'), canary);
        EXPECT_EQ(fits, length <= 49);
        EXPECT_EQ(param.service.port, canary);
        EXPECT_EQ(strnlen(param.service.address, sizeof(param.service.address)), fits ? length : 0);
    }
}

TEST(BaseStationTest, ASecondServiceWhileOneRunsIsRefusedAtOnce)
{
    CFakeStation station;
    CServiceRun first("127.0.0.1", station.Port(), nullptr);
    // The first service has to be connected before the second starts, otherwise the second might
    // be the one that gets in.
    ASSERT_TRUE(station.Accept(kArriveMs));
    CServiceRun second("127.0.0.1", station.Port(), nullptr);
    ASSERT_TRUE(second.Ended(kEndBoundMs));
    EXPECT_EQ(second.ExitCode(), -1);
    EXPECT_FALSE(first.Ended(0));
}

TEST(BaseStationTest, GetKeyNamesTheFifteenKeysInOrderAndNoOtherCode)
{
    std::set<int> named;
    for (int code = 0; code < 256; ++code) {
        const Keys key = GetKey(static_cast<unsigned char>(code));
        // A named key has its own code as its value, so the set ends up with one entry for each
        // named code, and 15 entries mean 15 such codes. Codes outside that range must give
        // KEY_NONE.
        if (key <= KEY_PAUSE) {
            EXPECT_EQ(static_cast<int>(key), code);
            named.insert(key);
        } else {
            EXPECT_EQ(key, KEY_NONE) << code;
        }
    }
    EXPECT_EQ(named.size(), 15u);
}

} // namespace
