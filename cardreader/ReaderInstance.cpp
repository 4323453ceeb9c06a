/*
 * Keeps one receiver object for the process and turns its byte counts into 1 or 0 results.
 * CreateUsbHid must come first and FindDev next, because reads and commands give 0 until a
 * receiver is connected. Commands go out through SendCommand, and both card reads go through
 * ReadCardReport before anything is decoded.
 */
#include "cardreader/ReaderInstance.h"

#include "cardreader/CardReports.h"

#include <new>

namespace CardReader {
namespace {

CUsbHidDevice* g_device = nullptr;

int SendCommand(BYTE command, BYTE argument)
{
    if (!g_device)
        return 0;
    // Before a successful FindDev the capabilities are zero, so the report is 9 bytes long and
    // WriteReport returns 0.
    const std::vector<BYTE> report =
        CardReports::BuildCommand(command, argument, g_device->Caps().OutputReportByteLength);
    return g_device->WriteReport(report.data()) == CardReports::kCommandReportLength ? 1 : 0;
}

// A cleared buffer keeps a short read from passing off an earlier report's bytes as its own.
bool ReadCardReport(BYTE (&report)[CardReports::kInputBufferLength])
{
    if (!g_device)
        return false;
    ZeroMemory(report, sizeof(report));
    // Byte 5 is the last one decoded, so 5 bytes are refused and 6 accepted.
    return g_device->ReadReport(report, sizeof(report)) >= CardReports::kMinCardReport;
}

} // namespace

CUsbHidDevice* CreateUsbHid(CHidIo& io, HWND notifyWindow, DWORD readTimeout, DWORD productId, DWORD vendorId)
{
    if (!g_device) {
        // With nothrow, a failed allocation of the object gives null, and a later call tries
        // again.
        g_device = new (std::nothrow) CUsbHidDevice(io, notifyWindow, productId, vendorId);
        if (g_device)
            g_device->SetReadTimeout(readTimeout);
    }
    return g_device;
}

void RemoveUsbHid()
{
    // The destructor closes the device. Pointers handed out earlier are invalid from here on.
    delete g_device;
    g_device = nullptr;
}

CUsbHidDevice* Instance()
{
    return g_device;
}

int FindDev()
{
    return g_device && g_device->FindDevice() ? 1 : 0;
}

int SetRunMode(int mode)
{
    // Only the low eight bits are sent: 0x102 goes out as 0x02.
    return SendCommand(CardReports::kCommandSetRunMode, static_cast<BYTE>(mode));
}

int SetUpdateMode()
{
    return SendCommand(CardReports::kCommandSetUpdateMode, CardReports::kUpdateModeArgument);
}

int ReadCardKey(int* card, int* key)
{
    BYTE report[CardReports::kInputBufferLength];
    // Returning before any assignment leaves the caller's values untouched on failure.
    if (!ReadCardReport(report))
        return 0;
    if (card)
        *card = CardReports::CardNumber(report);
    if (key)
        *key = CardReports::KeyCode(report);
    return 1;
}

int ReadCardVol(int* card, float* volts)
{
    BYTE report[CardReports::kInputBufferLength];
    if (!ReadCardReport(report))
        return 0;
    if (card)
        *card = CardReports::CardNumber(report);
    // The voltage comes from byte 5, the same byte whose low four bits ReadCardKey returns as the
    // key.
    if (volts)
        *volts = CardReports::BatteryVolts(report);
    return 1;
}

} // namespace CardReader
