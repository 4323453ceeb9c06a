/*
 * Times single HTTP requests over loopback and turns the timings into a comparison of two servers.
 * SendRequest makes one blocking request on its own connection; RunBursts calls it from many
 * threads, while RunSpread leaves the sending to its callback. Results gather in LoadSamples,
 * whose percentiles and rates ReportAgainstBare prints and judges. Nothing here locks: threads
 * write to separate places and are joined before anyone reads them. Winsock must be started before
 * the first request.
 */
#include "LoadClient.h"
#include "LoadShape.h"

#include "tests/support/LoopbackSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

double NowMilliseconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Converted to double before multiplying, so a large tick count times 1000 can't overflow 64
    // bits. At 10,000,000 ticks a second, 25,000 ticks give 2.5 ms.
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

const DWORD kTimeoutMs = LoadShape::kRequestTimeoutSeconds * 1000;

} // namespace

uint32_t PhoneAddress(int phone)
{
    // 127.0.1.1 onwards, 250 phones to a third field: clear of 127.0.0.x, which the tests and the
    // servers' own address use.
    return (127u << 24) | static_cast<uint32_t>(1 + phone / 250) << 8 | static_cast<uint32_t>(1 + phone % 250);
}

// Every early return leaves status 0 and ok false, so a failed connection still counts as sent
// once it is added to the samples.
RequestResult SendRequest(uint16_t port, const std::string& request, uint32_t source)
{
    RequestResult result;
    const double start = NowMilliseconds();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return result;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&kTimeoutMs), sizeof(kTimeoutMs));
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&kTimeoutMs), sizeof(kTimeoutMs));
    if (source != 0) {
        sockaddr_in from = {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(source);
        if (bind(s, reinterpret_cast<const sockaddr*>(&from), sizeof(from)) != 0) {
            closesocket(s);
            return result;
        }
    }
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
        closesocket(s);
        return result;
    }
    const size_t sent = TestSupport::SendAll(s, request);
    std::string reply;
    char buffer[8192];
    // The end of the reply is the server closing the connection (0); an error or a timeout
    // (negative) ends the loop too. A request that lets the server keep the connection open would
    // wait here for the timeout.
    for (;;) {
        const int n = recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    closesocket(s);
    result.milliseconds = NowMilliseconds() - start;
    if (sent == request.size())
        result.status = LoadShape::ReplyStatus(reply);
    result.ok = result.status == 200;
    return result;
}

void LoadSamples::Add(const RequestResult& result)
{
    ++sent;
    refused += result.status == 406 ? 1 : 0;
    // Failed requests leave no latency, so a quick refusal can't pull the percentiles down.
    if (result.ok) {
        ++ok;
        latencies.push_back(result.milliseconds);
    }
}

void LoadSamples::Merge(const LoadSamples& other)
{
    latencies.insert(latencies.end(), other.latencies.begin(), other.latencies.end());
    sent += other.sent;
    ok += other.ok;
    refused += other.refused;
    // Wall times are summed, which fits runs made one after another; overlapping runs would count
    // the same time twice.
    wallMs += other.wallMs;
}

double LoadSamples::Percentile(double p) const
{
    if (latencies.empty())
        return 0;
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    // With 50 latencies, p 0.99 gives ceil(49.5) = 50, the last element; the clamp below keeps p 0
    // at the first.
    const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

double LoadNowMs()
{
    return NowMilliseconds();
}

void ReportHeader()
{
    std::printf("%-22s %-6s %6s %5s %9s %9s %9s\n", "scenario", "server", "sent", "lost", "req/s", "p50", "p99");
}

void ReportAgainstBare(const char* scenario, const LoadSamples& ours, const LoadSamples& bare, bool& goalMet,
                       bool& lost)
{
    const double p99Ratio = bare.Percentile(0.99) > 0 ? ours.Percentile(0.99) / bare.Percentile(0.99) : 0;
    std::printf("%-22s %-6s %6d %5d %9.1f %9.2f %9.2f\n", scenario, "bare", bare.sent, bare.sent - bare.ok,
                bare.PerSecond(), bare.Percentile(0.5), bare.Percentile(0.99));
    std::printf("%-22s %-6s %6d %5d %9.1f %9.2f %9.2f\n", scenario, "ours", ours.sent, ours.sent - ours.ok,
                ours.PerSecond(), ours.Percentile(0.5), ours.Percentile(0.99));
    std::printf("%-22s %-6s %6s %5s %8.2fx %8.2fx %8.2fx\n", scenario, "ratio", "", "",
                bare.PerSecond() > 0 ? ours.PerSecond() / bare.PerSecond() : 0,
                bare.Percentile(0.5) > 0 ? ours.Percentile(0.5) / bare.Percentile(0.5) : 0, p99Ratio);
    // Both flags only accumulate over scenarios, so the caller starts with goalMet true and lost
    // false.
    goalMet = goalMet && p99Ratio <= 2.0;
    lost = lost || ours.ok != ours.sent || bare.ok != bare.sent;
}

double RunSpread(int count, double spanMs, const std::function<void(int index)>& send)
{
    std::vector<std::thread> clients;
    const double start = NowMilliseconds();
    for (int index = 0; index < count; ++index) {
        // index is copied because the loop changes it; the rest is held by reference, valid since
        // the threads are joined before returning.
        clients.emplace_back([&, index] {
            const double wait = LoadShape::SpreadMoment(start, index, count, spanMs) - NowMilliseconds();
            // A client whose moment has passed sends at once; a negative wait must not reach the
            // unsigned DWORD.
            if (wait > 0)
                Sleep(static_cast<DWORD>(wait));
            send(index);
        });
    }
    for (std::thread& t : clients)
        t.join();
    return NowMilliseconds() - start;
}

void RunBursts(uint16_t port, int bursts, int burstSize, int gapMs, const RequestMaker& request, LoadSamples& samples,
               const AddressMaker& source)
{
    LoadSamples run;
    const double start = NowMilliseconds();
    for (int burst = 0; burst < bursts; ++burst) {
        // Sized before the threads start, so each writes its own slot and the vector never
        // reallocates under them.
        std::vector<RequestResult> results(burstSize);
        std::vector<std::thread> clients;
        for (int i = 0; i < burstSize; ++i)
            clients.emplace_back([&, i] {
                // Numbering runs on across bursts: burst 2 of size 10, client 3, is request 23.
                // The request and source callbacks run on several threads at once.
                const int index = burst * burstSize + i;
                results[i] = SendRequest(port, request(index), source ? source(index) : 0);
            });
        for (std::thread& t : clients)
            t.join();
        for (const RequestResult& result : results)
            run.Add(result);
        // The pause follows the last burst too, so the wall time includes one gap per burst.
        Sleep(gapMs);
    }
    run.wallMs = NowMilliseconds() - start;
    samples.Merge(run);
}
