// The seven library operations on the process-wide object, driven through a simulated receiver.

#include "SimulatedReceiver.h"

#include "cardreader/ReaderInstance.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr DWORD kProductId = 0x0123;
constexpr DWORD kVendorId = 0x1915;
// Outputs are preset to this value and the one below; finding them unchanged proves that a call
// wrote nothing.
constexpr int kUntouched = 0x5A5A5A5A;
constexpr float kUntouchedVolts = -42.0f;

// Drops the process-wide object before the receiver it uses goes out of scope.
struct RemoveOnExit {
    ~RemoveOnExit() { CardReader::RemoveUsbHid(); }
};

// Creates the object and connects it to one receiver with the given report lengths.
void Connect(CSimulatedReceiver& receiver, USHORT inputLength = 32, USHORT outputLength = 9)
{
    SimulatedInterface device;
    device.path = "\\\\?\\hid#receiver";
    device.inputLength = inputLength;
    device.outputLength = outputLength;
    receiver.Plug(device);
    // A failed assertion returns from this helper only, so a test goes on after it.
    ASSERT_NE(CardReader::CreateUsbHid(receiver, nullptr, 1000, kProductId, kVendorId), nullptr);
    ASSERT_EQ(CardReader::FindDev(), 1);
}

// Members are destroyed in reverse order of declaration. m_removeOnExit must stay below
// m_receiver, or the process-wide object would outlive the receiver it refers to.
class ReaderInstanceTest : public testing::Test {
protected:
    CSimulatedReceiver m_receiver;
    RemoveOnExit m_removeOnExit;
};

// Builds the expected nine bytes: byte 0 stays 0, the command is byte 1, its argument byte 2, and
// the rest are 0.
std::vector<BYTE> CommandReport(BYTE command, BYTE argument)
{
    std::vector<BYTE> report(9, 0);
    report[1] = command;
    report[2] = argument;
    return report;
}

TEST_F(ReaderInstanceTest, SecondCreateReturnsTheFirstObjectWithItsArguments)
{
    CUsbHidDevice* first = CardReader::CreateUsbHid(m_receiver, nullptr, 1500, kProductId, kVendorId);
    ASSERT_NE(first, nullptr);
    CSimulatedReceiver other;
    // Every argument differs from the first call's, so whichever one was wrongly taken over shows
    // in the checks below.
    EXPECT_EQ(CardReader::CreateUsbHid(other, reinterpret_cast<HWND>(0x1234), 50, 0x7777, 0x8888), first);
    EXPECT_EQ(first->ReadTimeout(), 1500u);
    EXPECT_EQ(first->ProductId(), kProductId);
    EXPECT_EQ(first->VendorId(), kVendorId);

    // The device with the second call's ids is not the one looked for.
    SimulatedInterface wrongIds;
    wrongIds.path = "second";
    wrongIds.vendorId = 0x8888;
    wrongIds.productId = 0x7777;
    m_receiver.Plug(wrongIds);
    EXPECT_EQ(CardReader::FindDev(), 0);

    // The ids are left at the defaults of SimulatedInterface, which have to match those of the
    // first call for this device to be found.
    SimulatedInterface device;
    device.path = "first";
    m_receiver.Plug(device);
    ASSERT_EQ(CardReader::FindDev(), 1);
    int card = 0, key = 0;
    // Nothing is queued, so the read times out and gives 0, but the receiver still records the
    // time-out it was asked for.
    EXPECT_EQ(CardReader::ReadCardKey(&card, &key), 0);
    ASSERT_EQ(m_receiver.m_readTimeouts.size(), 1u);
    EXPECT_EQ(m_receiver.m_readTimeouts[0], 1500u);
    // The first call passed no window. An entry here would mean that the second call's window had
    // been registered.
    EXPECT_TRUE(m_receiver.m_notifiedWindows.empty());
    EXPECT_TRUE(other.PresentInterfaces().empty());
}

