// Load benchmark of the classroom HTTP server against a bare libevent HTTP server with the same trivial
// handler, measured in the same run on loopback. A classroom of 60 phones sends its answers within one
// second, a third of them a 300 KB photo as well; then 1,000 connections arrive in bursts of 50.
// Prints requests/s and p50/p99 latencies of both servers and their ratio; exits with 1 when a request
// was lost.

#include "BareHttpServer.h"
#include "LoadClient.h"

#include "classroomserver/HttpServerThread.h"
#include "tests/support/LoopbackSocket.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kReply[] = "{\"status\":\"1\"}";
const int kPhones = 60;
const int kPhotoEvery = 3;
const size_t kPhotoBytes = 300 * 1024;
const int kBursts = 20;
const int kBurstSize = 50;
const int kBurstGapMs = 20;
const int kRounds = 4;

bool BenchGet(const std::string&, QueryMap&, std::string& reply, void*)
{
    reply = kReply;
    return true;
}

bool BenchPost(const std::string&, PostPartList&, std::string& reply, void*)
{
    reply = kReply;
    return true;
}

struct Samples {
    std::vector<double> latencies;
    int sent = 0;
    int ok = 0;
    double wallMs = 0;

    void Add(const RequestResult& result)
    {
        ++sent;
        if (result.ok) {
            ++ok;
            latencies.push_back(result.milliseconds);
        }
    }
    void Merge(const Samples& other)
    {
        latencies.insert(latencies.end(), other.latencies.begin(), other.latencies.end());
        sent += other.sent;
        ok += other.ok;
        wallMs += other.wallMs;
    }
    double Percentile(double p) const
    {
        if (latencies.empty())
            return 0;
        std::vector<double> sorted = latencies;
        std::sort(sorted.begin(), sorted.end());
        const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
        return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
    }
    double PerSecond() const { return wallMs > 0 ? ok * 1000.0 / wallMs : 0; }
};

