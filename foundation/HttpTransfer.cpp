#include "foundation/HttpTransfer.h"

#include "foundation/CurlGlobal.h"
#include "foundation/HttpMultipart.h"
#include "foundation/StringUtils.h"

#include <curl/curl.h>

#include <cstdio>
#include <type_traits>

namespace Utils {

namespace {

// Form and text requests are short exchanges with the web service: a reply that does not come within
// these limits counts as a network failure.
constexpr long kRequestConnectSeconds = 3;
constexpr long kRequestTimeoutSeconds = 6;
constexpr long kFormConnectSeconds = 5;
constexpr long kDownloadConnectSeconds = 10;
// A download follows this many redirects at most: an address that redirects in a loop would otherwise
// never end, since every hop arrives in time and the stall limit never trips.
constexpr long kDownloadMaxRedirects = 10;

static_assert(std::is_same<curl_off_t, std::int64_t>::value, "CurlProgress is declared with the width of curl_off_t");
static_assert(kTransferAborted == CURLE_ABORTED_BY_CALLBACK, "kTransferAborted is libcurl's code");
static_assert(kReplyTooLarge == CURLE_FILESIZE_EXCEEDED, "kReplyTooLarge is the code of libcurl's own size limit");

int DebugTraceThunk(CURL* handle, curl_infotype type, char* data, size_t size, void* user)
{
    return CurlDebugTrace(handle, static_cast<int>(type), data, size, user);
}

int ProgressThunk(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                  curl_off_t uploadNow)
{
    return CurlProgress(user, downloadTotal, downloadNow, uploadTotal, uploadNow);
}

// Reports the transfer's progress to `progress`, which may stop or pause it; none: no progress calls.
void AttachProgress(CURL* curl, CProgressCallback* progress, bool download)
{
    if (!progress) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
        return;
    }
    progress->m_transferIsDownload = download ? 1 : 0;
    progress->m_transferHandle = curl;
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ProgressThunk);
}

// Owns one easy handle for the length of a transfer.
class EasyHandle {
public:
    explicit EasyHandle(const std::string& debug)
    {
        EnsureCurlGlobalInit();
        m_handle = curl_easy_init();
        if (m_handle && !debug.empty()) {
            curl_easy_setopt(m_handle, CURLOPT_VERBOSE, 1L);
            curl_easy_setopt(m_handle, CURLOPT_DEBUGFUNCTION, DebugTraceThunk);
        }
    }
    ~EasyHandle()
    {
        if (m_handle)
            curl_easy_cleanup(m_handle);
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;

    CURL* get() const { return m_handle; }

private:
    CURL* m_handle = nullptr;
};

// Owns one multi handle for the length of a transfer, with the easy handle it runs; the easy
// handle is taken out again before either is cleaned up.
class MultiHandle {
public:
    explicit MultiHandle(CURL* easy) : m_handle(curl_multi_init()), m_easy(easy)
    {
        if (m_handle && curl_multi_add_handle(m_handle, m_easy) != CURLM_OK) {
            curl_multi_cleanup(m_handle);
            m_handle = nullptr;
        }
    }
    ~MultiHandle()
    {
        if (!m_handle)
            return;
        curl_multi_remove_handle(m_handle, m_easy);
        curl_multi_cleanup(m_handle);
    }
    MultiHandle(const MultiHandle&) = delete;
    MultiHandle& operator=(const MultiHandle&) = delete;

    CURLM* get() const { return m_handle; }

private:
    CURLM* m_handle;
    CURL* m_easy;
};

// Collects one reply into the caller's text, kReplyLimitBytes at most: a reply that announces more is
// refused before its body is read, and one that runs past the limit is cut off there.
class BoundedReply {
public:
    BoundedReply(CURL* curl, std::string& text) : m_text(text)
    {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kReplyLimitBytes));
    }
    BoundedReply(const BoundedReply&) = delete;
    BoundedReply& operator=(const BoundedReply&) = delete;

    // The transfer's result, a reply cut off at the limit counting as one refused.
    int Result(int code) const { return m_cutOff ? kReplyTooLarge : code; }

