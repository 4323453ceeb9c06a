#include "cardreader/UsbHidDevice.h"

#include <algorithm>
#include <utility>

CUsbHidDevice::CUsbHidDevice(CHidIo& io, HWND notifyWindow, DWORD productId, DWORD vendorId)
    : m_io(io), m_notifyWindow(notifyWindow), m_productId(productId), m_vendorId(vendorId)
{
}

CUsbHidDevice::~CUsbHidDevice()
{
    CloseAll();
}

bool CUsbHidDevice::FindDevice()
{
    CloseAll();
    // A receiver found by an earlier call and unplugged since must not still count as connected when
    // no interface at all is present now.
    m_connected = false;
    m_devicePath.clear();

    // USB ids are 16-bit; the object keeps them in wider fields.
    const USHORT vendorId = static_cast<USHORT>(m_vendorId & 0xFFFF);
    const USHORT productId = static_cast<USHORT>(m_productId & 0xFFFF);
    for (const std::string& path : m_io.PresentInterfaces()) {
        std::unique_ptr<CHidInterface> candidate = m_io.OpenInterface(path);
        if (!candidate || candidate->VendorId() != vendorId || candidate->ProductId() != productId)
            continue;

        m_connected = true;
        m_devicePath = path;
        m_device = std::move(candidate);
        RegisterNotification();
        GetCaps();
        m_device->OpenChannels();
        break;
    }
    return m_connected;
}

void CUsbHidDevice::GetCaps()
{
    // Without capabilities both report lengths stay 0, so nothing is read or written.
    if (!m_device->GetCaps(m_caps))
        m_caps = HIDP_CAPS{};
}

void CUsbHidDevice::RegisterNotification()
{
    if (m_notifyWindow)
        m_notification = m_io.RegisterNotification(m_notifyWindow);
}

DWORD CUsbHidDevice::ReadReport(BYTE* buffer, DWORD length)
{
    if (!m_connected || !m_device)
        return 0;
    const DWORD wanted = std::min<DWORD>(length, m_caps.InputReportByteLength);
    if (wanted == 0)
        return 0;

    const HidIoResult result = m_device->ReadReport(buffer, wanted, m_readTimeout);
    switch (result.status) {
    case HidIoStatus::Done:
        return std::min(result.bytes, wanted);
    case HidIoStatus::Failed:
        // The read ended with an error, which is how an unplugged receiver shows itself: the buffer
        // holds no report, and only FindDevice can bring the receiver back.
        m_connected = false;
        return 0;
    case HidIoStatus::TimedOut:
    case HidIoStatus::NotOpen:
        break;
    }
    return 0;
}

DWORD CUsbHidDevice::WriteReport(const BYTE* buffer)
{
    if (!m_connected || !m_device || m_caps.OutputReportByteLength == 0)
        return 0;

    const HidIoResult result = m_device->WriteReport(buffer, m_caps.OutputReportByteLength);
    switch (result.status) {
    case HidIoStatus::Done:
        return result.bytes;
    case HidIoStatus::Failed:
        CloseAll();
        m_connected = false;
        return 0;
    case HidIoStatus::TimedOut:
    case HidIoStatus::NotOpen:
        break;
    }
    return 0;
}

void CUsbHidDevice::CloseAll()
{
    if (m_notification) {
        m_io.UnregisterNotification(m_notification);
        m_notification = nullptr;
    }
    m_device.reset();
}
