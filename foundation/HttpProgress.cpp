#include "foundation/HttpProgress.h"

#include "foundation/StringUtils.h"

#include <curl/curl.h>

namespace Utils {

void CProgressCallback::SetFilePath(const std::string& path)
{
    m_transferPath = AnsiToWide(path);
}

int CurlProgress(void* user, std::int64_t downloadTotal, std::int64_t downloadNow, std::int64_t uploadTotal,
                 std::int64_t uploadNow)
{
    auto* callback = static_cast<CProgressCallback*>(user);
    if (!callback)
        return 0;

    const bool download = callback->m_transferIsDownload != 0;
    const std::int64_t total = download ? downloadTotal : uploadTotal;
    const std::int64_t now = download ? downloadNow : uploadNow;
    // While paused, libcurl may still take in what the server sends, which reaches the file only once the
    // transfer continues: the report holds the percent the pause began at.
    const int percent = callback->m_transferPaused ? callback->m_transferReported
                                                   : (total > 0 ? static_cast<int>(now * 100.0 / total) : 0);
    callback->m_transferReported = percent;
    callback->OnProgress(callback->m_transferName, percent, static_cast<double>(total));

    CURL* handle = static_cast<CURL*>(callback->m_transferHandle);
    int control = callback->m_transferControl.load();
    switch (control) {
    case CProgressCallback::ControlPause:
        // The request stays in place; pausing once is enough while it does.
        if (!callback->m_transferPaused && handle) {
            curl_easy_pause(handle, download ? CURLPAUSE_RECV : CURLPAUSE_SEND);
            callback->m_transferPaused = 1;
        }
        return 0;
    case CProgressCallback::ControlResume:
        if (callback->m_transferPaused && handle) {
            curl_easy_pause(handle, CURLPAUSE_CONT);
            callback->m_transferPaused = 0;
        }
        // Only the resume request is consumed: a cancel that arrived meanwhile must survive.
        callback->m_transferControl.compare_exchange_strong(control, CProgressCallback::ControlNone);
        return 0;
    case CProgressCallback::ControlCancel:
        return -1;
    default:
        return 0;
    }
}

} // namespace Utils
