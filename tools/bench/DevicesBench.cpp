// 60 cards at once through each device layer: the base-station service (Parlune.dll through the
// program's service thread) and the answer-device middleware (Velmora.dll through the program's
// receiver), from the simulator's send to each card's callback, against the same bytes read from a bare
// loopback TCP connection by a plain reader thread, in the same run. Prints p50 and p99 per card and where
// a burst's time goes: the simulator's send call, the wait to the first card, the rest of the burst.

#include "BenchTiming.h"

#include "../../tests/devices/FakeDeviceService.h"
#include "../../tests/devices/FakeStation.h"

#include "classroomserver/devices/CardService.h"
#include "classroomserver/devices/QXUSBReceiver.h"
#include "foundation/AppInfo.h"
#include "platform/devicelink/DeviceFrame.h"
#include "platform/devicelink/LoopbackLink.h"

#include <process.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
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
    std::vector<Clock::time_point> Times()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_times;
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

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A run's figures: per card from the send's start to its callback, and where a burst's time goes: the
// simulator's send call, the wait from the send's start to the first card's callback (the reader's
// wake-up and its first frame), and from the first callback to the last (the rest of the burst's frames
// taken apart and handed over).
struct Figures {
    double p50 = 0;
    double p99 = 0;
    double sendP99 = 0;
    double firstP99 = 0;
    double spreadP99 = 0;
    bool complete = true;
};

// Sends `burst` (kCards frames) through `send` kWarmUpBursts + kBursts times, each once the cards of the
// one before arrived, and times the measured ones.
Figures TimeBursts(const std::function<bool(const std::string&)>& send, const std::string& burst)
{
    std::vector<double> cards, sends, firsts, spreads;
    bool complete = true;
    for (int run = -kWarmUpBursts; run < kBursts && complete; ++run) {
        g_arrivals.Reset();
        const Clock::time_point sent = Clock::now();
        send(burst);
        const Clock::time_point returned = Clock::now();
        complete = g_arrivals.WaitFor(kCards);
        const std::vector<Clock::time_point> times = g_arrivals.Times();
        if (run < 0 || times.empty())
            continue;
        for (const Clock::time_point& t : times)
            cards.push_back(Ms(sent, t));
        sends.push_back(Ms(sent, returned));
        firsts.push_back(Ms(sent, times.front()));
        spreads.push_back(Ms(times.front(), times.back()));
    }
    Figures figures;
    figures.p50 = Percentile(cards, 0.50);
    figures.p99 = Percentile(cards, 0.99);
    figures.sendP99 = Percentile(sends, 0.99);
    figures.firstP99 = Percentile(firsts, 0.99);
    figures.spreadP99 = Percentile(spreads, 0.99);
    figures.complete = complete;
    return figures;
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

// Where each frame of a burst ends.
std::vector<size_t> FrameEnds(const std::string& burst)
{
    std::vector<size_t> ends;
    size_t at = 0;
    while (at + DeviceLink::kHeaderLength <= burst.size()) {
        const size_t length = static_cast<unsigned char>(burst[at + 3]) |
            (static_cast<size_t>(static_cast<unsigned char>(burst[at + 4])) << 8);
        at += length + DeviceLink::kFrameOverhead;
        ends.push_back(at);
    }
    return ends;
}

// How the baseline's reader waits for its bytes: in a blocking recv, or as the device links wait (a
// non-blocking socket, select for up to one slice, then recv).
enum class Wait { kBlockingRecv, kSelectThenRecv };

// The baseline: `burst` read from a plain loopback connection, each frame timed as its last byte arrives.
Figures BareLoopback(const std::string& burst, Wait wait)
{
    DeviceTest::CFakeStation station;
    const std::vector<size_t> ends = FrameEnds(burst);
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
    u_long nonBlocking = wait == Wait::kSelectThenRecv ? 1 : 0;
    ioctlsocket(client, FIONBIO, &nonBlocking);

    // One reader for the whole run, waiting for its bytes as the layers' threads wait for theirs.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        size_t received = 0;
        size_t counted = 0;
        char chunk[8192];
        while (!stop) {
            if (wait == Wait::kSelectThenRecv) {
                fd_set readable;
                FD_ZERO(&readable);
                FD_SET(client, &readable);
                timeval slice{0, DeviceLink::kSliceMs * 1000};
                const int ready = select(0, &readable, nullptr, nullptr, &slice);
                if (ready < 0)
                    return;
                if (ready == 0)
                    continue;
            }
            const int n = recv(client, chunk, sizeof(chunk), 0);
            if (n <= 0)
                return;
            received += static_cast<size_t>(n);
            for (; received >= ends[counted % ends.size()] + (counted / ends.size()) * burst.size(); ++counted)
                g_arrivals.Add();
        }
    });
    const Figures figures = TimeBursts([&](const std::string& bytes) { return station.Send(bytes); }, burst);
    stop = true;
    shutdown(client, SD_BOTH);
    reader.join();
    closesocket(client);
    return figures;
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
    Figures figures;
    figures.complete = station.Accept(kArriveMs);
    if (figures.complete)
        figures = TimeBursts([&](const std::string& bytes) { return station.Send(bytes); }, PressBurst());
    CloseTCPService();
    WaitForSingleObject(thread, kArriveMs);
    CloseHandle(thread);
    return figures;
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

    Figures figures;
    {
        QXUSBReceiver receiver(&OnAnswer);
        figures.complete = receiver.Init() && receiver.OpenAndStart();
        const auto end = Clock::now() + std::chrono::milliseconds(kArriveMs);
        while (figures.complete && service.OpenedConnections() == 0 && Clock::now() < end)
            Sleep(1);
        if (figures.complete) {
            figures =
                TimeBursts([&](const std::string& bytes) { return service.SendToOpened(bytes) == 1; }, AnswerBurst());
        }
    }
    if (hadIni)
        std::ofstream(ini.c_str(), std::ios::binary) << previous;
    else
        DeleteFileW(ini.c_str());
    return figures;
}

