#pragma once

// The benchmark's side of the native load generator (tools/bench/native/PhoneLoad.cpp): phones sent from
// a Linux process of their own, so that a server's figures are not those of the load generator queued in
// the same Wine process beside it.

#include "LoadClient.h"

#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

// One phone: its loopback address (host byte order) and the paths it GETs in turn, each on a connection
// of its own.
struct PhoneRequests {
    uint32_t source = 0;
    std::vector<std::string> paths;
};

class NativePhoneLoad {
public:
    NativePhoneLoad() = default;
    ~NativePhoneLoad();
    NativePhoneLoad(const NativePhoneLoad&) = delete;
    NativePhoneLoad& operator=(const NativePhoneLoad&) = delete;

    // Connects to the generator listening on 127.0.0.1:`controlPort`. Winsock must be started.
    bool Connect(uint16_t controlPort);

    // The phones start at moments spread evenly over `spanMs` and send to 127.0.0.1:`port`; results[phone]
    // holds one result per path, timed by the generator as SendRequest times its own, and `lastReplyMs`
    // the moment the last reply of all ended, on LoadNowMs's clock (the generator tells how long before its
    // answer that was). False (and no results) when the generator did not answer whole within the
    // requests' own limits.
    bool Spread(uint16_t port, double spanMs, const std::vector<PhoneRequests>& phones,
                std::vector<std::vector<RequestResult>>& results, double& lastReplyMs);

private:
    bool ReadLine(std::string& line);

    SOCKET m_socket = INVALID_SOCKET;
    std::string m_pending;
};
