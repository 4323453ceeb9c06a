// The request frame of the polls: a GET with the frame's time limits that a poll's owner can give up
// while it is in flight, so that stopping a poll never waits for a slow service.

// First: curl.h brings in winsock2.h, which cannot follow the old winsock.h that windows.h includes.
#include <curl/curl.h>

#include "webclient/WebApiClient.h"

#include "foundation/CurlGlobal.h"

namespace {

const long kConnectSeconds = 3;
const long kTimeoutSeconds = 6;
// How often a waiting transfer looks at the stop flag.
const int kStopCheckMs = 50;

// Runs one GET through a multi handle, waking at least every kStopCheckMs to look at the stop flag:
// a stop set while the service is slow to answer ends the transfer within that time.
int StoppableGet(const std::string& url, std::string& response, const Utils::HeaderMap& headers,
                 const std::atomic<int>* stop)
{
    Utils::EnsureCurlGlobalInit();
    CURL* curl = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!curl || !multi) {
        if (curl)
            curl_easy_cleanup(curl);
        if (multi)
            curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    Utils::CurlList headerList(&headers);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Utils::CurlWriteToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    if (curl_slist* list = headerList.Build())
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_multi_add_handle(multi, curl);

    int code = CURLE_OK;
    bool finished = false;
    while (!finished) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                code = message->data.result;
                finished = true;
            }
        }
        if (finished)
            break;
        if (stop && stop->load() != 0) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kStopCheckMs, nullptr);
    }
    curl_multi_remove_handle(multi, curl);
    curl_easy_cleanup(curl);
    curl_multi_cleanup(multi);
    return code;
}

} // namespace

bool WebApiClient::SendPollRequest(const std::string& url, Json::Value& reply, const char* errorPrefix,
                                   const std::atomic<int>* stop)
{
    if (IsStopping() || (stop && stop->load() != 0))
        return false;
    std::string response;
    const int code = StoppableGet(url, response, GetHeaders(), stop);
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return false;
    if (code != CURLE_OK) {
        SetTransportError(errorPrefix);
        return false;
    }
    return ReadReply(response, reply);
}
