#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace Utils {

// Progress of one download, mixed into the windows that show it (the lesson window, the update dialog).
// The owner sets the item name before the transfer and asks for pause, resume or cancel through the
// control field from its own thread; the transfer reads the request at its next progress call.
class CProgressCallback {
public:
    enum Control : int {
        ControlNone = 0,
        ControlPause = 1,
        ControlResume = 2,
        ControlCancel = 3,
    };

    // Called on the transfer's thread: percent 0 when the transfer starts, the percentage while it runs,
    // then 100 on success or -1 on failure as the last report.
    virtual void OnProgress(const std::string& name, int percent, double total) = 0;

    // Stores the target file (a path in the ANSI code page) as a wide path.
    void SetFilePath(const std::string& path);
    void SetFilePath(const std::wstring& path) { m_transferPath = path; }

    void RequestPause() { m_transferControl = ControlPause; }
    void RequestResume() { m_transferControl = ControlResume; }
    void RequestCancel() { m_transferControl = ControlCancel; }

    // The libcurl easy handle of the running transfer; null outside a transfer.
    void* m_transferHandle = nullptr;
    // The item reported with every progress call; cleared when the download ends.
    std::string m_transferName;
    std::atomic<int> m_transferControl{ControlNone};
    std::atomic<int> m_transferPaused{0};
    // The percent of the last progress call; the transfer's thread only.
    int m_transferReported = 0;
    std::atomic<int> m_transferFinished{0};
    // 1 when the progress is that of a download, 0 for an upload.
    int m_transferIsDownload = 0;
    std::wstring m_transferPath;

protected:
    CProgressCallback() = default;
    ~CProgressCallback() = default;
    CProgressCallback(const CProgressCallback&) = delete;
    CProgressCallback& operator=(const CProgressCallback&) = delete;
};

// Ends the transfers it is given to once `stopped` says so: a running one at its next progress call
// (libcurl makes one about every second also while nothing moves), a later one at its first. For a
// worker whose owner may go while the worker is in the middle of a transfer.
class CTransferStop : public CProgressCallback {
public:
    explicit CTransferStop(std::function<bool()> stopped) : m_stopped(std::move(stopped)) { }

    bool Stopped() const { return m_stopped(); }
    void OnProgress(const std::string&, int, double) override
    {
        if (!m_transferFinished.load() && Stopped())
            RequestCancel();
    }

private:
    std::function<bool()> m_stopped;
};

// libcurl's XFERINFO callback; `user` is the CProgressCallback of the transfer. Reports the progress,
// then carries out the owner's pause, resume or cancel request. Returns non-zero to abort the transfer.
int CurlProgress(void* user, std::int64_t downloadTotal, std::int64_t downloadNow, std::int64_t uploadTotal,
                 std::int64_t uploadNow);

} // namespace Utils
