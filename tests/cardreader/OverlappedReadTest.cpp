// The overlapped report read of the real backend, on a named pipe standing in for the receiver's
// read handle: a report, a time-out that leaves nothing pending, and a read broken off by unplugging.

#include "cardreader/OverlappedRead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// A read's time-out that no loaded machine reaches, so that how a read ended (done, failed or timed out)
// tells what happened, not how quickly.
const long kLongReadMs = 60000;

// Each test gets its own pipe: the server end plays the device, the client end is what
// ReadOverlapped reads from. The event starts signalled, so a test that finds it reset afterwards
// knows that the read did that.
class OverlappedReadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart, the serial number the tests within one run.
        const std::wstring name = L"\\\\.\\pipe\\olvix-cardreader-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++s_serial);
        m_server =
            CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0, nullptr);
        ASSERT_NE(m_server, INVALID_HANDLE_VALUE);
        // Without the overlapped flag a read on an empty pipe would block in ReadFile and no
        // time-out could end it.
        m_client = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(m_client, INVALID_HANDLE_VALUE);
        m_overlap.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        ASSERT_NE(m_overlap.hEvent, nullptr);
    }

    // GoogleTest calls this even when SetUp stopped at a failed assertion, so each handle is
    // checked. A failed CreateEventW leaves null, the other two calls INVALID_HANDLE_VALUE.
    void TearDown() override
    {
        if (m_overlap.hEvent)
            CloseHandle(m_overlap.hEvent);
        CloseServer();
        if (m_client != INVALID_HANDLE_VALUE)
            CloseHandle(m_client);
    }

    // A failed assertion leaves only this helper; the calling test goes on.
    void Send(std::initializer_list<BYTE> bytes)
    {
        const std::basic_string<BYTE> data(bytes);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(m_server, data.data(), static_cast<DWORD>(data.size()), &written, nullptr));
        ASSERT_EQ(written, data.size());
    }

    void CloseServer()
    {
        if (m_server != INVALID_HANDLE_VALUE)
            CloseHandle(m_server);
        // Marks the handle as closed, so that TearDown may call this again after a test has
        // already unplugged the device.
        m_server = INVALID_HANDLE_VALUE;
    }

    // A zero wait only polls, and the event is manual-reset, so looking at it does not change its
    // state.
    bool EventIsReset() const { return WaitForSingleObject(m_overlap.hEvent, 0) == WAIT_TIMEOUT; }

    static long Elapsed(std::chrono::steady_clock::time_point since)
    {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
    }

    static inline int s_serial = 0;
    HANDLE m_server = INVALID_HANDLE_VALUE;
    HANDLE m_client = INVALID_HANDLE_VALUE;
    OVERLAPPED m_overlap{};
};

TEST_F(OverlappedReadTest, ReportThatArrivesIsDelivered)
{
    // The report is in the pipe before the read starts. Six bytes complete a read that offers 32,
    // so a short report must not wait for more.
    Send({0x00, 0x01, 0x00, 0x00, 0x80, 0xB7});
    BYTE buffer[32] = {};
    const HidIoResult result = ReadOverlapped(m_client, m_overlap, buffer, sizeof(buffer), 1000);
    EXPECT_EQ(result.status, HidIoStatus::Done);
    EXPECT_EQ(result.bytes, 6u);
    EXPECT_EQ(buffer[4], 0x80);
    EXPECT_EQ(buffer[5], 0xB7);
    EXPECT_TRUE(EventIsReset());
}

TEST_F(OverlappedReadTest, ReportThatArrivesWhileWaitingIsDelivered)
{
    std::thread sender([this] {
        Sleep(100);
        Send({0x00, 0x02, 0x00, 0x00, 0x00, 0x03});
    });
    BYTE buffer[32] = {};
    // A time-out no loaded machine reaches: the read that is done was not timed out.
    const HidIoResult result = ReadOverlapped(m_client, m_overlap, buffer, sizeof(buffer), kLongReadMs);
    // Joined before the checks, so the thread is finished with the fixture before TearDown closes
    // the handles.
    sender.join();
    EXPECT_EQ(result.status, HidIoStatus::Done);
    EXPECT_EQ(result.bytes, 6u);
    EXPECT_EQ(buffer[1], 0x02);
}

TEST_F(OverlappedReadTest, TimeOutLeavesNoReadPending)
{
    BYTE first[32];
    // The fill pattern differs from the bytes sent later, so a stray write into this buffer shows
    // at the end.
    FillMemory(first, sizeof(first), 0xCC);
    const auto start = std::chrono::steady_clock::now();
    const HidIoResult timedOut = ReadOverlapped(m_client, m_overlap, first, sizeof(first), 200);
    const long waited = Elapsed(start);
    EXPECT_EQ(timedOut.status, HidIoStatus::TimedOut);
    EXPECT_EQ(timedOut.bytes, 0u);
    // The lower bound is 50 ms below the requested 200 to allow for coarse timers; the upper one,
    // 30000 ms, only rules out a hang.
    EXPECT_GE(waited, 150);
    EXPECT_LT(waited, kLongReadMs / 2);
    EXPECT_TRUE(EventIsReset());

    // Were the first read still pending, it would take this report into the first buffer.
    Send({0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    // Gives a read left over from the first call time to take the report before the second call
    // asks for it.
    Sleep(50);
    BYTE second[32] = {};
    const HidIoResult next = ReadOverlapped(m_client, m_overlap, second, sizeof(second), 1000);
    EXPECT_EQ(next.status, HidIoStatus::Done);
    EXPECT_EQ(next.bytes, 6u);
    EXPECT_EQ(second[5], 0x55);
    for (BYTE b : first)
        ASSERT_EQ(b, 0xCC);
}

TEST_F(OverlappedReadTest, ReadBrokenOffWhilePendingFails)
{
    std::thread unplug([this] {
        // The delay is meant to let the read become pending before the server end closes.
        Sleep(100);
        CloseServer();
    });
    BYTE buffer[32] = {};
    const HidIoResult result = ReadOverlapped(m_client, m_overlap, buffer, sizeof(buffer), kLongReadMs);
    unplug.join();
    EXPECT_EQ(result.status, HidIoStatus::Failed);
    EXPECT_EQ(result.bytes, 0u);
    EXPECT_TRUE(EventIsReset());
}

TEST_F(OverlappedReadTest, ReadOnAGoneDeviceFailsAtOnce)
{
    // Closed before the read begins, unlike in the test above, so the failure comes from starting
    // the read and not from waiting on it.
    CloseServer();
    BYTE buffer[32] = {};
    const auto start = std::chrono::steady_clock::now();
    const HidIoResult result = ReadOverlapped(m_client, m_overlap, buffer, sizeof(buffer), kLongReadMs);
    EXPECT_EQ(result.status, HidIoStatus::Failed);
    EXPECT_LT(Elapsed(start), kLongReadMs / 2) << "the read waited out its time-out";
    EXPECT_TRUE(EventIsReset());
}

} // namespace
