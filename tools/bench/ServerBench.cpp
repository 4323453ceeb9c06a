// Load benchmark of the classroom HTTP server against a bare libevent HTTP server with the same trivial
// handler, measured in the same run on loopback. A classroom of 60 phones sends its answers within one
// second, a third of them a 300 KB photo as well; then 1,000 connections arrive in bursts of 50.
// Prints requests/s and p50/p99 latencies of both servers and their ratio; exits with 1 when a request
// was lost.

#include "BareHttpServer.h"
#include "BenchClassroomServer.h"
#include "LoadClient.h"
#include "LoadShape.h"

#include "classroomserver/HttpServerThread.h"
#include "tests/support/LoopbackSocket.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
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

std::string AnswerGet(int phone)
{
    return LoadShape::Get("/myanswer?uid=s" + std::to_string(phone) + "&xtid=x1&kcid=k1&sksylx=1&xsda=A");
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
void RunClassroom(uint16_t port, const std::string& photo, LoadSamples& answers, LoadSamples& photos)
{
    std::vector<LoadSamples> answerParts(kPhones), photoParts(kPhones);
    const double wall = RunSpread(kPhones, 1000.0, [&](int phone) {
        answerParts[phone].Add(SendRequest(port, AnswerGet(phone)));
        if (phone % kPhotoEvery == 0)
            photoParts[phone].Add(SendRequest(port, PhotoPost(phone, photo)));
    });
    LoadSamples a, p;
    for (int phone = 0; phone < kPhones; ++phone) {
        a.Merge(answerParts[phone]);
        p.Merge(photoParts[phone]);
    }
    a.wallMs = p.wallMs = wall;
    answers.Merge(a);
    photos.Merge(p);
}

struct ServerRun {
    LoadSamples answers, photos, bursts;
};

} // namespace

int main()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);

    HttpServerThreadParam ours;
    if (!StartBenchClassroomServer(ours, &BenchGet, &BenchPost))
        return 2;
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
            RunBursts(isOurs ? oursPort : bare.Port(), kBursts, kBurstSize, kBurstGapMs, AnswerGet, run.bursts);
        }
    }

    bare.Stop();
    StopHttpServerThread(&ours, 2000);

    std::printf("%d rounds; latency from connect to the server's close, in ms\n", kRounds);
    ReportHeader();
    bool goalMet = true;
    bool lost = false;
    ReportAgainstBare("classroom answers", oursRun.answers, bareRun.answers, goalMet, lost);
    ReportAgainstBare("classroom photos", oursRun.photos, bareRun.photos, goalMet, lost);
    ReportAgainstBare("bursts of 50", oursRun.bursts, bareRun.bursts, goalMet, lost);
    std::printf("goal (p99 within 2x of bare, no request lost): %s\n", goalMet && !lost ? "met" : "NOT met");
    WSACleanup();
    return lost ? 1 : 0;
}
