/*
 * Plays a HID receiver in memory, so that the reader code runs without hardware. Opening a listed
 * path gives a CSimulatedInterface that refers back to its CSimulatedReceiver, where reads take
 * the next queued result and writes are recorded; the receiver must therefore outlive the
 * interfaces it opened. OpenChannels has to run before reports can pass, since both channel flags
 * start out false.
 */
#include "SimulatedReceiver.h"

#include <algorithm>
#include <cstring>

class CSimulatedInterface : public CHidInterface {
public:
    CSimulatedInterface(CSimulatedReceiver& receiver, const SimulatedInterface& device)
        : m_receiver(receiver), m_device(device)
    {
        ++m_receiver.m_liveInterfaces;
    }
    // The balance with the constructor lets tests see whether an interface was released.
    ~CSimulatedInterface() override { --m_receiver.m_liveInterfaces; }

    USHORT VendorId() const override { return m_device.vendorId; }
    USHORT ProductId() const override { return m_device.productId; }

    bool GetCaps(HIDP_CAPS& caps) override
    {
        if (!m_device.capsReadable)
            return false;
        caps = HIDP_CAPS{};
        caps.InputReportByteLength = m_device.inputLength;
        caps.OutputReportByteLength = m_device.outputLength;
        return true;
    }

    void OpenChannels() override
    {
        m_receiver.m_openedChannels.push_back(m_device.path);
        m_canRead = m_device.readChannelOpens;
        m_canWrite = m_device.writeChannelOpens;
    }

    HidIoResult ReadReport(BYTE* buffer, DWORD length, DWORD timeoutMs) override
    {
        // Returns before the receiver is involved, so a refused read leaves no trace in its
        // records.
        if (!m_canRead)
            return {HidIoStatus::NotOpen, 0};
        return m_receiver.Read(buffer, length, timeoutMs);
    }

    HidIoResult WriteReport(const BYTE* buffer, DWORD length) override
    {
        if (!m_canWrite)
            return {HidIoStatus::NotOpen, 0};
        return m_receiver.Write(buffer, length);
    }

private:
    CSimulatedReceiver& m_receiver;
    // A copy, so later changes to the receiver's device list do not reach an open interface.
    SimulatedInterface m_device;
    bool m_canRead = false;
    bool m_canWrite = false;
};

std::vector<std::string> CSimulatedReceiver::PresentInterfaces()
{
    std::vector<std::string> paths;
    for (const SimulatedInterface& device : m_present)
        paths.push_back(device.path);
    return paths;
}

std::unique_ptr<CHidInterface> CSimulatedReceiver::OpenInterface(const std::string& path)
{
    for (const SimulatedInterface& device : m_present) {
        // The first entry with the path decides, even when it is set to refuse opening.
        if (device.path == path)
            return device.opens ? std::make_unique<CSimulatedInterface>(*this, device) : nullptr;
    }
    return nullptr;
}

HDEVNOTIFY CSimulatedReceiver::RegisterNotification(HWND window)
{
    m_notifiedWindows.push_back(window);
    // The handle is just a running number, which keeps registrations distinct; nothing is
    // registered with Windows.
    HDEVNOTIFY notification = reinterpret_cast<HDEVNOTIFY>(m_nextNotification++);
    m_liveNotifications.insert(notification);
    return notification;
}

void CSimulatedReceiver::UnregisterNotification(HDEVNOTIFY notification)
{
    m_liveNotifications.erase(notification);
}

HidIoResult CSimulatedReceiver::Read(BYTE* buffer, DWORD length, DWORD timeoutMs)
{
    m_readLengths.push_back(length);
    m_readTimeouts.push_back(timeoutMs);
    // An empty queue counts as a time-out and returns at once, without waiting timeoutMs.
    if (m_reads.empty())
        return {HidIoStatus::TimedOut, 0};

    SimulatedRead read = std::move(m_reads.front());
    m_reads.pop_front();
    if (read.status != HidIoStatus::Done)
        return {read.status, 0};
    // A report longer than the buffer is cut to fit, and its remainder is lost because the entry
    // has left the queue.
    const DWORD bytes = std::min<DWORD>(length, static_cast<DWORD>(read.report.size()));
    if (bytes)
        std::memcpy(buffer, read.report.data(), bytes);
    return {HidIoStatus::Done, bytes};
}

HidIoResult CSimulatedReceiver::Write(const BYTE* buffer, DWORD length)
{
    // A failed write is not recorded.
    if (m_failWrites)
        return {HidIoStatus::Failed, 0};
    const DWORD bytes = std::min(length, m_acceptAtMost);
    // Records everything offered, not just what was accepted: 9 bytes with a limit of 5 are stored
    // as 9 and reported as 5.
    m_outputReports.emplace_back(buffer, buffer + length);
    return {HidIoStatus::Done, bytes};
}