// The medians over the rounds of each figure.
Figures Median(const std::vector<Figures>& runs)
{
    std::vector<double> p50, p99, send, first, spread;
    Figures median;
    for (const Figures& f : runs) {
        p50.push_back(f.p50);
        p99.push_back(f.p99);
        send.push_back(f.sendP99);
        first.push_back(f.firstP99);
        spread.push_back(f.spreadP99);
        median.complete = median.complete && f.complete;
    }
    median.p50 = Bench::Median(p50);
    median.p99 = Bench::Median(p99);
    median.sendP99 = Bench::Median(send);
    median.firstP99 = Bench::Median(first);
    median.spreadP99 = Bench::Median(spread);
    return median;
}

void Print(const char* name, const Figures& figures, const Figures& baseline)
{
    std::printf("%-44s p50 %7.3f  p99 %7.3f  ratio %5.2fx   send %6.3f  first %7.3f  rest %6.3f%s\n", name, figures.p50,
                figures.p99, baseline.p99 > 0 ? figures.p99 / baseline.p99 : 0.0, figures.sendP99, figures.firstP99,
                figures.spreadP99, figures.complete ? "" : "  (cards missing)");
}

} // namespace

int main()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    std::printf("devices_bench: %d cards at once, %d bursts per layer, send to callback per card, ms;\n"
                "p99 ratio against the bare reader of the same bytes; where a burst goes (p99): the\n"
                "simulator's send call, send to first card, first card to last\n",
                kCards, kBursts);
    const std::string press = PressBurst();
    const std::string answers = AnswerBurst();
    // The layers and the baselines take turns, so that each meets the same load of the machine.
    std::vector<Figures> barePress, bareAnswers, selectAnswers, station, middleware;
    for (int round = 0; round < 5; ++round) {
        barePress.push_back(BareLoopback(press, Wait::kBlockingRecv));
        station.push_back(BaseStationLayer());
        bareAnswers.push_back(BareLoopback(answers, Wait::kBlockingRecv));
        selectAnswers.push_back(BareLoopback(answers, Wait::kSelectThenRecv));
        middleware.push_back(MiddlewareLayer());
    }
    const Figures pressBaseline = Median(barePress);
    const Figures answerBaseline = Median(bareAnswers);
    Print("bare loopback TCP, press frames (baseline)", pressBaseline, pressBaseline);
    Print("base station (Parlune, service)", Median(station), pressBaseline);
    Print("bare loopback TCP, answer frames (baseline)", answerBaseline, answerBaseline);
    Print("bare, select then recv, answer frames", Median(selectAnswers), answerBaseline);
    Print("middleware (Velmora, receiver)", Median(middleware), answerBaseline);
    WSACleanup();
    return 0;
}
