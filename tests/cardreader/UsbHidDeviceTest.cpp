// Finding, keeping and losing the receiver, on a simulated set of HID interfaces.

#include "SimulatedReceiver.h"

#include "cardreader/UsbHidDevice.h"

#include <gtest/gtest.h>

namespace {

// An arbitrary handle value rather than a window that exists; the tests only compare it with what
// the simulated receiver recorded. The cast through INT_PTR widens the integer to pointer size
// first.
const HWND kWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x20040));

// Builds an interface that works in every respect: whatever is not set here keeps the defaults of
// SimulatedInterface (it opens, has 32-byte input and 9-byte output reports, and both channels
// open). Tests then spoil single fields to get the case they want.
SimulatedInterface Interface(const char* path, USHORT vendorId, USHORT productId)
{
    SimulatedInterface device;
    device.path = path;
    device.vendorId = vendorId;
    device.productId = productId;
    return device;
}

TEST(UsbHidDeviceTest, DefaultsLookForTheStandardReceiver)
{
    CSimulatedReceiver receiver;
    // Plugged first, so a device that ignored the product id would pick it. The two ids are easy
    // to confuse: 0x007B is decimal 123, while this one is hexadecimal 0x0123.
    receiver.Plug(Interface("other", 0x1915, 0x0123));
    receiver.Plug(Interface("standard", 0x1915, 0x007B));
    receiver.QueueReport({0, 1, 0, 0, 0, 2});
    CUsbHidDevice device(receiver, nullptr);
    EXPECT_EQ(device.ReadTimeout(), 6000u);
    ASSERT_TRUE(device.FindDevice());
    EXPECT_EQ(device.DevicePath(), "standard");
    BYTE report[32] = {};
    // The result is the number of bytes delivered, 6, not the 32 the buffer could hold.
    EXPECT_EQ(device.ReadReport(report, sizeof(report)), 6u);
    EXPECT_EQ(receiver.m_readTimeouts, std::vector<DWORD>{6000});
}

TEST(UsbHidDeviceTest, FindsTheFirstMatchAndClosesTheOthers)
{
    CSimulatedReceiver receiver;
    // The three interfaces ahead of the match each fail for a single reason: this one cannot be
    // opened though its ids are right, the next two differ by one in the vendor or the product id.
    SimulatedInterface unopenable = Interface("unopenable", 0x1915, 0x0123);
    unopenable.opens = false;
    receiver.Plug(unopenable);
    receiver.Plug(Interface("other vendor", 0x1916, 0x0123));
    receiver.Plug(Interface("other product", 0x1915, 0x0124));
    receiver.Plug(Interface("first match", 0x1915, 0x0123));
    receiver.Plug(Interface("second match", 0x1915, 0x0123));

    // Only the low 16 bits of the object's ids take part.
    CUsbHidDevice device(receiver, kWindow, 0xABCD0123, 0x00011915);
    // The constructor takes the product before the vendor: 0xABCD0123 is cut to 0x0123 and
    // 0x00011915 to 0x1915, which is what "first match" carries.
    ASSERT_TRUE(device.FindDevice());
    EXPECT_TRUE(device.IsConnected());
    EXPECT_EQ(device.DevicePath(), "first match");
    // The counter covers every interface still open, so 1 means that candidates opened only to
    // look at their ids were released again.
    EXPECT_EQ(receiver.m_liveInterfaces, 1);
    EXPECT_EQ(receiver.m_openedChannels, std::vector<std::string>{"first match"});
    EXPECT_EQ(receiver.m_notifiedWindows, std::vector<HWND>{kWindow});
    EXPECT_EQ(receiver.m_liveNotifications.size(), 1u);
    EXPECT_EQ(device.Caps().InputReportByteLength, 32);
    EXPECT_EQ(device.Caps().OutputReportByteLength, 9);
}

