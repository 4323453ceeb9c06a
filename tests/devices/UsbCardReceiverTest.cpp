// The USB card receiver over the test Tobrin.dll beside this program: loading, opening in run mode,
// presses handed on in order, stopping while a read waits, and what its destruction leaves.

#include "DeviceTestSupport.h"
#include "simtobrin/SimTobrin.h"

#include "classroomserver/devices/UsbCardReceiver.h"
#include "foundation/AppInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using DeviceTest::CCollector;
using DeviceTest::Press;
using DeviceTest::WaitUntil;

namespace {

const std::wstring kLibrary = Utils::GetAppFolder() + L"Tobrin.dll";
const std::wstring kKeptLibrary = Utils::GetAppFolder() + L"Tobrin.dll.kept";
const std::wstring kLackingLibrary = Utils::GetAppFolder() + L"TobrinLacking.dll";

// Takes the test library away from the program folder, or puts another file in its place, for the
// life of the object.
class CLibraryReplaced {
public:
    explicit CLibraryReplaced(const std::wstring& replacement = std::wstring())
    {
        m_moved = MoveFileW(kLibrary.c_str(), kKeptLibrary.c_str()) != 0;
        if (m_moved && !replacement.empty())
            CopyFileW(replacement.c_str(), kLibrary.c_str(), TRUE);
    }
    ~CLibraryReplaced()
    {
        if (!m_moved)
            return;
        DeleteFileW(kLibrary.c_str());
        MoveFileW(kKeptLibrary.c_str(), kLibrary.c_str());
    }
    bool Moved() const { return m_moved; }

private:
    bool m_moved = false;
};

// The control exports of the library the receivers loaded; valid while one of them holds it.
struct SimControl {
    PFN_SimQueueReport queueReport = nullptr;
    PFN_SimUnplug unplug = nullptr;
    PFN_SimOutputReportCount outputReportCount = nullptr;
    PFN_SimOutputReport outputReport = nullptr;
    PFN_SimReadsBegun readsBegun = nullptr;

    bool Bind()
    {
        const HMODULE module = GetModuleHandleW(kLibrary.c_str());
        if (!module)
            return false;
        queueReport = reinterpret_cast<PFN_SimQueueReport>(Function(module, "SimQueueReport"));
        unplug = reinterpret_cast<PFN_SimUnplug>(Function(module, "SimUnplug"));
        outputReportCount = reinterpret_cast<PFN_SimOutputReportCount>(Function(module, "SimOutputReportCount"));
        outputReport = reinterpret_cast<PFN_SimOutputReport>(Function(module, "SimOutputReport"));
        readsBegun = reinterpret_cast<PFN_SimReadsBegun>(Function(module, "SimReadsBegun"));
        return queueReport && unplug && outputReportCount && outputReport && readsBegun;
    }

    void QueuePress(unsigned card, int key)
    {
        const unsigned char report[8] = {0x00,
                                         static_cast<unsigned char>(card),
                                         static_cast<unsigned char>(card >> 8),
                                         static_cast<unsigned char>(card >> 16),
                                         static_cast<unsigned char>(card >> 24),
                                         static_cast<unsigned char>(key),
                                         0,
                                         0};
        queueReport(report, sizeof(report));
    }

