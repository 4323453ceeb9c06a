// The answer-device factories the program gives the controller, used as the controller uses them.

#include "DeviceTestSupport.h"
#include "FakeDeviceService.h"
#include "FakeStation.h"

#include "foundation/AppInfo.h"
#include "foundation/ThreadBase.h"
#include "platform/parlune/include/Parlune.h"
#include "program/DeviceNeighbours.h"
#include "foundation/DeploymentSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using DeviceTest::AnswerFrame;
using DeviceTest::CCollector;
using DeviceTest::CFakeDeviceService;
using DeviceTest::CFakeStation;
using DeviceTest::Press;
using DeviceTest::PressFrame;
using DeviceTest::WaitUntil;

namespace {

// Upper bound in milliseconds for the waits on something that should arrive. The check that no
// second connection comes uses a shorter wait of its own, since that one runs its full length when
// the test passes.
constexpr int kArriveMs = 3000;

// One callback's status with the two record fields the tests compare, held by value so that
// nothing points into the record after the callback returns.
struct Event {
    int status;
    Press press;
};

// `user` must be a CCollector<Event>, because the cast is unchecked. The record is read whatever
// the status, so it has to be a CardKeyRecord on every call.
void CollectEvent(int status, const void* record, void* user)
{
    const auto* press = static_cast<const CardKeyRecord*>(record);
    static_cast<CCollector<Event>*>(user)->Add({status, {press->cardNumber, press->keyCode}});
}

// A null `json` is stored as an empty string, since building a std::string from a null pointer is
// undefined.
void CollectData(int type, const char* json, void* user)
{
    static_cast<CCollector<std::pair<int, std::string>>*>(user)->Add({type, json ? json : ""});
}

void CollectPress(unsigned card, int key, void* user)
{
    static_cast<CCollector<Press>*>(user)->Add({card, key});
}

// Builds a fresh set on each call. The tests use it as a temporary, so whatever a factory returns
// has to go on working after the ControllerNeighbours it came from is gone.
ControllerNeighbours Neighbours()
{
    ControllerNeighbours neighbours;
    AddDeviceNeighbours(neighbours);
    return neighbours;
}

TEST(DeviceNeighboursTest, CardServiceRunsOneServiceUntilStoppedAndStartsAgain)
{
    CFakeStation station;
    CCollector<Event> events;
    auto service = Neighbours().cardService();
    ASSERT_TRUE(service);

    ASSERT_TRUE(service->Start("127.0.0.1", station.Port(), &CollectEvent, &events));
    ASSERT_TRUE(station.Accept(kArriveMs));
    // Choosing a class again while the service runs starts nothing more.
    EXPECT_TRUE(service->Start("127.0.0.1", station.Port(), &CollectEvent, &events));
    EXPECT_FALSE(station.ClientWaiting(300));
    ASSERT_TRUE(station.Send(PressFrame(501, 2)));
    ASSERT_TRUE(events.WaitFor(1, kArriveMs));
    service->Stop(1500);

    // The same service object and collector are used again, so the count carries on: the wait for
    // 2 is met by the first press of this second run.
    ASSERT_TRUE(service->Start("127.0.0.1", station.Port(), &CollectEvent, &events));
    ASSERT_TRUE(station.Accept(kArriveMs));
    ASSERT_TRUE(station.Send(PressFrame(502, 3)));
    ASSERT_TRUE(events.WaitFor(2, kArriveMs));
    service->Stop(1500);

    const std::vector<Event> got = events.Items();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].status, 0);
    EXPECT_EQ(got[0].press, (Press{501u, 2}));
    EXPECT_EQ(got[1].press, (Press{502u, 3}));
}

TEST(DeviceNeighboursTest, ARefusedAddressLeavesTheNextServiceWorking)
{
    // The station and the collector are declared before the service and so are destroyed after it.
    // This matters here because the test ends without a Stop while the service still has the
    // collector's address.
    CFakeStation station;
    CCollector<Event> events;
    auto service = Neighbours().cardService();
    EXPECT_TRUE(service->Start(DeploymentSettings::kDefaultCardIp, DeploymentSettings::kDefaultCardPort, &CollectEvent,
                               &events));
    service->Stop(1500);
    // Sixty digits cannot be an IPv4 address, whose dotted form has at most 15 characters. The
    // Stop that follows shows that stopping after a failed Start does not spoil the next one.
    EXPECT_FALSE(service->Start(std::string(60, '1'), station.Port(), &CollectEvent, &events));
    service->Stop(1500);

    ASSERT_TRUE(service->Start("127.0.0.1", station.Port(), &CollectEvent, &events));
    ASSERT_TRUE(station.Accept(kArriveMs));
    ASSERT_TRUE(station.Send(PressFrame(7, 1)));
    EXPECT_TRUE(events.WaitFor(1, kArriveMs));
}

