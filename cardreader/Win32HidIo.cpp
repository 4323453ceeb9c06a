/*
 * Implements the device interfaces with Windows calls. PresentInterfaces lists paths, and
 * OpenInterface turns one into an object that holds a query handle and the device's ids. Once an
 * interface is chosen, OpenChannels adds separate handles for writing and reading to the same
 * path. Reads go through ReadOverlapped with the object's own event, while writes block until they
 * finish.
 */
#include "cardreader/Win32HidIo.h"

#include "cardreader/OverlappedRead.h"

#include <dbt.h>
#include <setupapi.h>

#include <utility>

namespace {

// The query, write and read handles of one device are open together, so each has to allow the
// others' access.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

GUID HidClassGuid()
{
    GUID guid;
    HidD_GetHidGuid(&guid);
    return guid;
}

// Accepts both null and INVALID_HANDLE_VALUE as no handle, and leaves the latter behind so that a
// second call does nothing.
void CloseFile(HANDLE& handle)
{
    if (handle && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

class CWin32HidInterface : public CHidInterface {
public:
    // Takes over the query handle, which the destructor closes.
    CWin32HidInterface(std::string path, HANDLE query, const HIDD_ATTRIBUTES& attributes)
        : m_path(std::move(path)), m_query(query), m_attributes(attributes)
    {
    }

    ~CWin32HidInterface() override
    {
        // No read can still be using the event or the overlapped record here, because
        // ReadOverlapped returns only after its read has ended.
        if (m_readEvent)
            CloseHandle(m_readEvent);
        CloseFile(m_query);
        CloseFile(m_read);
        CloseFile(m_write);
    }

    USHORT VendorId() const override { return m_attributes.VendorID; }
    USHORT ProductId() const override { return m_attributes.ProductID; }

    bool GetCaps(HIDP_CAPS& caps) override
    {
        PHIDP_PREPARSED_DATA preparsed = nullptr;
        // The query handle has no read or write access, which is enough for the capabilities, so
        // this works before OpenChannels.
        if (!HidD_GetPreparsedData(m_query, &preparsed))
            return false;
        const bool ok = HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS;
        // The preparsed data is allocated by the HID library and must be freed whether or not the
        // capabilities were read.
        HidD_FreePreparsedData(preparsed);
        return ok;
    }

    void OpenChannels() override
    {
        // Expects a newly opened interface, as FindDevice supplies: the handles are assigned
        // without closing earlier ones. Either open may fail alone, and then only that direction
        // reports NotOpen.
        m_write = CreateFileA(m_path.c_str(), GENERIC_WRITE, kShareReadWrite, nullptr, OPEN_EXISTING, 0, nullptr);
        m_read = CreateFileA(m_path.c_str(), GENERIC_READ, kShareReadWrite, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
        // Manual-reset and signalled: ReadFile resets it when a read starts and the driver sets it when
        // the read ends.
        m_readEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        // ReadOverlapped carries this handle over each time it clears the record.
        m_readOverlap.hEvent = m_readEvent;
    }

    HidIoResult ReadReport(BYTE* buffer, DWORD length, DWORD timeoutMs) override
    {
        // Without the event there would be nothing to wait on, so its absence also counts as a
        // closed channel.
        if (m_read == INVALID_HANDLE_VALUE || !m_readEvent)
            return {HidIoStatus::NotOpen, 0};
        return ReadOverlapped(m_read, m_readOverlap, buffer, length, timeoutMs);
    }

    HidIoResult WriteReport(const BYTE* buffer, DWORD length) override
    {
        if (m_write == INVALID_HANDLE_VALUE)
            return {HidIoStatus::NotOpen, 0};
        DWORD written = 0;
        if (!WriteFile(m_write, buffer, length, &written, nullptr))
            return {HidIoStatus::Failed, 0};
        // The count is passed up as it is; SendCommand decides whether enough was written.
        return {HidIoStatus::Done, written};
    }

private:
    std::string m_path;
    HANDLE m_query;
    HIDD_ATTRIBUTES m_attributes;
    HANDLE m_write = INVALID_HANDLE_VALUE;
    HANDLE m_read = INVALID_HANDLE_VALUE;
    HANDLE m_readEvent = nullptr;
    // The system writes to this record while a read is pending, so it must stay at one address
    // until the read ends.
    OVERLAPPED m_readOverlap{};
};

// The device path of one enumerated interface; empty when its detail cannot be read.
std::string InterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data)
{
    DWORD size = 0;
    // This call is meant to fail for lack of a buffer; its purpose is to fill in the size. If it
    // fails otherwise, size stays 0 and the next check catches it.
    SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
        return std::string();

    // The path follows the fixed part in the same block, so the record needs a buffer of the
    // reported size rather than a plain struct.
    std::vector<BYTE> storage(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    // The fixed part of the record: 5 bytes on 32-bit Windows, 8 on 64-bit.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, nullptr, nullptr))
        return std::string();
    // Copies the path out before the buffer is released.
    return std::string(detail->DevicePath);
}

} // namespace

std::vector<std::string> CWin32HidIo::PresentInterfaces()
{
    std::vector<std::string> paths;
    GUID hidGuid = HidClassGuid();
    HDEVINFO set = SetupDiGetClassDevsA(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return paths;

    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof(data);
    // The enumeration returns FALSE past the last interface, which ends the loop. An interface
    // whose path cannot be read is skipped and the rest are still listed.
    for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hidGuid, index, &data); ++index) {
        std::string path = InterfacePath(set, data);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    // The paths are independent copies, so they outlast the set.
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

std::unique_ptr<CHidInterface> CWin32HidIo::OpenInterface(const std::string& path)
{
    // Asking for no access rights lets the ids be read even from devices the system holds for
    // itself, such as keyboards and mice.
    HANDLE query = CreateFileA(path.c_str(), 0, kShareReadWrite, nullptr, OPEN_EXISTING, 0, nullptr);
    if (query == INVALID_HANDLE_VALUE)
        return nullptr;

    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof(attributes);
    if (!HidD_GetAttributes(query, &attributes)) {
        // No object owns the handle yet, so this failure path must close it.
        CloseHandle(query);
        return nullptr;
    }
    return std::make_unique<CWin32HidInterface>(path, query, attributes);
}

HDEVNOTIFY CWin32HidIo::RegisterNotification(HWND window)
{
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    // Limits the notifications to the HID class; other device interfaces do not reach the window
    // through this registration.
    filter.dbcc_classguid = HidClassGuid();
    return RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void CWin32HidIo::UnregisterNotification(HDEVNOTIFY notification)
{
    UnregisterDeviceNotification(notification);
}