private:
    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto* reply = static_cast<BoundedReply*>(user);
        const std::size_t bytes = size * count;
        if (bytes > kReplyLimitBytes - reply->m_received) {
            reply->m_cutOff = true;
            return 0; // anything but the size given makes libcurl stop the transfer
        }
        reply->m_received += bytes;
        return CurlWriteToString(data, size, count, &reply->m_text);
    }

    std::string& m_text;
    std::size_t m_received = 0;
    bool m_cutOff = false;
};

void SetHeaders(CURL* curl, CurlList& headers)
{
    if (curl_slist* list = headers.Build())
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
}

void SetGetOptions(CURL* curl, const std::string& url, CurlList& headers)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kRequestConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    SetHeaders(curl, headers);
}

// POST or PUT of a text body.
int SendBody(const std::string& debug, const char* customMethod, const std::string& url, const std::string& body,
             std::string& response, const HeaderMap* headers)
{
    EasyHandle easy(debug);
    CURL* curl = easy.get();
    if (!curl)
        return CURLE_FAILED_INIT;

    CurlList headerList(headers);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (customMethod)
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, customMethod);
    else
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The size is given so that a body holding a NUL byte is sent whole.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    BoundedReply reply(curl, response);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kRequestConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    SetHeaders(curl, headerList);
    return reply.Result(curl_easy_perform(curl));
}

} // namespace

CurlList::CurlList(const HeaderMap* headers) : m_headers(headers)
{
}

CurlList::~CurlList()
{
    if (m_list)
        curl_slist_free_all(m_list);
}

curl_slist* CurlList::Build()
{
    if (m_list || !m_headers || m_headers->empty())
        return m_list;
    for (const auto& header : *m_headers) {
        const std::string line = header.first + ":" + header.second;
        curl_slist* grown = curl_slist_append(m_list, line.c_str());
        if (!grown)
            break;
        m_list = grown;
    }
    return m_list;
}

int HttpPost(const std::string& debug, const std::string& url, const std::string& body, std::string& response,
             const HeaderMap* headers)
{
    return SendBody(debug, nullptr, url, body, response, headers);
}

int HttpPut(const std::string& debug, const std::string& url, const std::string& body, std::string& response,
            const HeaderMap* headers)
{
    return SendBody(debug, "PUT", url, body, response, headers);
}

int HttpGet(const std::string& debug, const std::string& url, std::string& response, const HeaderMap* headers)
{
    EasyHandle easy(debug);
    CURL* curl = easy.get();
    if (!curl)
        return CURLE_FAILED_INIT;
    CurlList headerList(headers);
    SetGetOptions(curl, url, headerList);
    BoundedReply reply(curl, response);
    return reply.Result(curl_easy_perform(curl));
}

int HttpGetUntilStopped(const std::string& debug, const std::string& url, std::string& response,
                        const HeaderMap* headers, const std::atomic<int>* stop)
{
    EasyHandle easy(debug);
    CURL* curl = easy.get();
    if (!curl)
        return CURLE_FAILED_INIT;
    CurlList headerList(headers);
    SetGetOptions(curl, url, headerList);
    BoundedReply reply(curl, response);
    // Run through a multi handle, whose wait wakes at least every kStopCheckMs to look at the flag: a
    // stop set while the service is slow to answer ends the transfer within that time.
    MultiHandle multi(curl);
    if (!multi.get())
        return CURLE_FAILED_INIT;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            return CURLE_FAILED_INIT;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE)
                return reply.Result(message->data.result);
        }
        if (stop && stop->load() != 0)
            return kTransferAborted;
        curl_multi_poll(multi.get(), nullptr, 0, kStopCheckMs, nullptr);
    }
}

int HttpPostForm(const std::string& debug, const std::string& url, const std::vector<std::shared_ptr<PostData>>& parts,
                 std::string& response, const HeaderMap* headers, CProgressCallback* progress, long stallSeconds)
{
    MultipartForm form; // freed after the handle that uses it
    EasyHandle easy(debug);
    CURL* curl = easy.get();
    if (!curl)
        return CURLE_FAILED_INIT;

    CurlList headerList(headers);
    AttachProgress(curl, progress, false);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    BoundedReply reply(curl, response);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kFormConnectSeconds);
    // How long an upload takes depends on its size and the uplink, so only a generous ceiling bounds the
    // whole of it; what ends a dead connection is that nothing moves on it any more.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kUploadCeilingSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds);

    int result = BuildFormParts(form, curl, parts);
    if (result == CURLE_OK) {
        SetHeaders(curl, headerList);
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form.get());
        curl_easy_setopt(curl, CURLOPT_HEADER, 1L);
        result = reply.Result(curl_easy_perform(curl));
    }
    if (progress)
        progress->m_transferHandle = nullptr;
    return result;
}