TEST(UsbHidDeviceTest, NoMatchingReceiverLeavesEverythingClosed)
{
    CSimulatedReceiver receiver;
    receiver.Plug(Interface("keyboard", 0x046D, 0xC31C));
    receiver.Plug(Interface("mouse", 0x046D, 0xC077));
    CUsbHidDevice device(receiver, kWindow, 0x0123, 0x1915);
    EXPECT_FALSE(device.FindDevice());
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(receiver.m_liveInterfaces, 0);
    EXPECT_TRUE(receiver.m_liveNotifications.empty());
    EXPECT_TRUE(receiver.m_openedChannels.empty());
    BYTE report[32] = {};
    // Without a receiver both calls return 0 before any device I/O, which the empty records below
    // confirm; a simulated time-out would also return 0 but leave an entry in m_readLengths.
    EXPECT_EQ(device.ReadReport(report, sizeof(report)), 0u);
    EXPECT_EQ(device.WriteReport(report), 0u);
    EXPECT_TRUE(receiver.m_readLengths.empty());
    EXPECT_TRUE(receiver.m_outputReports.empty());
}

TEST(UsbHidDeviceTest, FindingAgainFollowsWhatIsPluggedIn)
{
    CSimulatedReceiver receiver;
    receiver.Plug(Interface("receiver", 0x1915, 0x0123));
    CUsbHidDevice device(receiver, kWindow, 0x0123, 0x1915);
    ASSERT_TRUE(device.FindDevice());

    // Finding again while connected closes the old handles and notification first.
    ASSERT_TRUE(device.FindDevice());
    // One live notification against two recorded registrations shows that the first was
    // unregistered, since m_notifiedWindows only grows.
    EXPECT_EQ(receiver.m_liveInterfaces, 1);
    EXPECT_EQ(receiver.m_liveNotifications.size(), 1u);
    EXPECT_EQ(receiver.m_notifiedWindows.size(), 2u);

    receiver.UnplugAll();
    // A search that finds nothing still gives up the earlier connection, so the failure leaves no
    // stale handle or notification behind.
    EXPECT_FALSE(device.FindDevice());
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(receiver.m_liveInterfaces, 0);
    EXPECT_TRUE(receiver.m_liveNotifications.empty());

    receiver.Plug(Interface("replugged", 0x1915, 0x0123));
    ASSERT_TRUE(device.FindDevice());
    EXPECT_EQ(device.DevicePath(), "replugged");
}

TEST(UsbHidDeviceTest, DestructionClosesEverything)
{
    CSimulatedReceiver receiver;
    receiver.Plug(Interface("receiver", 0x1915, 0x0123));
    {
        // The inner scope ends the device's life before the checks, while the receiver, which the
        // device uses to close its handles, is still alive.
        CUsbHidDevice device(receiver, kWindow, 0x0123, 0x1915);
        ASSERT_TRUE(device.FindDevice());
        ASSERT_EQ(receiver.m_liveInterfaces, 1);
    }
    EXPECT_EQ(receiver.m_liveInterfaces, 0);
    EXPECT_TRUE(receiver.m_liveNotifications.empty());
}

TEST(UsbHidDeviceTest, ReadAsksForAtMostTheInputReportLength)
{
    // The length asked for is the smaller of the input report length and the buffer: 9 and 32 give
    // 9, 64 and 32 give 32, 32 and 6 give 6. An empty list means that no read is issued at all.
    struct Case {
        USHORT inputLength;
        DWORD bufferLength;
        std::vector<DWORD> asked;
    };
    const Case cases[] = {
        {9, 32, {9}}, {64, 32, {32}}, {32, 6, {6}}, {0, 32, {}}, // no input report: nothing to wait for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input length " << c.inputLength);
        CSimulatedReceiver receiver;
        SimulatedInterface device = Interface("receiver", 0x1915, 0x0123);
        device.inputLength = c.inputLength;
        receiver.Plug(device);
        // Longer than any length asked for and nonzero throughout, so a byte written beyond the
        // buffer length shows up in the zeroed buffer.
        receiver.QueueReport(std::vector<BYTE>(64, 0x42));
        CUsbHidDevice reader(receiver, nullptr, 0x0123, 0x1915);
        ASSERT_TRUE(reader.FindDevice());
        BYTE buffer[64] = {};
        const DWORD expected = c.asked.empty() ? 0 : c.asked[0];
        EXPECT_EQ(reader.ReadReport(buffer, c.bufferLength), expected);
        EXPECT_EQ(receiver.m_readLengths, c.asked);
        EXPECT_EQ(buffer[c.bufferLength], 0) << "read past the length asked for";
    }
}

