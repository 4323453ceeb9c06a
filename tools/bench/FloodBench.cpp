// Benchmark of the classroom server while a flood holds its connections: 60 phones behind one address (a
// school hotspot's) each send four answers, quiet, then beside 1,000 connections that send nothing and
// beside 1,000 that trickle a request that never ends, each opened again as soon as the server closes it,
// from the class's own address and from another. One run; each phase's p99 is set against the quiet
// phase's. Prints the phones taken (all four answers told 200), p50 and p99 of the answers, and how often
// the flood reconnected; exits with 1 when an answer was lost.
//
// "flood_bench flood <port> <address> idle|trickle <control folder>" keeps only the flood, from `address`,
// against a server of another process (the real program's, tools/soak/floods.py), until the folder holds
// a file "stop": it prints "flood <opened> <closed>" every quarter second, so that the measurer reads
// the reconnects of its own phases.

#include "BenchClassroomServer.h"
#include "LoadClient.h"
#include "LoadShape.h"

#include "classroomserver/HttpServerThread.h"
#include "tests/support/LoopbackFlood.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Kind = TestSupport::CLoopbackFlood::Kind;

const char kReply[] = "{\"status\":\"1\"}";
const int kPhones = 60;
const int kAnswersPerPhone = 4;
const int kFlood = 1000;
// An answer holds the server's thread about this long while it is stored.
const DWORD kAnswerWorkMs = 2;
// Bounds the wait for a flood to be under way: every connection opened once, and a quarter closed by the
// server making room.
const ULONGLONG kFloodSetUpMs = 60000;
const char kClassAddress[] = "127.0.0.2";
const char kOtherAddress[] = "127.0.0.3";
const uint32_t kClassSource = (127u << 24) | 2u;
// The flood alone tells its counts this often.
const DWORD kCountEveryMs = 250;

bool BenchGet(const std::string&, QueryMap&, std::string& reply, void*)
{
    Sleep(kAnswerWorkMs);
    reply = kReply;
    return true;
}

bool BenchPost(const std::string&, PostPartList&, std::string& reply, void*)
{
    reply = kReply;
    return true;
}

std::string AnswerGet(int phone, int answer)
{
    return LoadShape::Get("/myanswer?uid=s" + std::to_string(phone) + "&xtid=x" + std::to_string(answer) +
                          "&kcid=k1&xsda=A");
}

struct PhaseResult {
    LoadSamples answers;
    int taken = 0;
    long reconnects = 0;
};

// The class's phones start within one second, each sending its answers one after the other.
PhaseResult RunClass(uint16_t port)
{
    std::vector<LoadSamples> parts(kPhones);
    const double wall = RunSpread(kPhones, 1000.0, [&](int phone) {
        for (int answer = 0; answer < kAnswersPerPhone; ++answer)
            parts[phone].Add(SendRequest(port, AnswerGet(phone, answer), kClassSource));
    });
    PhaseResult result;
    for (const LoadSamples& part : parts) {
        result.answers.Merge(part);
        result.taken += part.ok == kAnswersPerPhone ? 1 : 0;
    }
    result.answers.wallMs = wall;
    return result;
}

PhaseResult RunBesideFlood(uint16_t port, Kind kind, const char* address)
{
    TestSupport::CLoopbackFlood flood(port, kFlood, address, kind);
    const ULONGLONG start = GetTickCount64();
    while ((flood.Opened() < kFlood || flood.Closed() < kFlood / 4) && GetTickCount64() - start < kFloodSetUpMs)
        Sleep(50);
    const long closedBefore = flood.Closed();
    PhaseResult result = RunClass(port);
    result.reconnects = flood.Closed() - closedBefore;
    return result;
}

// The flood alone against 127.0.0.1:`port`, until `controlFolder` holds "stop" or the flood's own life
// is over.
int KeepFlood(uint16_t port, const char* address, Kind kind, const std::string& controlFolder)
{
    TestSupport::CLoopbackFlood flood(port, kFlood, address, kind);
    const std::string stop = controlFolder + "\\stop";
    const ULONGLONG start = GetTickCount64();
    while (GetFileAttributesA(stop.c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetTickCount64() - start < TestSupport::CLoopbackFlood::kMaxLifeMs) {
        std::printf("flood %ld %ld\n", flood.Opened(), flood.Closed());
        std::fflush(stdout);
        Sleep(kCountEveryMs);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    if (argc == 6 && std::string(argv[1]) == "flood") {
        const std::string kind = argv[4];
        if (kind != "idle" && kind != "trickle")
            return 2;
        const int rc = KeepFlood(static_cast<uint16_t>(std::atoi(argv[2])), argv[3],
                                 kind == "idle" ? Kind::Idle : Kind::Trickle, argv[5]);
        WSACleanup();
        return rc;
    }

    HttpServerThreadParam server;
    if (!StartBenchClassroomServer(server, &BenchGet, &BenchPost))
        return 2;
    const uint16_t port = static_cast<uint16_t>(server.port);

    const struct {
        const char* name;
        bool flood;
        Kind kind;
        const char* address;
    } phases[] = {
        {"quiet", false, Kind::Idle, nullptr},
        {"idle, class's address", true, Kind::Idle, kClassAddress},
        {"idle, other address", true, Kind::Idle, kOtherAddress},
        {"slowloris, class's address", true, Kind::Trickle, kClassAddress},
        {"slowloris, other address", true, Kind::Trickle, kOtherAddress},
    };
    std::printf("%d phones behind %s, %d answers each; floods of %d connections reopened at once; ms from "
                "connect to the server's close\n",
                kPhones, kClassAddress, kAnswersPerPhone, kFlood);
    std::printf("| %-27s | %9s | %9s | %8s | %8s | %9s | %10s |\n", "phase", "taken", "answers", "p50", "p99",
                "p99/quiet", "reconnects");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(29, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(10, '-').c_str(), std::string(10, '-').c_str(),
                std::string(11, '-').c_str(), std::string(12, '-').c_str());
    double quietP99 = 0;
    bool goalMet = true;
    bool lost = false;
    for (const auto& phase : phases) {
        const PhaseResult result = phase.flood ? RunBesideFlood(port, phase.kind, phase.address) : RunClass(port);
        const double p99 = result.answers.Percentile(0.99);
        if (!phase.flood)
            quietP99 = p99;
        const double ratio = quietP99 > 0 ? p99 / quietP99 : 0;
        std::printf("| %-27s | %6d/%-2d | %5d/%-3d | %8.1f | %8.1f | %8.2fx | %10ld |\n", phase.name, result.taken,
                    kPhones, result.answers.ok, result.answers.sent, result.answers.Percentile(0.5), p99, ratio,
                    result.reconnects);
        std::fflush(stdout);
        goalMet = goalMet && result.taken == kPhones && ratio <= 3.0;
        lost = lost || result.answers.ok != result.answers.sent;
        // The server closes what the flood left before the next phase.
        Sleep(2000);
    }
    StopHttpServerThread(&server, 5000);
    std::printf("goal (60 of 60 taken in every phase, p99 within 3x of the quiet phase): %s\n",
                goalMet ? "met" : "NOT met");
    WSACleanup();
    return lost ? 1 : 0;
}