TEST_F(ReaderInstanceTest, EveryCallIsSafeWithoutAnObject)
{
    // Run once before any object exists and once after removal, as both states must refuse alike.
    // It ends with a removal, which must also do no harm when there is nothing to remove.
    auto expectAllRefused = [] {
        EXPECT_EQ(CardReader::Instance(), nullptr);
        EXPECT_EQ(CardReader::FindDev(), 0);
        EXPECT_EQ(CardReader::SetRunMode(1), 0);
        EXPECT_EQ(CardReader::SetUpdateMode(), 0);
        int card = kUntouched, key = kUntouched;
        float volts = kUntouchedVolts;
        EXPECT_EQ(CardReader::ReadCardKey(&card, &key), 0);
        EXPECT_EQ(CardReader::ReadCardVol(&card, &volts), 0);
        EXPECT_EQ(card, kUntouched);
        EXPECT_EQ(key, kUntouched);
        EXPECT_EQ(volts, kUntouchedVolts);
        CardReader::RemoveUsbHid();
    };
    expectAllRefused();

    Connect(m_receiver);
    ASSERT_EQ(m_receiver.m_liveInterfaces, 1);
    CardReader::RemoveUsbHid();
    EXPECT_EQ(m_receiver.m_liveInterfaces, 0);
    expectAllRefused();
    // The receiver was connected in between, so empty records show that the refused calls never
    // reached it.
    EXPECT_TRUE(m_receiver.m_outputReports.empty());
    EXPECT_TRUE(m_receiver.m_readLengths.empty());

    // A new object after the removal starts from its own arguments.
    ASSERT_NE(CardReader::CreateUsbHid(m_receiver, nullptr, 200, kProductId, kVendorId), nullptr);
    // The removed object had a time-out of 1000, so 200 can only come from the new call.
    EXPECT_EQ(CardReader::Instance()->ReadTimeout(), 200u);
    EXPECT_FALSE(CardReader::Instance()->IsConnected());
}

TEST_F(ReaderInstanceTest, ModeCommandsSendTheirNineByteReports)
{
    // The default output length of 9 is what makes these commands count as sent.
    Connect(m_receiver);
    EXPECT_EQ(CardReader::SetRunMode(1), 1);
    EXPECT_EQ(CardReader::SetRunMode(2), 1);
    EXPECT_EQ(CardReader::SetUpdateMode(), 1);
    ASSERT_EQ(m_receiver.m_outputReports.size(), 3u);
    EXPECT_EQ(m_receiver.m_outputReports[0], CommandReport(0x01, 0x01));
    EXPECT_EQ(m_receiver.m_outputReports[1], CommandReport(0x01, 0x02));
    EXPECT_EQ(m_receiver.m_outputReports[2], CommandReport(0x04, 0xA5));
}

TEST_F(ReaderInstanceTest, CommandCountsAsSentOnlyWhenNineBytesWentOut)
{
    // `written` is what the receiver records, which is the whole buffer handed to it even when it
    // accepts less. With a limit of 5 the record holds nine bytes, yet the call must give 0.
    struct Case {
        USHORT outputLength;
        DWORD acceptAtMost;
        int expected;
        std::vector<BYTE> written;
    };
    const std::vector<BYTE> nine = CommandReport(0x01, 0x01);
    std::vector<BYTE> ten = nine;
    ten.push_back(0);
    // Longer reports are expected to be padded with zeros up to the device's output length.
    std::vector<BYTE> sixtyFour(64, 0);
    sixtyFour[1] = 0x01;
    sixtyFour[2] = 0x01;
    const Case cases[] = {
        {9, MAXDWORD, 1, nine},         {9, 5, 0, nine}, // the write returned after 5 bytes
        {10, MAXDWORD, 0, ten}, // a longer report went out in full, yet not 9 bytes
        {64, MAXDWORD, 0, sixtyFour},   {8, MAXDWORD, 0, std::vector<BYTE>(nine.begin(), nine.begin() + 8)},
        {2, MAXDWORD, 0, {0x00, 0x01}}, // too short for the command: no overrun, nothing counted
        {0, MAXDWORD, 0, {}}, // no output report at all: nothing is written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "output length " << c.outputLength << ", accepted " << c.acceptAtMost);
        // Each case needs its own receiver and the removal of the object at the end of the round:
        // while an object exists, CreateUsbHid returns that one, still bound to the earlier
        // receiver.
        CSimulatedReceiver receiver;
        RemoveOnExit removeOnExit;
        Connect(receiver, 32, c.outputLength);
        receiver.AcceptAtMost(c.acceptAtMost);
        EXPECT_EQ(CardReader::SetRunMode(1), c.expected);
        if (c.written.empty())
            EXPECT_TRUE(receiver.m_outputReports.empty());
        else {
            ASSERT_EQ(receiver.m_outputReports.size(), 1u);
            EXPECT_EQ(receiver.m_outputReports[0], c.written);
        }
        // A write that went out, even short, leaves the receiver open.
        EXPECT_TRUE(CardReader::Instance()->IsConnected());
    }
}