TEST(UsbHidDeviceTest, ReadEndingWithAnErrorCountsAsNoReportAndDisconnects)
{
    CSimulatedReceiver receiver;
    receiver.Plug(Interface("receiver", 0x1915, 0x0123));
    CUsbHidDevice device(receiver, kWindow, 0x0123, 0x1915);
    ASSERT_TRUE(device.FindDevice());
    // The order matters: the failure answers the first read, and the good report stays queued to
    // show that the second call never reaches the receiver.
    receiver.QueueRead(HidIoStatus::Failed);
    receiver.QueueReport({0, 7, 0, 0, 0, 1});

    BYTE buffer[32] = {};
    EXPECT_EQ(device.ReadReport(buffer, sizeof(buffer)), 0u);
    EXPECT_FALSE(device.IsConnected());
    // Nothing else is read until the receiver is found again; the handles stay for FindDevice to close.
    EXPECT_EQ(device.ReadReport(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(receiver.m_readLengths.size(), 1u);
    EXPECT_EQ(receiver.QueuedReads(), 1u);

    // The interface is still plugged in, so the search succeeds; one live interface afterwards
    // shows that the handles kept since the error were closed.
    ASSERT_TRUE(device.FindDevice());
    EXPECT_EQ(receiver.m_liveInterfaces, 1);
    EXPECT_EQ(device.ReadReport(buffer, sizeof(buffer)), 6u);
    EXPECT_EQ(buffer[1], 7);
}

TEST(UsbHidDeviceTest, TimeOutKeepsTheReceiver)
{
    CSimulatedReceiver receiver;
    receiver.Plug(Interface("receiver", 0x1915, 0x0123));
    CUsbHidDevice device(receiver, nullptr, 0x0123, 0x1915);
    device.SetReadTimeout(250);
    ASSERT_TRUE(device.FindDevice());
    BYTE buffer[32] = {};
    // Nothing is queued yet, so this read times out. It returns 0 just as a failed read does, and
    // only IsConnected tells the two apart.
    EXPECT_EQ(device.ReadReport(buffer, sizeof(buffer)), 0u);
    EXPECT_TRUE(device.IsConnected());
    receiver.QueueReport({0, 1, 2, 3, 4, 5});
    EXPECT_EQ(device.ReadReport(buffer, sizeof(buffer)), 6u);
    EXPECT_EQ(receiver.m_readTimeouts, (std::vector<DWORD>{250, 250}));
}

TEST(UsbHidDeviceTest, UnusableChannelsOrCapabilitiesMoveNothing)
{
    struct Case {
        const char* what;
        bool capsReadable;
        bool readOpens;
        bool writeOpens;
    };
    const Case cases[] = {
        {"capabilities unreadable", false, true, true},
        {"read channel refused", true, false, true},
        {"write channel refused", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSimulatedReceiver receiver;
        SimulatedInterface interfaceInfo = Interface("receiver", 0x1915, 0x0123);
        interfaceInfo.capsReadable = c.capsReadable;
        interfaceInfo.readChannelOpens = c.readOpens;
        interfaceInfo.writeChannelOpens = c.writeOpens;
        receiver.Plug(interfaceInfo);
        // With a report waiting, a read of 0 bytes comes from the unusable channel or capabilities
        // and not from a time-out.
        receiver.QueueReport({0, 1, 2, 3, 4, 5});
        CUsbHidDevice device(receiver, nullptr, 0x0123, 0x1915);
        // Matching ids are enough to be found, even if the channels or capabilities turn out
        // unusable.
        ASSERT_TRUE(device.FindDevice());

        // WriteReport is given no length, so the buffer must hold a whole output report, here the
        // default 9 bytes.
        std::vector<BYTE> command(9, 0);
        // Unreadable capabilities stop both directions, while a refused channel stops only its
        // own: with the read channel refused, the write still moves 9 bytes and the read 0.
        const bool canWrite = c.capsReadable && c.writeOpens;
        const bool canRead = c.capsReadable && c.readOpens;
        EXPECT_EQ(device.WriteReport(command.data()), canWrite ? 9u : 0u);
        BYTE buffer[32] = {};
        EXPECT_EQ(device.ReadReport(buffer, sizeof(buffer)), canRead ? 6u : 0u);
        // A channel that never opened is not a device that went away.
        EXPECT_TRUE(device.IsConnected());
        EXPECT_EQ(receiver.m_liveInterfaces, 1);
    }
}

} // namespace