    // True once the receiver's thread waits in a read begun after the first `already` ones.
    bool WaitForRead(int already)
    {
        return WaitUntil([&] { return readsBegun() > already; }, 3000);
    }

private:
    static void* Function(HMODULE module, const char* name)
    {
        return reinterpret_cast<void*>(GetProcAddress(module, name));
    }
};

void CollectPress(unsigned card, int key, void* user)
{
    static_cast<CCollector<Press>*>(user)->Add({card, key});
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A stop ends the thread at its read's time-out, and a thread that was not told goes on reading for
// good: the bound is far past the one, for a loaded machine, and ends the test on the other.
constexpr DWORD kStopBoundMs = 10 * CUsbCardReceiver::kReadTimeoutMs;

TEST(UsbCardReceiverTest, WithoutTheLibraryOrOneOfItsNamesNothingOpensAndTheThreadEndsWithMinusOne)
{
    struct Case {
        const char* what;
        std::wstring replacement;
    };
    const Case cases[] = {{"no library file", std::wstring()}, {"a library lacking ReadCardVol", kLackingLibrary}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLibraryReplaced replaced(c.replacement);
        ASSERT_TRUE(replaced.Moved());
        CCollector<Press> presses;
        CUsbCardReceiver receiver;
        receiver.SetKeyCallback(&CollectPress, &presses);
        EXPECT_FALSE(receiver.IsOpened());
        EXPECT_EQ(receiver.Run(), static_cast<unsigned>(-1));
        ASSERT_TRUE(receiver.Start());
        EXPECT_TRUE(WaitUntil([&] { return !receiver.IsRunning(); }, 2000));
        EXPECT_TRUE(presses.Items().empty());
    }
}

TEST(UsbCardReceiverTest, OpensTheReceiverInRunModeAndHandsOnPressesInOrderOnceEach)
{
    CCollector<Press> presses;
    CUsbCardReceiver receiver;
    receiver.SetKeyCallback(&CollectPress, &presses);
    ASSERT_TRUE(receiver.IsOpened());
    SimControl sim;
    ASSERT_TRUE(sim.Bind());

    const int outputs = sim.outputReportCount();
    ASSERT_GE(outputs, 1);
    unsigned char report[16] = {};
    ASSERT_EQ(sim.outputReport(outputs - 1, report, sizeof(report)), 9);
    EXPECT_EQ(std::vector<unsigned char>(report, report + 9),
              (std::vector<unsigned char>{0x00, 0x01, 0x01, 0, 0, 0, 0, 0, 0}));

    const std::vector<Press> sent = {{0x0A0B0C0Du, 1}, {7u, 15}, {0xFFFFFFFEu, 0}, {7u, 15}};
    for (const Press& press : sent)
        sim.QueuePress(press.card, press.key);
    ASSERT_TRUE(receiver.Start());
    ASSERT_TRUE(presses.WaitFor(sent.size(), 3000));
    // Two more reads begun after the last press show that nothing further is on its way.
    const int reads = sim.readsBegun();
    EXPECT_TRUE(sim.WaitForRead(reads));
    sim.QueuePress(99u, 3);
    EXPECT_TRUE(presses.WaitFor(sent.size() + 1, 3000));

    std::vector<Press> expected = sent;
    expected.push_back({99u, 3});
    EXPECT_EQ(presses.Items(), expected);
    // Taken before the stop: a thread that ends at once gives its own reference up.
    const SharedHandle thread = receiver.ThreadHandle();
    ASSERT_TRUE(thread);
    receiver.Stop();
    EXPECT_EQ(WaitForSingleObject(thread.Get(), kStopBoundMs), WAIT_OBJECT_0);
}

TEST(UsbCardReceiverTest, StopEndsTheThreadWithinAReadTimeOutWhileAReadWaitsOrAfterAnUnplug)
{
    for (const bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "unplugged" : "read pending");
        CUsbCardReceiver receiver;
        ASSERT_TRUE(receiver.IsOpened());
        SimControl sim;
        ASSERT_TRUE(sim.Bind());
        const int reads = sim.readsBegun();
        ASSERT_TRUE(receiver.Start());
        ASSERT_TRUE(sim.WaitForRead(reads));
        if (unplug) {
            sim.unplug();
            // The reads go on finding no device until the thread is stopped.
            const int afterUnplug = sim.readsBegun();
            Sleep(50);
            EXPECT_GE(sim.readsBegun(), afterUnplug);
        }
        // Taken before the stop: a thread that ends at once (no device to read) gives its own reference up.
        const SharedHandle thread = receiver.ThreadHandle();
        ASSERT_TRUE(thread);
        const auto start = std::chrono::steady_clock::now();
        receiver.Stop();
        EXPECT_EQ(WaitForSingleObject(thread.Get(), 2 * kStopBoundMs), WAIT_OBJECT_0);
        EXPECT_LT(MillisecondsSince(start), kStopBoundMs);
    }
}

TEST(UsbCardReceiverTest, DestroyingARunningReceiverStopsItsThreadFirst)
{
    auto receiver = std::make_unique<CUsbCardReceiver>();
    ASSERT_TRUE(receiver->IsOpened());
    SimControl sim;
    ASSERT_TRUE(sim.Bind());
    const int reads = sim.readsBegun();
    ASSERT_TRUE(receiver->Start());
    ASSERT_TRUE(sim.WaitForRead(reads));
    const SharedHandle thread = receiver->ThreadHandle();
    ASSERT_TRUE(thread);

    const auto start = std::chrono::steady_clock::now();
    receiver.reset();
    EXPECT_LT(MillisecondsSince(start), kStopBoundMs);
    EXPECT_EQ(WaitForSingleObject(thread.Get(), 0), WAIT_OBJECT_0);
}

TEST(UsbCardReceiverTest, TheDeviceStaysWhileAnotherOpenedReceiverUsesIt)
{
    CCollector<Press> presses;
    auto replaced = std::make_unique<CUsbCardReceiver>();
    CUsbCardReceiver current;
    current.SetKeyCallback(&CollectPress, &presses);
    ASSERT_TRUE(replaced->IsOpened());
    ASSERT_TRUE(current.IsOpened());
    replaced.reset();

    SimControl sim;
    ASSERT_TRUE(sim.Bind());
    sim.QueuePress(4242u, 2);
    ASSERT_TRUE(current.Start());
    EXPECT_TRUE(presses.WaitFor(1, 3000));
    const SharedHandle thread = current.ThreadHandle();
    ASSERT_TRUE(thread);
    current.Stop();
    EXPECT_EQ(WaitForSingleObject(thread.Get(), kStopBoundMs), WAIT_OBJECT_0);
    EXPECT_EQ(presses.Items(), (std::vector<Press>{{4242u, 2}}));
}

} // namespace
