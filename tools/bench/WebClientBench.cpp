// The web service client's answer upload against the stand-in web service (tools/service): one set of
// 60 students' answers sent by WebApiClient::UploadAnswers, against the bare POST of the same body
// with the same headers to the same route, through the foundation's plain transfer (Utils::HttpPost,
// which adds nothing to libcurl's easy interface), measured in the same run, per request.
//
//   tools/service/service.sh start /tmp/olvix-service     (prints the port)
//   webclient_bench.exe http://127.0.0.1:<port>

#include "foundation/FormEncoding.h"
#include "foundation/HttpTransfer.h"
#include "webclient/WebApiClient.h"

#include "tools/bench/BenchServiceSession.h"
#include "tools/bench/BenchTiming.h"

#include <json/reader.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kStudents = 60;
const int kRuns = 200;
const char kLesson[] = "7001202403150";
const char kExercise[] = "x70012024031501";

std::string StudentId(int n)
{
    char text[16];
    std::snprintf(text, sizeof(text), "7001%03d", n);
    return text;
}

std::shared_ptr<AnswerList> AnswerRun()
{
    auto answers = std::make_shared<AnswerList>();
    for (int n = 1; n <= kStudents; ++n) {
        auto answer = std::make_shared<AnswerInfo>();
        answer->uid = StudentId(n);
        answer->xtid = kExercise;
        answer->bjid = "7001";
        answer->kcid = kLesson;
        answer->sksylx = "2";
        answer->jieid = "330";
        answer->sxda = n % 3 == 0 ? "AB" : "ABD";
        answer->start_time = "1710469800";
        answer->date = std::to_string(1710469800 + n);
        answers->push_back(answer);
    }
    return answers;
}

// The body of the last answer set the stand-in received, as it came.
std::string LastAnswerBody(const std::string& base)
{
    std::string response;
    const std::string url = Utils::AppendQuery(base + "/_control/requests", {{"route", "/Class/answer"}});
    if (Utils::HttpGet(std::string(), url, response) != 0)
        return std::string();
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value reply;
    std::string errors;
    if (!reader->parse(response.data(), response.data() + response.size(), &reply, &errors))
        return std::string();
    const Json::Value& requests = reply["data"];
    return requests.empty() ? std::string() : requests[requests.size() - 1]["body"].asString();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: webclient_bench <stand-in service address, e.g. http://127.0.0.1:8600>\n");
        return 2;
    }
    const std::string base = argv[1];
    if (!Bench::Control(base, "reset")) {
        std::fprintf(stderr, "the stand-in service does not answer at %s\n", base.c_str());
        return 1;
    }

    Bench::ServiceSession session(base, L"olvix_webclient_bench_", kLesson);
    if (!session.Ready()) {
        std::fprintf(stderr, "setting up failed: %s\n", session.Error().c_str());
        return 1;
    }
    WebApiClient& client = session.Client();
    AnswerUploadParam upload;
    upload.client = &client;
    upload.answers = AnswerRun();
    bool uploaded = client.UploadAnswers(upload);
    const std::string body = LastAnswerBody(base);
    const Utils::HeaderMap headers = client.GetHeaders();
    const std::string url = client.GetApiBase() + "/Class/answer";
    bool bareSent = !body.empty();
    // The two alternate, so that a drift of the machine or the service falls on both alike.
    std::vector<double> clientMs, bareMs;
    for (int run = 0; run < kRuns; ++run) {
        Bench::Stopwatch sending;
        uploaded = client.UploadAnswers(upload) && uploaded;
        clientMs.push_back(sending.ElapsedMs());
        std::string response;
        sending.Restart();
        bareSent = Utils::HttpPost(std::string(), url, body, response, &headers) == 0 &&
            response.find("\"ret\": 0") != std::string::npos && bareSent;
        bareMs.push_back(sending.ElapsedMs());
    }
    const double clientMedian = Bench::Median(clientMs);
    const double bareMedian = Bench::Median(bareMs);
    std::printf("answer set of %d, median of %d requests each:\n", kStudents, kRuns);
    std::printf("  bare POST of the same body:   %8.3f ms per request\n", bareMedian);
    std::printf("  WebApiClient::UploadAnswers:  %8.3f ms per request  (%.3f x the bare POST)\n", clientMedian,
                clientMedian / bareMedian);
    if (uploaded && bareSent)
        return 0;
    std::fprintf(stderr, "not every request went through: client %s, bare %s\n", uploaded ? "ok" : "failed",
                 bareSent ? "ok" : "failed");
    return 1;
}