double Now()
{
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::string AnswerGet(int phone)
{
    return "GET /myanswer?uid=s" + std::to_string(phone) +
        "&xtid=x1&kcid=k1&sksylx=1&xsda=A HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

std::string PhotoPost(int phone, const std::string& photo)
{
    const std::string boundary = "------------------------bench" + std::to_string(phone);
    const std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"";
    const std::string body = head + "uid\"\r\n\r\ns" + std::to_string(phone) + "\r\n" + head +
        "xsbjid\"\r\n\r\nc1\r\n" + head + "cmd\"\r\n\r\nproject\r\n" + head +
        "img1\"; filename=\"photo.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" + photo + "\r\n--" + boundary + "--\r\n";
    return "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: multipart/form-data; "
           "boundary=" +
        boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Every phone starts at its own moment within one second: an answer, and for every third phone a photo.
void RunClassroom(uint16_t port, const std::string& photo, Samples& answers, Samples& photos)
{
    std::vector<Samples> answerParts(kPhones), photoParts(kPhones);
    std::vector<std::thread> phones;
    const double start = Now();
    for (int phone = 0; phone < kPhones; ++phone) {
        phones.emplace_back([&, phone] {
            const double due = start + phone * 1000.0 / kPhones;
            const double wait = due - Now();
            if (wait > 0)
                Sleep(static_cast<DWORD>(wait));
            answerParts[phone].Add(SendRequest(port, AnswerGet(phone)));
            if (phone % kPhotoEvery == 0)
                photoParts[phone].Add(SendRequest(port, PhotoPost(phone, photo)));
        });
    }
    for (std::thread& t : phones)
        t.join();
    const double wall = Now() - start;
    Samples a, p;
    for (int phone = 0; phone < kPhones; ++phone) {
        a.Merge(answerParts[phone]);
        p.Merge(photoParts[phone]);
    }
    a.wallMs = p.wallMs = wall;
    answers.Merge(a);
    photos.Merge(p);
}

void RunBursts(uint16_t port, Samples& samples)
{
    Samples run;
    const double start = Now();
    for (int burst = 0; burst < kBursts; ++burst) {
        std::vector<RequestResult> results(kBurstSize);
        std::vector<std::thread> clients;
        for (int i = 0; i < kBurstSize; ++i)
            clients.emplace_back([&, i] { results[i] = SendRequest(port, AnswerGet(burst * kBurstSize + i)); });
        for (std::thread& t : clients)
            t.join();
        for (const RequestResult& result : results)
            run.Add(result);
        Sleep(kBurstGapMs);
    }
    run.wallMs = Now() - start;
    samples.Merge(run);
}

struct ServerRun {
    Samples answers, photos, bursts;
};

void Report(const char* scenario, const Samples& ours, const Samples& bare, bool& goalMet, bool& lost)
{
    const double p99Ratio = bare.Percentile(0.99) > 0 ? ours.Percentile(0.99) / bare.Percentile(0.99) : 0;
    std::printf("%-22s %-6s %6d %5d %9.1f %9.2f %9.2f\n", scenario, "bare", bare.sent, bare.sent - bare.ok,
                bare.PerSecond(), bare.Percentile(0.5), bare.Percentile(0.99));
    std::printf("%-22s %-6s %6d %5d %9.1f %9.2f %9.2f\n", scenario, "ours", ours.sent, ours.sent - ours.ok,
                ours.PerSecond(), ours.Percentile(0.5), ours.Percentile(0.99));
    std::printf("%-22s %-6s %6s %5s %8.2fx %8.2fx %8.2fx\n", scenario, "ratio", "", "",
                bare.PerSecond() > 0 ? ours.PerSecond() / bare.PerSecond() : 0,
                bare.Percentile(0.5) > 0 ? ours.Percentile(0.5) / bare.Percentile(0.5) : 0, p99Ratio);
    goalMet = goalMet && p99Ratio <= 2.0;
    lost = lost || ours.ok != ours.sent || bare.ok != bare.sent;
}

} // namespace

int main()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);

    HttpServerThreadParam ours;
    ours.onGet = &BenchGet;
    ours.onPost = &BenchPost;
    ours.port = TestSupport::FreeLoopbackPort();
    if (!StartHttpServerThread(ours)) {
        std::printf("the classroom server thread did not start\n");
        return 2;
    }
    for (int i = 0; i < 2000 && !CHttpServer::Instance().IsListening(); ++i)
        Sleep(5);
    if (!CHttpServer::Instance().IsListening()) {
        std::printf("the classroom server did not start: %s\n", CHttpServer::Instance().LastError().c_str());
        return 2;
    }
    BareHttpServer bare(TestSupport::FreeLoopbackPort(), kReply);
    if (!bare.Start()) {
        std::printf("the bare libevent server did not start\n");
        StopHttpServerThread(&ours, 2000);
        return 2;
    }

    std::string photo(kPhotoBytes, '\0');
    std::mt19937 random(7u);
    for (char& c : photo)
        c = static_cast<char>(random() & 0xFF);

    // Alternating which server goes first spreads warm-up and background noise over both.
    ServerRun oursRun, bareRun;
    const uint16_t oursPort = static_cast<uint16_t>(ours.port);
    for (int round = 0; round < kRounds; ++round) {
        const bool oursFirst = round % 2 == 1;
        for (int turn = 0; turn < 2; ++turn) {
            const bool isOurs = (turn == 0) == oursFirst;
            ServerRun& run = isOurs ? oursRun : bareRun;
            RunClassroom(isOurs ? oursPort : bare.Port(), photo, run.answers, run.photos);
        }
        for (int turn = 0; turn < 2; ++turn) {
            const bool isOurs = (turn == 0) == oursFirst;
            ServerRun& run = isOurs ? oursRun : bareRun;
            RunBursts(isOurs ? oursPort : bare.Port(), run.bursts);
        }
    }

    bare.Stop();
    StopHttpServerThread(&ours, 2000);

    std::printf("%d rounds; latency from connect to the server's close, in ms\n", kRounds);
    std::printf("%-22s %-6s %6s %5s %9s %9s %9s\n", "scenario", "server", "sent", "lost", "req/s", "p50", "p99");
    bool goalMet = true;
    bool lost = false;
    Report("classroom answers", oursRun.answers, bareRun.answers, goalMet, lost);
    Report("classroom photos", oursRun.photos, bareRun.photos, goalMet, lost);
    Report("bursts of 50", oursRun.bursts, bareRun.bursts, goalMet, lost);
    std::printf("goal (p99 within 2x of bare, no request lost): %s\n", goalMet && !lost ? "met" : "NOT met");
    WSACleanup();
    return lost ? 1 : 0;
}