TEST_F(ReaderInstanceTest, FailedWriteClosesTheReceiverUntilItIsFoundAgain)
{
    SimulatedInterface device;
    device.path = "receiver";
    m_receiver.Plug(device);
    // The window is not null here, so connecting also registers a device notification. The test
    // needs one in order to see that closing gives it up.
    CardReader::CreateUsbHid(m_receiver, reinterpret_cast<HWND>(0x4321), 1000, kProductId, kVendorId);
    ASSERT_EQ(CardReader::FindDev(), 1);
    ASSERT_EQ(m_receiver.m_liveNotifications.size(), 1u);

    m_receiver.FailWrites(true);
    EXPECT_EQ(CardReader::SetUpdateMode(), 0);
    EXPECT_FALSE(CardReader::Instance()->IsConnected());
    EXPECT_EQ(m_receiver.m_liveInterfaces, 0);
    EXPECT_TRUE(m_receiver.m_liveNotifications.empty());

    // Writes would work again from here on, so the 0 from SetRunMode shows that the receiver stays
    // closed until FindDev is called.
    m_receiver.FailWrites(false);
    EXPECT_EQ(CardReader::SetRunMode(1), 0);
    EXPECT_TRUE(m_receiver.m_outputReports.empty());
    int card = kUntouched, key = kUntouched;
    // This report stays queued through the refused read, which never reaches the receiver, and is
    // the one delivered after FindDev.
    m_receiver.QueueReport({0, 1, 2, 3, 4, 5});
    EXPECT_EQ(CardReader::ReadCardKey(&card, &key), 0);
    EXPECT_TRUE(m_receiver.m_readLengths.empty());

    ASSERT_EQ(CardReader::FindDev(), 1);
    EXPECT_EQ(CardReader::SetRunMode(1), 1);
    EXPECT_EQ(CardReader::ReadCardKey(&card, &key), 1);
    // Bytes 1 to 4 form the card number, lowest byte first: 01 02 03 04 gives 0x04030201.
    EXPECT_EQ(card, 0x04030201);
    EXPECT_EQ(key, 5);
}

TEST_F(ReaderInstanceTest, CardReportsGiveCardKeyAndVoltage)
{
    // Byte 5 holds both key and voltage. For 0xB7 the low four bits give key 7, and 0xB7 & 0xFE =
    // 182, times 0.0141176, gives about 2.5694 volts. Byte 0 and the bytes after the sixth must
    // not affect the result.
    struct Case {
        std::vector<BYTE> report;
        int card;
        int key;
        float volts;
    };
    const Case cases[] = {
        // Six bytes are enough; the high bit of the card number makes the int negative.
        {{0x00, 0x01, 0x00, 0x00, 0x80, 0xB7}, -2147483647, 7, 2.5694118f},
        {{0xEE, 0x78, 0x56, 0x34, 0x12, 0x03, 0x99, 0x99}, 0x12345678, 3, 0.028235294f},
        {{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1, 15, 3.5858824f},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, 0, 0.0f},
        {{0x00, 0x10, 0x00, 0x00, 0x00, 0x01}, 16, 1, 0.0f}, // bit 0 is not part of the voltage
        {std::vector<BYTE>(32, 0x11), 0x11111111, 1, 0.22588235f},
    };
    Connect(m_receiver);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "card " << c.card);
        // Queued twice because each read uses up one report, and the key and the voltage are read
        // by separate calls.
        m_receiver.QueueReport(c.report);
        m_receiver.QueueReport(c.report);
        int card = kUntouched, key = kUntouched, volCard = kUntouched;
        float volts = kUntouchedVolts;
        ASSERT_EQ(CardReader::ReadCardKey(&card, &key), 1);
        ASSERT_EQ(CardReader::ReadCardVol(&volCard, &volts), 1);
        EXPECT_EQ(card, c.card);
        EXPECT_EQ(static_cast<uint32_t>(card),
                  static_cast<uint32_t>(c.report[1] | c.report[2] << 8 | c.report[3] << 16 | c.report[4] << 24));
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(volCard, c.card);
        EXPECT_FLOAT_EQ(volts, c.volts);
        // Compared exactly: the product is formed in double and narrowed to float once, so the
        // code under test has to round the same way.
        EXPECT_EQ(volts, static_cast<float>((c.report[5] & 0xFE) * 0.014117647058823528));
    }
}

