// Tobrin.dll for the receiver tests: the library's own code over CSimulatedReceiver, made safe for the
// test thread and the reading thread at once, with reads that wait out their time-out as the device's
// do unless a report comes.

#include "SimTobrin.h"

#include "../../cardreader/SimulatedReceiver.h"

#include "cardreader/ReaderInstance.h"
#include "cardreader/Tobrin.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Every call into the simulated receiver holds this lock; a read waits on the condition without it.
std::mutex g_lock;
// Signalled when a read begins, a report is queued or the receiver is unplugged. It and the lock
// are defined before g_io, so both outlive it.
std::condition_variable g_changed;

// Wraps an opened interface so that its calls take the lock and its reads wait. It refers to the
// receiver and the read counter inside CSharedReceiver, so it must not outlive that object.
class CWaitingInterface : public CHidInterface {
public:
    CWaitingInterface(std::unique_ptr<CHidInterface> inner, CSimulatedReceiver& receiver, int& reads)
        : m_inner(std::move(inner)), m_receiver(receiver), m_reads(reads)
    {
    }
    ~CWaitingInterface() override
    {
        // The inner interface is released here by hand, because members are destroyed only after
        // this body ends, when the guard has already let go of the lock.
        std::lock_guard<std::mutex> guard(g_lock);
        m_inner.reset();
    }

    USHORT VendorId() const override { return m_inner->VendorId(); }
    USHORT ProductId() const override { return m_inner->ProductId(); }
    bool GetCaps(HIDP_CAPS& caps) override
    {
        std::lock_guard<std::mutex> guard(g_lock);
        return m_inner->GetCaps(caps);
    }
    void OpenChannels() override
    {
        std::lock_guard<std::mutex> guard(g_lock);
        m_inner->OpenChannels();
    }
    HidIoResult ReadReport(BYTE* buffer, DWORD length, DWORD timeoutMs) override
    {
        std::unique_lock<std::mutex> guard(g_lock);
        // Counted before the wait and under the lock. A thread that sees the new count through
        // SimReadsBegun got the lock only after this read had started waiting or had finished.
        ++m_reads;
        g_changed.notify_all();
        // Returns at once if something is already queued, and goes back to waiting after a wake-up
        // that queued nothing, such as another read beginning. The lock is free during the wait
        // and held again afterwards; after a time-out the inner read still runs and supplies the
        // result.
        g_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_receiver.QueuedReads() > 0; });
        return m_inner->ReadReport(buffer, length, timeoutMs);
    }
    HidIoResult WriteReport(const BYTE* buffer, DWORD length) override
    {
        std::lock_guard<std::mutex> guard(g_lock);
        return m_inner->WriteReport(buffer, length);
    }

private:
    std::unique_ptr<CHidInterface> m_inner;
    CSimulatedReceiver& m_receiver;
    int& m_reads;
};

class CSharedReceiver : public CHidIo {
public:
    // Takes no lock: g_io is built while the library loads, before its exports can be called.
    CSharedReceiver()
    {
        SimulatedInterface device;
        device.path = "\\\\?\\hid#vid_1915&pid_0123#simulated";
        m_receiver.Plug(device);
    }

    std::vector<std::string> PresentInterfaces() override
    {
        std::lock_guard<std::mutex> guard(g_lock);
        return m_receiver.PresentInterfaces();
    }
    std::unique_ptr<CHidInterface> OpenInterface(const std::string& path) override
    {
        std::unique_ptr<CHidInterface> inner;
        {
            // The lock covers only the call into the receiver. It is not recursive, and the
            // wrapper made below takes it in its own methods and destructor.
            std::lock_guard<std::mutex> guard(g_lock);
            inner = m_receiver.OpenInterface(path);
        }
        // A failed open is passed on as null, since a wrapper around nothing would dereference
        // null on its first call.
        if (!inner)
            return nullptr;
        return std::make_unique<CWaitingInterface>(std::move(inner), m_receiver, m_reads);
    }
    HDEVNOTIFY RegisterNotification(HWND window) override
    {
        std::lock_guard<std::mutex> guard(g_lock);
        return m_receiver.RegisterNotification(window);
    }
    void UnregisterNotification(HDEVNOTIFY notification) override
    {
        std::lock_guard<std::mutex> guard(g_lock);
        m_receiver.UnregisterNotification(notification);
    }

    CSimulatedReceiver m_receiver;
    // Counts the reads of all interfaces and is never set back while the library stays loaded, so
    // a test compares it with a value taken earlier rather than with zero.
    int m_reads = 0;
};

CSharedReceiver g_io;

} // namespace

extern "C" {
// Like the other card-reader exports below, this holds no lock: the library's code calls back into
// g_io, whose methods take g_lock, and locking here as well would deadlock.
void* __cdecl CreateUsbHid(HWND notifyWindow, DWORD readTimeoutMs, DWORD productId, DWORD vendorId)
{
    return CardReader::CreateUsbHid(g_io, notifyWindow, readTimeoutMs, productId, vendorId);
}

void __cdecl RemoveUsbHid()
{
    CardReader::RemoveUsbHid();
}

int __cdecl FindDev()
{
    return CardReader::FindDev();
}

int __cdecl SetRunMode(int mode)
{
    return CardReader::SetRunMode(mode);
}

int __cdecl SetUpdateMode()
{
    return CardReader::SetUpdateMode();
}

int __cdecl ReadCardKey(int* card, int* key)
{
    return CardReader::ReadCardKey(card, key);
}

int __cdecl ReadCardVol(int* card, float* volts)
{
    return CardReader::ReadCardVol(card, volts);
}

void __cdecl SimQueueReport(const unsigned char* bytes, int length)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // A negative length counts as 0, so -3 queues an empty report instead of forming a range that
    // ends before it starts.
    g_io.m_receiver.QueueReport(std::vector<BYTE>(bytes, bytes + std::max(length, 0)));
    g_changed.notify_all();
}

void __cdecl SimUnplug()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_io.m_receiver.UnplugAll();
    // A waiting read looks only at what is queued, so a failure is queued for it to wake on;
    // otherwise it could sit out its time-out.
    g_io.m_receiver.QueueRead(HidIoStatus::Failed);
    g_changed.notify_all();
}

int __cdecl SimOutputReportCount()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<int>(g_io.m_receiver.m_outputReports.size());
}

// Copies at most `size` bytes but returns the report's full length, so a caller can tell that its
// buffer was too small: a 9-byte report with size 4 copies 4 bytes and returns 9. A negative index
// gives -1, as one past the end does.
int __cdecl SimOutputReport(int index, unsigned char* buffer, int size)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const auto& reports = g_io.m_receiver.m_outputReports;
    if (index < 0 || static_cast<size_t>(index) >= reports.size())
        return -1;
    const int length = static_cast<int>(reports[index].size());
    std::copy_n(reports[index].begin(), std::min(length, size), buffer);
    return length;
}

int __cdecl SimReadsBegun()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_io.m_reads;
}
}
