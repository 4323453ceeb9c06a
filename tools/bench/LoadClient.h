#pragma once

// The load generator's client side: one request on one fresh loopback connection, timed from before
// the connect until the server has closed the connection after its reply.

#include <cstdint>
#include <string>

struct RequestResult {
    bool ok = false; // a complete 200 reply arrived
    double milliseconds = 0;
};

// Sends `request` to 127.0.0.1:`port` and reads the reply; gives up after 30 s.
RequestResult SendRequest(uint16_t port, const std::string& request);