int HttpDownloadFile(const std::string& debug, const std::string& url, const std::string& path,
                     CProgressCallback* progress, long stallSeconds, long overallSeconds)
{
    return HttpDownloadFile(debug, url, AnsiToWide(path), progress, stallSeconds, overallSeconds);
}

int HttpDownloadFile(const std::string& debug, const std::string& url, const std::wstring& path,
                     CProgressCallback* progress, long stallSeconds, long overallSeconds)
{
    int result = CURLE_FAILED_INIT;
    {
        EasyHandle easy(debug);
        CURL* curl = easy.get();
        if (!curl)
            return CURLE_FAILED_INIT;

        const std::string encodedUrl = UrlEncode(url, true);
        curl_easy_setopt(curl, CURLOPT_URL, encodedUrl.c_str());
        AttachProgress(curl, progress, true);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kDownloadConnectSeconds);
        // Large files may take long, so there is no overall limit unless the caller sets one; a
        // connection on which nothing arrives any more must still end, or the worker waiting on it would
        // hang for ever. A paused transfer is exempt from this check.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, overallSeconds > 0 ? overallSeconds : 0L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlWriteToFile);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kDownloadMaxRedirects);
        // An error status is a failed download, not a file: a gateway's or server's error page that
        // landed in the cache would stand for the file until the cache is cleared.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);

        FILE* file = path.empty() ? nullptr : _wfopen(path.c_str(), L"wb");
        if (!file) {
            result = CURLE_WRITE_ERROR;
        } else {
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
            if (progress) {
                progress->m_transferFinished = 0;
                progress->m_transferControl = CProgressCallback::ControlNone;
                progress->m_transferPaused = 0;
                progress->SetFilePath(path);
                progress->OnProgress(progress->m_transferName, 0, 0);
            }
            result = curl_easy_perform(curl);
            // Data still buffered by the C runtime is written here; losing it is a failed download.
            if (std::fclose(file) != 0 && result == CURLE_OK)
                result = CURLE_WRITE_ERROR;
        }
    }

    if (progress) {
        progress->m_transferHandle = nullptr;
        progress->m_transferFinished = 1;
        progress->m_transferControl = CProgressCallback::ControlCancel;
        progress->m_transferPaused = 0;
        progress->OnProgress(progress->m_transferName, result == CURLE_OK ? 100 : -1, 0);
        progress->m_transferName.clear();
    }
    return result;
}

std::size_t CurlWriteToString(char* data, std::size_t size, std::size_t count, void* response)
{
    auto* text = static_cast<std::string*>(response);
    if (!text || !data)
        return 0; // anything but size * count makes libcurl stop with a write error
    text->append(data, size * count);
    return size * count;
}

std::size_t CurlWriteToFile(char* data, std::size_t size, std::size_t count, void* file)
{
    return std::fwrite(data, 1, size * count, static_cast<FILE*>(file));
}

int CurlDebugTrace(void* handle, int type, char* data, std::size_t size, void* user)
{
    const char* prefix = nullptr;
    switch (type) {
    case CURLINFO_HEADER_IN:
        prefix = "[HEADER_IN]";
        break;
    case CURLINFO_HEADER_OUT:
        prefix = "[HEADER_OUT]";
        break;
    case CURLINFO_DATA_IN:
        prefix = "[DATA_IN]";
        break;
    case CURLINFO_DATA_OUT:
        prefix = "[DATA_OUT]";
        break;
    default:
        return 0;
    }
    std::fputs(prefix, stdout);
    if (data && size)
        std::fwrite(data, 1, size, stdout);
    std::fputs("\n", stdout);
    return 0;
}

} // namespace Utils
