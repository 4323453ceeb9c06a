#pragma once

// Synchronous HTTP transfers over the libcurl easy interface. Each call makes its own handle, runs the
// whole transfer on the calling thread and cleans up, so nothing (connection, cookie) outlives a call.
// Every function returns the libcurl result code: 0 is success. For the requests an HTTP error status
// is not a failure here (the body of a 404 reply lands in the response with result 0); for a download
// it is (see HttpDownloadFile).
// A non-empty debug text turns libcurl's verbose trace on, printed through CurlDebugTrace.

#include "foundation/HttpProgress.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct curl_slist;

namespace Utils {

// Extra request headers, sent one line each, in map order, as "name:value".
using HeaderMap = std::map<std::string, std::string>;

// The libcurl header list of one transfer, built from the caller's map and freed with the object.
class CurlList {
public:
    explicit CurlList(const HeaderMap* headers);
    virtual ~CurlList();

    CurlList(const CurlList&) = delete;
    CurlList& operator=(const CurlList&) = delete;

    // The list for the map; null when there is no map or it is empty.
    curl_slist* Build();

private:
    const HeaderMap* m_headers;
    curl_slist* m_list = nullptr;
};

// One part of a multipart request. The caller keeps the part and what it points to alive until the
// transfer returns.
struct PostData {
    enum Kind : int {
        KindData = 0,
        KindBuffer = 1, // treated as KindData
        KindFile = 2,
    };

    std::string name;
    std::string contentType;
    int kind = KindData;
    // The contents for KindData and KindBuffer; for KindFile a NUL-terminated path in the ANSI code page.
    const void* data = nullptr;
    // Byte count of in-memory contents (not used for files).
    int length = 0;
};

// Seconds a download may go without receiving a byte once connected before it fails with
// CURLE_OPERATION_TIMEDOUT.
constexpr long kDownloadStallSeconds = 60;

// The most a request's reply may hold (a multipart upload's reply with its head). The web service's
// largest replies, a lesson's resource list of hundreds of entries or a class's students with their
// picture addresses, run to hundreds of kilobytes, and a list of tens of thousands of entries to a few
// megabytes; a longer reply is none of the service's, and reading it whole would cost the 32-bit
// program its address space, the JSON reader taking several times the text. Such a reply fails the
// request with kReplyTooLarge: at once when its announced length passes the limit, otherwise once that
// much has arrived, and no more of it is kept.
constexpr std::size_t kReplyLimitBytes = 16 * 1024 * 1024;
// The result of a request whose reply passed kReplyLimitBytes (libcurl's CURLE_FILESIZE_EXCEEDED).
constexpr int kReplyTooLarge = 63;

int HttpPost(const std::string& debug, const std::string& url, const std::string& body, std::string& response,
             const HeaderMap* headers = nullptr);
int HttpPut(const std::string& debug, const std::string& url, const std::string& body, std::string& response,
            const HeaderMap* headers = nullptr);
int HttpGet(const std::string& debug, const std::string& url, std::string& response,
            const HeaderMap* headers = nullptr);
// The result of a transfer its caller gave up (libcurl's CURLE_ABORTED_BY_CALLBACK).
constexpr int kTransferAborted = 42;
// HttpGet that its caller can give up while it is in flight: once `*stop` (may be null) is non-zero,
// looked at every kStopCheckMs while the transfer waits, it ends with kTransferAborted.
constexpr int kStopCheckMs = 50;
int HttpGetUntilStopped(const std::string& debug, const std::string& url, std::string& response,
                        const HeaderMap* headers, const std::atomic<int>* stop);

// Seconds a multipart upload may go without a byte moving either way once connected, and the longest
// it may take in all, before it fails with CURLE_OPERATION_TIMEDOUT. A large picture on a slow uplink
// takes long but keeps moving; a connection on which nothing moves any more ends.
constexpr long kUploadStallSeconds = 60;
constexpr long kUploadCeilingSeconds = 30 * 60;

// Multipart upload. The response begins with the reply's status line and headers, then the body.
// A file part whose file cannot be opened fails the call with CURLE_READ_ERROR before anything is sent.
// With a progress object: it hears the upload's progress, and its cancel request (also one already in
// place) ends the upload at the next progress call with CURLE_ABORTED_BY_CALLBACK.
int HttpPostForm(const std::string& debug, const std::string& url, const std::vector<std::shared_ptr<PostData>>& parts,
                 std::string& response, const HeaderMap* headers = nullptr, CProgressCallback* progress = nullptr,
                 long stallSeconds = kUploadStallSeconds);

// Downloads into `path` (ANSI code page), following up to 10 redirects (more fail with
// CURLE_TOO_MANY_REDIRECTS), with no overall time limit unless `overallSeconds` is above 0: the whole
// transfer, connecting included, then fails with CURLE_OPERATION_TIMEDOUT once it has taken that long. A
// reply with a status of 400 or more fails with CURLE_HTTP_RETURNED_ERROR and writes none of its body.
// Spaces in the URL are sent as "%20". With a progress object: reports 0 at the start, the percentage as
// data arrives, then 100 or -1; honours its pause, resume and cancel requests (a cancel gives
// CURLE_ABORTED_BY_CALLBACK); clears its item name at the end. A failed download leaves the partly
// written file for the caller to delete.
int HttpDownloadFile(const std::string& debug, const std::string& url, const std::string& path,
                     CProgressCallback* progress, long stallSeconds = kDownloadStallSeconds, long overallSeconds = 0);
// The same into a wide path, which reaches any file name (Chinese titles outside the code page too).
int HttpDownloadFile(const std::string& debug, const std::string& url, const std::wstring& path,
                     CProgressCallback* progress, long stallSeconds = kDownloadStallSeconds, long overallSeconds = 0);

// libcurl callbacks, public so that other transfers can reuse them.
std::size_t CurlWriteToString(char* data, std::size_t size, std::size_t count, void* response);
std::size_t CurlWriteToFile(char* data, std::size_t size, std::size_t count, void* file);
int CurlDebugTrace(void* handle, int type, char* data, std::size_t size, void* user);

} // namespace Utils
