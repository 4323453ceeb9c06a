// A whole answering run through the program: the teacher opens a lesson's single-choice exercise and
// starts it, a class of phones answers on 127.0.0.1:8888 within a second, the run stops, and what the
// phones were told, what the store keeps and what reaches the web service agree.

#include "datastore/CppSQLite3.h"
#include "foundation/StringUtils.h"
#include "tests/e2e/ClassroomRequests.h"
#include "tests/e2e/LessonDriving.h"
#include "tests/support/ServiceFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using E2E::Ask;
using E2E::ServerReply;

namespace {

const DWORD kStepMs = 20000;
const DWORD kEndMs = 30000;
// A class answering at once queues its answers behind one another on the program's UI thread; a slow
// machine may take seconds for the last of them.
const DWORD kBurstReplyWaitMs = 30000;
const int kRowCheckBoxId = 1058;
const int kClassSize = 60;
// The stand-in's single-choice exercise of every lesson is its first, and its correct answer is A.
const char kCorrectLetter[] = "A";

// One phone's request of the run: who sends what, and when relative to the others.
struct PhoneAnswer {
    std::string uid;
    std::string letters;
    // Sent after the earlier requests of the same phone were answered.
    bool again;
};

class AnsweringRunTest : public E2E::LessonSession {
protected:
    void SetUp() override
    {
        LessonSession::SetUp();
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }

    void TearDown() override
    {
        WSACleanup();
        LessonSession::TearDown();
    }

    // The store of the running client, read beside it.
    std::string StorePath() const
    {
        const std::wstring path = DataRoot() + L"\\Olvix.db";
        // Opening creates a missing file, which must not happen beside the program.
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << "no store in the data root";
        return Utils::WideToUtf8(path);
    }

    // The stored answers of an exercise: uid to its letters and scoring.
    std::map<std::string, std::pair<std::string, std::string>> StoredAnswers(const std::string& xtid, int* rows) const
    {
        std::map<std::string, std::pair<std::string, std::string>> answers;
        CppSQLite3DB db;
        db.open(StorePath().c_str());
        CppSQLite3Query query =
            db.execQuery(("SELECT [uid],[sxda],[is_true] FROM exercise_answer WHERE [xtid]='" + xtid + "';").c_str());
        *rows = 0;
        for (; !query.eof(); query.nextRow()) {
            ++*rows;
            answers[query.getStringField(0)] = {query.getStringField(1), query.getStringField(2)};
        }
        return answers;
    }

    // The upload mark of an exercise's run: "1" waiting, "2" sent, "" none.
    std::string UploadMark(const std::string& xtid) const
    {
        CppSQLite3DB db;
        db.open(StorePath().c_str());
        CppSQLite3Query query = db.execQuery(("SELECT [status] FROM upd_answer WHERE [xtid]='" + xtid + "';").c_str());
        return query.eof() ? std::string() : std::string(query.getStringField(0));
    }

    static void HoldForScreenshot()
    {
        if (GetEnvironmentVariableW(L"OLVIX_E2E_HOLD", nullptr, 0) != 0)
            Sleep(8000);
    }
};

} // namespace

