// The web service client against the stand-in web service (tools/service): one run of 60 students'
// answers uploaded as one set, and 60 phone answers polled, each per answer, against a bare HTTP round
// trip to the same service measured in the same run.
//
//   tools/service/service.sh start /tmp/olvix-service     (prints the port)
//   webclient_bench.exe http://127.0.0.1:<port>

#include "datastore/DataRoot.h"
#include "datastore/DbManager.h"
#include "foundation/FormEncoding.h"
#include "foundation/HttpTransfer.h"
#include "foundation/StringUtils.h"
#include "webclient/AnswerPolls.h"
#include "webclient/WebApiClient.h"

#include "tools/bench/BenchTiming.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

const int kStudents = 60;
const int kRounds = 10;
const char kLesson[] = "7001202403150";
const char kExercise[] = "x70012024031501";

bool Control(const std::string& base, const std::string& command, const Utils::FormFields& fields = {})
{
    std::string response;
    return Utils::HttpGet(std::string(), Utils::AppendQuery(base + "/_control/" + command, fields), response) == 0 &&
        response.find("\"ret\": 0") != std::string::npos;
}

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

struct PollCount {
    std::atomic<int> answers{0};
};

void OnAnswer(Query4GAnswerParam* block, void* owner)
{
    auto* count = static_cast<PollCount*>(owner);
    if (++count->answers >= kStudents)
        block->stop = 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: webclient_bench <stand-in service address, e.g. http://127.0.0.1:8600>\n");
        return 2;
    }
    const std::string base = argv[1];
    if (!Control(base, "reset")) {
        std::fprintf(stderr, "the stand-in service does not answer at %s\n", base.c_str());
        return 1;
    }

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"olvix_webclient_bench_" + std::to_wstring(GetCurrentProcessId());
    EnsureFolder(folder);
    int result = 1;
    {
        CDbManager store(folder + L"\\Olvix.db");
        const std::wstring runMode = folder + L"\\runmode.ini";
        std::ofstream(Utils::WideToAnsi(runMode)) << "[run]\ndomain=" << base << "\n";
        UserInfo user;
        WebApiClient client(&user, &store);
        client.SetRunModeFile(runMode);
        LoginThreadParam signIn;
        signIn.account = "wangfang";
        signIn.password = "春风化雨&育人=2024+";
        if (!store.IsOpened() || !client.RunSignIn(signIn) || !client.QueryClassRes("0", kLesson)) {
            std::fprintf(stderr, "setting up failed: %s %s\n", signIn.error.c_str(), client.GetLastErrorText().c_str());
        } else {
            // Baseline: the bare round trip of one request to the same service.
            std::string response;
            Bench::Stopwatch bare;
            for (int i = 0; i < kStudents * kRounds / 10; ++i)
                Utils::HttpGet(std::string(), base + "/_control/ping", response);
            const double roundTripMs = bare.ElapsedMs() / (kStudents * kRounds / 10);

            AnswerUploadParam upload;
            upload.client = &client;
            upload.answers = AnswerRun();
            bool uploaded = true;
            Bench::Stopwatch uploading;
            for (int round = 0; round < kRounds; ++round)
                uploaded = client.UploadAnswers(upload) && uploaded;
            const double uploadMs = uploading.ElapsedMs() / (kRounds * kStudents);

            double pollMs = 0;
            int polled = 0;
            for (int round = 0; round < kRounds; ++round) {
                Control(base, "reset");
                store.DeleteAnswersByIds(kExercise, "7001", kLesson, "2");
                for (int n = 1; n <= kStudents; ++n) {
                    Control(base, "inject",
                            {{"kind", "answer4g"},
                             {"classid", "7001"},
                             {"xtid", kExercise},
                             {"kcid", kLesson},
                             {"ytlx", "2"},
                             {"uid", StudentId(n)},
                             {"sxda", std::string(kExercise) + "o1," + kExercise + "o2"},
                             {"realname", "学生"},
                             {"create_time", std::to_string(1710469900 + n)}});
                }
                PollCount count;
                Query4GAnswerParam block;
                block.client = &client;
                block.owner = &count;
                block.callback = &OnAnswer;
                block.classid = "7001";
                block.xtid = kExercise;
                block.kcid = kLesson;
                block.ytlx = "2";
                block.questionType = "duoxt";
                block.interval = 0;
                Bench::Stopwatch polling;
                client.Run4GAnswerPoll(block);
                pollMs += polling.ElapsedMs();
                polled += count.answers.load();
            }
            pollMs /= kRounds * kStudents;

            std::printf("bare round trip to the stand-in:  %8.3f ms per request\n", roundTripMs);
            std::printf("answer upload (60 per set):       %8.3f ms per answer  (%.3f round trips)\n", uploadMs,
                        uploadMs / roundTripMs);
            std::printf("phone answer poll (60 per poll):  %8.3f ms per answer  (%.3f round trips)\n", pollMs,
                        pollMs / roundTripMs);
            if (!uploaded || polled != kRounds * kStudents)
                std::fprintf(stderr, "not all answers went through: uploads %s, %d of %d polled\n",
                             uploaded ? "ok" : "failed", polled, kRounds * kStudents);
            else
                result = 0;
        }
    }
    DeleteFolderTree(folder);
    return result;
}