TEST_F(ReaderInstanceTest, NoReportLeavesTheOutputsAlone)
{
    struct Case {
        const char* what;
        SimulatedRead read;
    };
    // Five bytes are one short of the six needed. That read ends as Done, so the length has to be
    // checked apart from the status.
    const Case cases[] = {
        {"five bytes", {HidIoStatus::Done, {0x00, 0x01, 0x02, 0x03, 0x04}}},
        {"empty report", {HidIoStatus::Done, {}}},
        {"time-out", {HidIoStatus::TimedOut, {}}},
        {"read error", {HidIoStatus::Failed, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both read functions go through every case, each with a fresh receiver and object.
        for (bool voltage : {false, true}) {
            CSimulatedReceiver receiver;
            RemoveOnExit removeOnExit;
            Connect(receiver);
            // A full report first, so that a short one could only pass with stale bytes.
            receiver.QueueReport({0x00, 0x09, 0x09, 0x09, 0x09, 0x09});
            int card = kUntouched, key = kUntouched;
            ASSERT_EQ(CardReader::ReadCardKey(&card, &key), 1);

            // Only a finished read carries bytes; the other outcomes are queued as a bare status.
            if (c.read.status == HidIoStatus::Done)
                receiver.QueueReport(c.read.report);
            else
                receiver.QueueRead(c.read.status);
            card = kUntouched;
            key = kUntouched;
            float volts = kUntouchedVolts;
            EXPECT_EQ(voltage ? CardReader::ReadCardVol(&card, &volts) : CardReader::ReadCardKey(&card, &key), 0);
            EXPECT_EQ(card, kUntouched);
            EXPECT_EQ(key, kUntouched);
            EXPECT_EQ(volts, kUntouchedVolts);
        }
    }
}

TEST_F(ReaderInstanceTest, ReadWithoutReceiverReturnsAtOnce)
{
    // A report is waiting, so the 0 below cannot come from an empty queue.
    m_receiver.QueueReport({0x00, 0x01, 0x02, 0x03, 0x04, 0x05});
    ASSERT_NE(CardReader::CreateUsbHid(m_receiver, nullptr, 1000, kProductId, kVendorId), nullptr);
    EXPECT_EQ(CardReader::FindDev(), 0);
    int card = kUntouched, key = kUntouched;
    EXPECT_EQ(CardReader::ReadCardKey(&card, &key), 0);
    EXPECT_TRUE(m_receiver.m_readLengths.empty());
    EXPECT_EQ(card, kUntouched);
}

TEST_F(ReaderInstanceTest, NullOutputsAreSkipped)
{
    Connect(m_receiver);
    // Both reports end in 0x34: its low four bits give key 4, and 0x34 & 0xFE = 52 is the factor
    // in the voltage check. The other output must still be filled when the card pointer is null.
    m_receiver.QueueReport({0x00, 0x02, 0x00, 0x00, 0x00, 0x34});
    m_receiver.QueueReport({0x00, 0x03, 0x00, 0x00, 0x00, 0x34});
    int key = 0;
    float volts = 0;
    EXPECT_EQ(CardReader::ReadCardKey(nullptr, &key), 1);
    EXPECT_EQ(key, 4);
    EXPECT_EQ(CardReader::ReadCardVol(nullptr, &volts), 1);
    EXPECT_FLOAT_EQ(volts, 52 * 0.014117647058823528);
}

} // namespace
