#pragma once

// The load generator's client side: one request on one fresh loopback connection, timed from before
// the connect until the server has closed the connection after its reply.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct RequestResult {
    bool ok = false; // a complete 200 reply arrived
    int status = 0; // the reply's HTTP status; 0 when none arrived
    double milliseconds = 0;
};

// The address (host byte order) phone `phone` (from 0) sends from: one of its own in 127.0.0.0/8, never
// 127.0.0.1, as a school network gives each phone one. The server's limits per address then meet a
// simulated class as they meet a real one, instead of one address carrying all of it.
uint32_t PhoneAddress(int phone);

// Sends `request` to 127.0.0.1:`port` from `source` (host byte order; 0: the system's choice, 127.0.0.1)
// and reads the reply; gives up after 30 s.
RequestResult SendRequest(uint16_t port, const std::string& request, uint32_t source = 0);

// The latencies of the complete replies of a scenario, with how many were sent, how many the server
// refused (406: the classroom server's word for "not now"), and the wall time they took, for requests per
// second.
struct LoadSamples {
    std::vector<double> latencies;
    int sent = 0;
    int ok = 0;
    int refused = 0;
    double wallMs = 0;

    void Add(const RequestResult& result);
    void Merge(const LoadSamples& other);
    // The nearest-rank percentile `p` (a fraction: 0.99 for p99) of the latencies, 0 without any.
    double Percentile(double p) const;
    double PerSecond() const { return wallMs > 0 ? ok * 1000.0 / wallMs : 0; }
};

// Milliseconds on the high-resolution counter.
double LoadNowMs();

// Prints the bare server's line, ours and their ratios (requests/s, p50, p99). `goalMet` turns false when
// our p99 is above twice the bare one; `lost` turns true when a request of either went unanswered.
void ReportAgainstBare(const char* scenario, const LoadSamples& ours, const LoadSamples& bare, bool& goalMet,
                       bool& lost);
// The header of ReportAgainstBare's lines.
void ReportHeader();

// Load shapes shared by the server benchmarks. `request(i)` is the i-th request of the scenario, sent from
// `source(i)` when one is given.
using RequestMaker = std::function<std::string(int index)>;
using AddressMaker = std::function<uint32_t(int index)>;

// `count` clients, each on a thread of its own starting at its own moment spread evenly over `spanMs`,
// each running `send(index)` (one or more requests into samples of its own). Returns the wall time.
double RunSpread(int count, double spanMs, const std::function<void(int index)>& send);

// `bursts` bursts of `burstSize` simultaneous connections, `gapMs` after each other; the burst's
// clients send request(burst * burstSize + i). Merged into `samples` with the wall time.
void RunBursts(uint16_t port, int bursts, int burstSize, int gapMs, const RequestMaker& request, LoadSamples& samples,
               const AddressMaker& source = nullptr);
