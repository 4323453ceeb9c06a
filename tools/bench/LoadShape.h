#pragma once

// How the benchmarks' phones shape their load, shared by the load client in the benchmarks' own process
// (LoadClient.h) and the native generator outside Wine (native/PhoneLoad.cpp), so that both send the same
// requests at the same moments and read the replies alike. Plain C++ with no system headers: the native
// generator is built with the host's compiler.

#include <cstdlib>
#include <string>

namespace LoadShape {

// A request gives up after this: far past what a loaded server takes, it only ends a hang.
constexpr int kRequestTimeoutSeconds = 30;

// A phone's GET of `target`, one request to a connection.
inline std::string Get(const std::string& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// The reply's HTTP status ("HTTP/1.1 200 OK": the status follows the version); 0 for no reply.
inline int ReplyStatus(const std::string& reply)
{
    return reply.size() >= 12 && reply.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(reply.substr(9, 3).c_str()) : 0;
}

// Client `index` of `count`, spread evenly over `spanMs` from `startMs`, starts at this moment.
inline double SpreadMoment(double startMs, int index, int count, double spanMs)
{
    return startMs + static_cast<double>(index) * spanMs / static_cast<double>(count);
}

} // namespace LoadShape