TEST(DeviceNeighboursTest, DeviceReceiverHandsAnswersToTheControllersCallbackWithItsUserValue)
{
    CFakeDeviceService devices("pad");
    ASSERT_TRUE(devices.WriteIni(Utils::GetAppFolder()));
    CCollector<std::pair<int, std::string>> data;
    auto receiver = Neighbours().deviceReceiver(&CollectData, &data);
    ASSERT_TRUE(receiver);
    ASSERT_TRUE(receiver->Init());
    ASSERT_TRUE(receiver->OpenAndStart());
    // The answer goes only to connections already open, so sending before this point could reach
    // none and the count of 1 below would fail.
    ASSERT_TRUE(WaitUntil([&] { return devices.OpenedConnections() == 1; }, kArriveMs));
    ASSERT_EQ(devices.SendToOpened(AnswerFrame("8", "D")), 1);
    ASSERT_TRUE(data.WaitFor(1, kArriveMs));
    receiver->CloseDevice();
    // Closing a second time must do no harm.
    receiver->CloseDevice();
    // The receiver is destroyed before the list is read, so an answer handed on twice by then
    // would fail the comparison.
    receiver.reset();
    EXPECT_EQ(data.Items(), (std::vector<std::pair<int, std::string>>{{2, "[{\"CardID\":\"8\",\"Answer\":\"D\"}]"}}));
}

TEST(DeviceNeighboursTest, UsbReceiverComesUnstartedWithTheCallbackSet)
{
    CCollector<Press> presses;
    auto receiver = Neighbours().usbReceiver(&CollectPress, &presses);
    ASSERT_TRUE(receiver);
    EXPECT_FALSE(receiver->IsRunning());
    // GetModuleHandleW finds only a library that is already loaded and adds no reference to it, so
    // the receiver has to exist before this lookup and stay alive while the function is used.
    const auto queueReport = reinterpret_cast<void(__cdecl*)(const unsigned char*, int)>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW((Utils::GetAppFolder() + L"Tobrin.dll").c_str()), "SimQueueReport")));
    ASSERT_NE(queueReport, nullptr);
    // Byte 0 is zero, bytes 1 to 4 hold the card number with the lowest byte first, and byte 5
    // holds the key: 0x34, 0x12, 0, 0 is card 0x1234, and 0x05 is key 5.
    const unsigned char report[6] = {0, 0x34, 0x12, 0, 0, 0x05};
    queueReport(report, sizeof(report));
    ASSERT_TRUE(receiver->Start());
    EXPECT_TRUE(presses.WaitFor(1, kArriveMs));
    // Taken before the stop: a thread that ends at once gives its own reference up.
    const SharedHandle thread = receiver->ThreadHandle();
    ASSERT_TRUE(thread);
    receiver->Stop();
    EXPECT_EQ(WaitForSingleObject(thread.Get(), 3000), WAIT_OBJECT_0);
    EXPECT_EQ(presses.Items(), (std::vector<Press>{{0x1234u, 5}}));
}

TEST(DeviceNeighboursTest, GetKeyGivesTheKeyIndexAndNoneOutsideAByte)
{
    const auto getKey = Neighbours().getKey;
    // Keys 0 to 14 map to themselves and 15 upwards to KEY_NONE. The values past 255 catch a cut
    // to one byte: 256 would become 0 and 0x103 would become 3, both valid keys.
    const std::pair<int, int> cases[] = {{0, 0},          {9, 9},          {14, 14},          {15, KEY_NONE},
                                         {255, KEY_NONE}, {256, KEY_NONE}, {0x103, KEY_NONE}, {-1, KEY_NONE}};
    for (const auto& c : cases)
        EXPECT_EQ(getKey(c.first), c.second) << c.first;
}

} // namespace