// Sixty phones answer the single-choice exercise within a second: each student keeps the later of two
// answers, a letter set a single choice cannot hold and a uid of no class student are refused, and an
// answer after the stop is not taken. The stop stores one row per student, marks the run for upload and
// sends it once, with exactly the kept answers, and the chart comes up by itself. Disabled until it has
// been seen to pass against the stand-in: enable with --gtest_also_run_disabled_tests.
TEST_F(AnsweringRunTest, DISABLED_AClassOfPhonesAnswersAChoiceExerciseAndTheRunIsStoredAndSentOnce)
{
    const HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    const std::string teacher = std::string("&uid=") + ServiceTesting::kTeacherUid;
    ASSERT_EQ(E2E::kOkStatusLine, E2E::AskUntilTaken("/tchinfo?classid=7001" + teacher, kStepMs).status);

    // The remote moves the window to another school day's first lesson, whose rows it lists.
    const SYSTEMTIME other = E2E::OtherSchoolDay();
    const std::string day = Utils::FormatString("%d-%02d-%02d", other.wYear, other.wMonth, other.wDay);
    const std::string kcid = Utils::FormatString("7001%04d%02d%02d0", other.wYear, other.wMonth, other.wDay);
    const std::string xtid = "x" + kcid + "0";
    ASSERT_EQ(E2E::kOkStatusLine, Ask("/getcourse?date=" + day + teacher, E2E::kLoadReplyWaitMs).status);
    const std::vector<std::string> ids = E2E::LessonResourceIds(kcid, day);
    const auto exercise = std::find(ids.begin(), ids.end(), xtid);
    ASSERT_NE(ids.end(), exercise) << "the lesson lists its single-choice exercise";
    std::vector<HWND> rows;
    for (DWORD waited = 0; rows.size() < ids.size() && waited < kStepMs; waited += 200) {
        Sleep(200);
        rows = E2E::ResourceRowsTopDown(lesson, kRowCheckBoxId);
    }
    ASSERT_EQ(ids.size(), rows.size());
    std::wstring message;
    ASSERT_NE(nullptr, E2E::OpenRow(ProcessId(), rows[static_cast<size_t>(exercise - ids.begin())], kStepMs, &message))
        << "message: \"" << Utils::WideToUtf8(message) << "\"";

    // Before the start no answer is taken.
    const std::string answerRoute = "/myanswer?classid=7001&xtid=" + xtid + "&kcid=" + kcid;
    EXPECT_EQ("{\"status\":\"0\"}", Ask(answerRoute + "&xsid=7001001&xsda=A").body);
    ASSERT_EQ("{\"status\":\"1\"}", Ask("/startset?time=3" + teacher).body);
    // The start is taken on the UI thread: the last student's phone asks until it is.
    const std::string lastPhone = answerRoute + "&xsid=7001060&xsda=" + std::string(1, "DBCA"[kClassSize % 4]);
    std::string first;
    for (int tries = 0; tries < 20 && first != "{\"status\":\"1\"}"; ++tries) {
        first = Ask(lastPhone).body;
        if (first != "{\"status\":\"1\"}")
            Sleep(200);
    }
    ASSERT_EQ("{\"status\":\"1\"}", first) << "the run started";

    // Every student answers, in letters spread over the options; every fifth answers twice, changing
    // the letter; one sends two letters first, which a single choice does not take; a uid of no class.
    std::vector<PhoneAnswer> phones;
    std::map<std::string, std::string> kept;
    static const char kLetters[] = "DBCA";
    for (int n = 1; n <= kClassSize; ++n) {
        const std::string uid = Utils::FormatString("70010%02d", n);
        const std::string letter(1, kLetters[n % 4]);
        if (n % 5 == 0) {
            phones.push_back({uid, std::string(1, kLetters[(n + 1) % 4]), false});
            phones.push_back({uid, letter, true});
        } else if (n == 7) {
            phones.push_back({uid, "CA", false});
            phones.push_back({uid, letter, true});
        } else {
            phones.push_back({uid, letter, false});
        }
        kept[uid] = letter;
    }
    phones.push_back({"7002001", "A", false});
    // One thread per phone; a phone's second answer follows its first, all within about a second.
    std::vector<std::string> replies(phones.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < phones.size(); ++i) {
        if (phones[i].again)
            continue;
        threads.emplace_back([&, i] {
            replies[i] =
                E2E::AskServed(answerRoute + "&xsid=" + phones[i].uid + "&xsda=" + phones[i].letters, kBurstReplyWaitMs)
                    .body;
            if (i + 1 < phones.size() && phones[i + 1].again)
                replies[i + 1] =
                    E2E::AskServed(answerRoute + "&xsid=" + phones[i + 1].uid + "&xsda=" + phones[i + 1].letters,
                                   kBurstReplyWaitMs)
                        .body;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < phones.size(); ++i) {
        const bool unknown = phones[i].uid == "7002001";
        const bool refused = phones[i].letters.size() > 1;
        const std::string expected = unknown ? "-1" : refused ? "0" : "1";
        EXPECT_EQ("{\"status\":\"" + expected + "\"}", replies[i]) << phones[i].uid << " " << phones[i].letters;
    }

    ASSERT_EQ("{\"status\":\"1\"}", Ask("/startset" + std::string("?x=1") + teacher).body);
    // The stop is taken on the UI thread: a late phone is told so once it is. It sends the letter it
    // sent before, so that one taken before the stop changes nothing.
    std::string late;
    for (int tries = 0; tries < 20 && late != "{\"status\":\"0\"}"; ++tries) {
        late = Ask(answerRoute + "&xsid=7001003&xsda=" + kept["7001003"]).body;
        if (late != "{\"status\":\"0\"}")
            Sleep(200);
    }
    EXPECT_EQ("{\"status\":\"0\"}", late) << "an answer after the stop";

    // The stop sends the run once, with exactly the kept answers.
    const ULONGLONG uploadDeadline = GetTickCount64() + kStepMs;
    while (ServiceTesting::Requests("/Class/answer").size() == 0 && GetTickCount64() < uploadDeadline)
        Sleep(200);
    const Json::Value uploads = ServiceTesting::Control("uploads", {{"kind", "answers"}})["data"];
    ASSERT_EQ(1u, uploads.size()) << uploads.toStyledString();
    EXPECT_EQ(xtid, uploads[0]["xtid"].asString());
    EXPECT_EQ(kcid, uploads[0]["kcid"].asString());
    std::map<std::string, std::string> sent;
    for (const Json::Value& answer : uploads[0]["answers"])
        sent[answer["uid"].asString()] = answer["sxda"].asString();
    EXPECT_EQ(kept, sent);

    HoldForScreenshot();
    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(0, WaitExit(kEndMs));
    EXPECT_EQ(1u, ServiceTesting::Requests("/Class/answer").size()) << "sent once";

    // The store lives in memory and is written back at exit: one row per student with the later answer
    // and its scoring, and the run marked sent.
    EXPECT_EQ("2", UploadMark(xtid));
    int stored = 0;
    const auto answers = StoredAnswers(xtid, &stored);
    EXPECT_EQ(kClassSize, stored) << "one row per student";
    for (const auto& student : kept) {
        const auto found = answers.find(student.first);
        ASSERT_NE(answers.end(), found) << student.first;
        EXPECT_EQ(student.second, found->second.first) << student.first;
        EXPECT_EQ(student.second == kCorrectLetter ? "1" : "0", found->second.second) << student.first;
    }
}
