// 60 cards at once through each device layer: the base-station service (Parlune.dll through the
// program's service thread) and the answer-device middleware (Velmora.dll through the program's
// receiver), from the simulator's send to each card's callback, against the same bytes read from a bare
// loopback TCP connection by a plain reader thread, in the same run. Prints p50 and p99 per card.

#include "BenchTiming.h"

#include "../../tests/devices/FakeDeviceService.h"
#include "../../tests/devices/FakeStation.h"

#include "classroomserver/devices/CardService.h"
#include "classroomserver/devices/QXUSBReceiver.h"
#include "foundation/AppInfo.h"

#include <process.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCards = 60;
constexpr int kBursts = 100;
// Bursts sent before the measured ones: the first after a connection meets its set-up still settling.
constexpr int kWarmUpBursts = 2;
constexpr int kArriveMs = 5000;

// Arrival times of one burst, filled by a device thread.
class CArrivals {
public:
    void Add()
    {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> guard(m_lock);
        m_times.push_back(now);
        m_changed.notify_all();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_times.clear();
    }
    // Sleeps rather than spins, so that the device thread has the processor to itself.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::milliseconds(kArriveMs), [&] { return m_times.size() >= count; });
    }
    // Milliseconds from sent to each arrival.
    void AppendLatencies(Clock::time_point sent, std::vector<double>& latencies)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const Clock::time_point& t : m_times)
            latencies.push_back(std::chrono::duration<double, std::milli>(t - sent).count());
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_times;
};

CArrivals g_arrivals;

double Percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const size_t rank = static_cast<size_t>(std::ceil(fraction * samples.size()));
    return samples[std::min(samples.size(), std::max<size_t>(rank, 1)) - 1];
}

struct Figures {
    double p50;
    double p99;
    bool complete;
};

Figures Summarise(const std::vector<double>& latencies, bool complete)
{
    return {Percentile(latencies, 0.50), Percentile(latencies, 0.99), complete};
}

std::string PressBurst()
{
    std::string burst;
    for (int i = 0; i < kCards; ++i)
        burst += DeviceTest::PressFrame(1500700101u + i, static_cast<uint8_t>(i % 15));
    return burst;
}

std::string AnswerBurst()
{
    std::string burst;
    for (int i = 0; i < kCards; ++i)
        burst += DeviceTest::AnswerFrame("QX" + std::to_string(7001000 + i), i % 2 ? "A B" : "C");
    return burst;
}

// The baseline: the press burst read from a plain loopback connection, each frame timed as its last
// byte arrives.
Figures BareLoopback()
{
    DeviceTest::CFakeStation station;
    const size_t frameLength = DeviceTest::PressFrame(0, 0).size();
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const BOOL noDelay = TRUE;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(station.Port());
    connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    station.Accept(kArriveMs);
    DWORD timeout = kArriveMs;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));

    const std::string burst = PressBurst();
    // One reader for the whole run, waiting in recv as the layers' threads wait for their bytes.
    std::thread reader([&] {
        const size_t total = burst.size() * (kBursts + kWarmUpBursts);
        size_t received = 0;
        size_t counted = 0;
        char chunk[8192];
        while (received < total) {
            const int n = recv(client, chunk, sizeof(chunk), 0);
            if (n <= 0)
                return;
            received += static_cast<size_t>(n);
            for (; counted < received / frameLength; ++counted)
                g_arrivals.Add();
        }
    });
    std::vector<double> latencies;
    bool complete = true;
    for (int run = -kWarmUpBursts; run < kBursts && complete; ++run) {
        g_arrivals.Reset();
        const Clock::time_point sent = Clock::now();
        station.Send(burst);
        complete = g_arrivals.WaitFor(kCards);
        if (run >= 0)
            g_arrivals.AppendLatencies(sent, latencies);
    }
    shutdown(client, SD_BOTH);
    reader.join();
    closesocket(client);
    return Summarise(latencies, complete);
}

void __cdecl OnPress(NetStatus, const void*, void*)
{
    g_arrivals.Add();
}

