// The request frame of the polls: a GET with the frame's time limits that a poll's owner can give up
// while it is in flight, so that stopping a poll never waits for a slow service.

#include "webclient/WebApiClient.h"

bool WebApiClient::SendPollRequest(const std::string& url, Json::Value& reply, const char* errorPrefix,
                                   const std::atomic<int>* stop)
{
    if (IsStopping() || (stop && stop->load() != 0))
        return false;
    std::string response;
    const Utils::HeaderMap headers = GetHeaders();
    const int code = Utils::HttpGetUntilStopped(std::string(), url, response, &headers, stop);
    if (code == Utils::kTransferAborted)
        return false;
    if (code != 0) {
        SetTransportError(code, errorPrefix);
        return false;
    }
    return ReadReply(response, reply);
}