Figures BaseStationLayer()
{
    DeviceTest::CFakeStation station;
    CardServiceParam param;
    param.callback = &OnPress;
    param.SetService("127.0.0.1", station.Port());
    HANDLE thread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CardServiceThreadProc, &param, 0, &param.threadId));
    bool complete = station.Accept(kArriveMs);
    const std::string burst = PressBurst();
    std::vector<double> latencies;
    for (int run = -kWarmUpBursts; run < kBursts && complete; ++run) {
        g_arrivals.Reset();
        const Clock::time_point sent = Clock::now();
        station.Send(burst);
        complete = g_arrivals.WaitFor(kCards);
        if (run >= 0)
            g_arrivals.AppendLatencies(sent, latencies);
    }
    CloseTCPService();
    WaitForSingleObject(thread, kArriveMs);
    CloseHandle(thread);
    return Summarise(latencies, complete);
}

void __cdecl OnAnswer(int, int, int, const char*)
{
    g_arrivals.Add();
}

Figures MiddlewareLayer()
{
    DeviceTest::CFakeDeviceService service("bench");
    const std::wstring ini = Utils::GetAppFolder() + L"Velmora.ini";
    std::ifstream previousFile(ini.c_str(), std::ios::binary);
    const bool hadIni = previousFile.good();
    const std::string previous((std::istreambuf_iterator<char>(previousFile)), std::istreambuf_iterator<char>());
    previousFile.close();
    service.WriteIni(Utils::GetAppFolder());

    std::vector<double> latencies;
    bool complete = false;
    {
        QXUSBReceiver receiver(&OnAnswer);
        complete = receiver.Init() && receiver.OpenAndStart();
        const auto end = Clock::now() + std::chrono::milliseconds(kArriveMs);
        while (complete && service.OpenedConnections() == 0 && Clock::now() < end)
            Sleep(1);
        const std::string burst = AnswerBurst();
        for (int run = -kWarmUpBursts; run < kBursts && complete; ++run) {
            g_arrivals.Reset();
            const Clock::time_point sent = Clock::now();
            service.SendToOpened(burst);
            complete = g_arrivals.WaitFor(kCards);
            if (run >= 0)
                g_arrivals.AppendLatencies(sent, latencies);
        }
    }
    if (hadIni)
        std::ofstream(ini.c_str(), std::ios::binary) << previous;
    else
        DeleteFileW(ini.c_str());
    return Summarise(latencies, complete);
}

void Print(const char* name, const Figures& figures, const Figures& baseline)
{
    std::printf("%-34s p50 %7.3f ms  p99 %7.3f ms  p99 ratio %5.2fx%s\n", name, figures.p50, figures.p99,
                baseline.p99 > 0 ? figures.p99 / baseline.p99 : 0.0, figures.complete ? "" : "  (cards missing)");
}

} // namespace

int main()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    std::printf("devices_bench: %d cards at once, %d bursts per layer, send to callback per card\n", kCards, kBursts);
    // The layers and the baseline take turns, so that each meets the same load of the machine.
    std::vector<Figures> bare;
    std::vector<Figures> station;
    std::vector<Figures> middleware;
    for (int round = 0; round < 5; ++round) {
        bare.push_back(BareLoopback());
        station.push_back(BaseStationLayer());
        middleware.push_back(MiddlewareLayer());
    }
    const auto median = [](const std::vector<Figures>& runs) {
        std::vector<double> p50;
        std::vector<double> p99;
        bool complete = true;
        for (const Figures& f : runs) {
            p50.push_back(f.p50);
            p99.push_back(f.p99);
            complete = complete && f.complete;
        }
        return Figures{Bench::Median(p50), Bench::Median(p99), complete};
    };
    const Figures baseline = median(bare);
    Print("bare loopback TCP (baseline)", baseline, baseline);
    Print("base station (Parlune, service)", median(station), baseline);
    Print("middleware (Velmora, receiver)", median(middleware), baseline);
    WSACleanup();
    return 0;
}
