// A whole answering run through the program: the teacher opens a lesson's single-choice exercise and
// starts it, a class of phones answers on 127.0.0.1:8888 within a second, the run stops, and what the
// phones were told, what the store keeps and what reaches the web service agree.

#include "datastore/CppSQLite3.h"
#include "datastore/DbManager.h"
#include "foundation/StringUtils.h"
#include "tests/e2e/ClassPhones.h"
#include "tests/e2e/ClassroomRequests.h"
#include "tests/e2e/LessonDriving.h"
#include "tests/support/ServiceFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/windriver/WinDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using E2E::Ask;
using E2E::ServerReply;

namespace {

using E2E::kEndMs;
using E2E::kStepMs;

// A class answering at once queues its answers behind one another on the program's UI thread; a slow
// machine may take seconds for the last of them.
const DWORD kBurstReplyWaitMs = 30000;
const int kLoginButtonId = 150;
const int kClassSize = 60;
// The stand-in's single-choice exercise of every lesson is its first ("x<kcid>0"), and its correct answer
// is A.
const int kSingleChoice = 0;
const char kCorrectLetter[] = "A";
// Its multiple choice is the next ("x<kcid>1"), whose correct answer is A, B and D.
const int kMultipleChoice = 1;
// The class's students come this late from the service: a run started soon after the class is chosen
// starts while they are on their way. Within the client's limit for a reply (6 s).
const char kSlowStudentsSeconds[] = "4";
const char kTaken[] = "{\"status\":\"1\"}";
const char kNotTaken[] = "{\"status\":\"0\"}";
// A kill after the stop comes within this long of the remote's reply: while the run's upload is on its way.
const DWORD kMostKillAfterStopMs = 50;

// A kill during a run, drawn from a seed: once so many of the class's answers were told they were taken
// (from `leastTaken` to `mostTaken`) and up to `mostDelayMs` later, the phones sending within `spreadMs`
// of the run's start, each at a time of its own.
struct KillDuringTheRun {
    const char* what;
    DWORD spreadMs;
    int leastTaken;
    int mostTaken;
    DWORD mostDelayMs;
};

const KillDuringTheRun kKillsDuringTheRun[] = {
    {"the whole class at once, killed as the last phone is told", 0, kClassSize, kClassSize, 0},
    {"the class within 3 s, killed as the first phone is told", 3000, 1, 1, 0},
    {"the class within 3 s, killed at a drawn instant", 3000, 1, kClassSize - 1, 50},
};

void PrintTo(const KillDuringTheRun& kill, std::ostream* out)
{
    *out << kill.what;
}

// The seed of a drawn kill; OLVIX_E2E_KILL_SEED set to the one a failure printed draws the same again.
unsigned KillSeed()
{
    wchar_t text[16] = {};
    if (GetEnvironmentVariableW(L"OLVIX_E2E_KILL_SEED", text, 16) != 0)
        return static_cast<unsigned>(wcstoul(text, nullptr, 10));
    return static_cast<unsigned>(GetTickCount64()) ^ (GetCurrentProcessId() << 16);
}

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
        return StoredAnswersIn(StorePath(), xtid, rows);
    }

    static std::map<std::string, std::pair<std::string, std::string>>
    StoredAnswersIn(const std::string& store, const std::string& xtid, int* rows)
    {
        std::map<std::string, std::pair<std::string, std::string>> answers;
        CppSQLite3DB db;
        db.open(store.c_str());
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
    std::string UploadMark(const std::string& xtid) const { return UploadMarkIn(StorePath(), xtid); }

    static std::string UploadMarkIn(const std::string& store, const std::string& xtid)
    {
        CppSQLite3DB db;
        db.open(store.c_str());
        CppSQLite3Query query = db.execQuery(("SELECT [status] FROM upd_answer WHERE [xtid]='" + xtid + "';").c_str());
        return query.eof() ? std::string() : std::string(query.getStringField(0));
    }

    int FileCount(const std::string& sql) const
    {
        CppSQLite3DB db;
        db.open(StorePath().c_str());
        return db.execScalar(sql.c_str());
    }

    // The single choice of another day opened and answered by the whole class (ClassLetters), every phone
    // told "1", while the service refuses every upload: only a resend can deliver the run.
    void RunWhoseUploadIsRefused(E2E::OpenedExercise& run)
    {
        ServiceTesting::Fault("/Class/answer", "error");
        const HWND lesson = TeachTheClass();
        ASSERT_NE(nullptr, lesson);
        run = E2E::OpenOtherDayExercise(ProcessId(), lesson, kSingleChoice, kStepMs);
        ASSERT_NE(nullptr, run.window) << run.failure;
        const std::string answerRoute = "/myanswer?classid=7001&xtid=" + run.xtid + "&kcid=" + run.kcid;
        const std::map<std::string, std::string> replies = AnswerAtOnce(answerRoute, ClassLetters(kSingleChoice));
        ASSERT_EQ(static_cast<size_t>(kClassSize), replies.size()) << "the run started";
        for (const auto& reply : replies)
            ASSERT_EQ(kTaken, reply.second) << reply.first;
    }

    // What a kill left on disk of the exercise: uid to letters, and the run's upload mark, as the next
    // start takes them in. The data root's files are copied, so that the program's own stay as the kill
    // left them, and a store opened and closed on the copy writes into its file whatever the store keeps
    // beside it: the answers on disk, not only those the store's file held so far.
    void ReadWhatTheKillLeft(const std::string& xtid, std::map<std::string, std::string>* answers,
                             std::string* mark) const
    {
        TestSupport::TempFolder copy;
        WIN32_FIND_DATAW found = {};
        const HANDLE files = FindFirstFileW((DataRoot() + L"\\*").c_str(), &found);
        ASSERT_NE(INVALID_HANDLE_VALUE, files);
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                continue;
            const std::wstring name = found.cFileName;
            EXPECT_TRUE(CopyFileW((DataRoot() + L"\\" + name).c_str(), copy.File(name).c_str(), TRUE))
                << Utils::WideToUtf8(name);
        } while (FindNextFileW(files, &found));
        FindClose(files);
        std::vector<std::wstring> notices;
        CDbManager::SetNoticeHandler([&notices](const std::wstring& text) { notices.push_back(text); });
        {
            CDbManager store(copy.File(L"Olvix.db"));
            EXPECT_TRUE(store.IsOpened()) << Utils::WideToUtf8(store.GetLastErrorText());
            EXPECT_TRUE(store.Close()) << Utils::WideToUtf8(store.GetLastErrorText());
        }
        CDbManager::SetNoticeHandler(nullptr);
        for (const std::wstring& notice : notices)
            ADD_FAILURE() << "the store on what the kill left: " << Utils::WideToUtf8(notice);
        const std::string store = Utils::WideToUtf8(copy.File(L"Olvix.db"));
        int rows = 0;
        for (const auto& answer : StoredAnswersIn(store, xtid, &rows))
            (*answers)[answer.first] = answer.second.first;
        EXPECT_EQ(static_cast<int>(answers->size()), rows) << "one row per student";
        *mark = UploadMarkIn(store, xtid);
    }

    // Right after a kill: every answer a phone was told was taken (`taken`) is on disk, and nothing is
    // there that no phone sent (`sent`, which holds `taken`). What is on disk, with the run's upload mark.
    std::map<std::string, std::string> ExpectOnDiskAfterTheKill(const std::string& xtid,
                                                                const std::map<std::string, std::string>& taken,
                                                                const std::map<std::string, std::string>& sent,
                                                                std::string* mark) const
    {
        std::map<std::string, std::string> kept;
        ReadWhatTheKillLeft(xtid, &kept, mark);
        const auto lost = Missing(taken, kept);
        EXPECT_TRUE(lost.empty()) << lost.size() << " of the " << taken.size()
                                  << " answers told taken are not on disk: " << ::testing::PrintToString(lost);
        const auto strays = Missing(kept, sent);
        EXPECT_TRUE(strays.empty()) << "on disk, never sent: " << ::testing::PrintToString(strays);
        return kept;
    }

    // The answers of `answers` (uid to letters) that `in` lacks or holds with other letters.
    static std::map<std::string, std::string> Missing(const std::map<std::string, std::string>& answers,
                                                      const std::map<std::string, std::string>& in)
    {
        std::map<std::string, std::string> missing;
        for (const auto& answer : answers) {
            const auto found = in.find(answer.first);
            if (found == in.end() || found->second != answer.second)
                missing.insert(answer);
        }
        return missing;
    }

    // After the program was killed: every answer a phone was told was taken is on disk, its run marked
    // unsent; the program started again and signed in online sends the run once, with exactly those
    // answers. The service refused every upload before (its faults are reset here).
    void ExpectKeptAndSentOnceAfterARestart(const std::string& xtid, const std::map<std::string, std::string>& kept)
    {
        std::string mark;
        ExpectOnDiskAfterTheKill(xtid, kept, kept, &mark);
        EXPECT_EQ("1", mark) << "the run marked unsent";
        ServiceTesting::Control("reset");
        ExpectSentOnceAfterARestart(xtid, kept);
    }

    // The program started again and signed in online: the service holds the run once, with exactly the
    // answers `kept`, whether it got them before the kill or from the restart, and the run is marked sent.
    void ExpectSentOnceAfterARestart(const std::string& xtid, const std::map<std::string, std::string>& kept)
    {
        ASSERT_NE(nullptr, TeachTheClass()) << "the program started again";
        const ULONGLONG deadline = GetTickCount64() + kStepMs;
        while (UploadedRuns(xtid).empty() && GetTickCount64() < deadline)
            Sleep(200);
        EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
        EXPECT_EQ(0, WaitExit(kEndMs));
        const std::vector<std::map<std::string, std::string>> uploads = UploadedRuns(xtid);
        ASSERT_EQ(1u, uploads.size()) << "sent once";
        EXPECT_EQ(AsOptionIds(kept, xtid), uploads[0]);
        EXPECT_EQ("2", UploadMark(xtid));
    }

    static std::string Teacher() { return std::string("&uid=") + ServiceTesting::kTeacherUid; }

    // The teacher's "startset" `query` switches the run; the switch is taken on the UI thread, so
    // `phone` (an answer route) asks until it gets `phoneReply`. True once it did. A switch right after a
    // class's burst of answers waits behind what the burst left the UI thread to do, seconds on a loaded
    // machine.
    static bool SwitchRun(const std::string& query, const std::string& phone, const char* phoneReply)
    {
        if (!Switch(query))
            return false;
        for (const ULONGLONG deadline = GetTickCount64() + kStepMs; GetTickCount64() < deadline;) {
            if (Ask(phone).body == phoneReply)
                return true;
            Sleep(200);
        }
        return false;
    }

    // The remote's "startset" `query`, asked until the reply says the run switched: a UI thread too busy
    // to take the switch in time gets it refused, undone, and the remote asks again. True once it switched.
    static bool Switch(const std::string& query)
    {
        for (const ULONGLONG deadline = GetTickCount64() + kStepMs;
             E2E::AskServed("/startset?" + query + Teacher(), kStepMs).body != kTaken;) {
            if (GetTickCount64() >= deadline)
                return false;
            Sleep(600);
        }
        return true;
    }

    // The remote starts a run of the open exercise; true once the answer apps, which ask whether answering
    // runs before they answer, see it running.
    static bool StartAnswering()
    {
        if (!Switch("time=3"))
            return false;
        const std::string state = "/interact?cmdname=dtstate&stu=1&classid=7001&uid=7001001";
        for (const ULONGLONG deadline = GetTickCount64() + kStepMs; E2E::AskServed(state).body != kTaken;) {
            if (GetTickCount64() >= deadline)
                return false;
            Sleep(100);
        }
        return true;
    }

    // Starts a run of the open exercise; true once `phone` is taken.
    static bool StartRun(const std::string& phone) { return SwitchRun("time=3", phone, kTaken); }

    // Stops the run; true once a late phone (`phone`, an answer already taken) is told it is over.
    static bool StopRun(const std::string& phone) { return SwitchRun("x=1", phone, kNotTaken); }

    // The answer runs the stand-in received: uid to the sent option ids, one map per upload.
    static std::vector<std::map<std::string, std::string>> UploadedRuns(const std::string& xtid)
    {
        std::vector<std::map<std::string, std::string>> runs;
        for (const auto& upload : UploadedExerciseRuns()) {
            EXPECT_EQ(xtid, upload.first);
            runs.push_back(upload.second);
        }
        return runs;
    }

    // The same with the exercise each upload names.
    static std::vector<std::pair<std::string, std::map<std::string, std::string>>> UploadedExerciseRuns()
    {
        std::vector<std::pair<std::string, std::map<std::string, std::string>>> runs;
        const Json::Value uploads = ServiceTesting::Control("uploads", {{"kind", "answers"}});
        for (const Json::Value& upload : uploads["data"]) {
            std::map<std::string, std::string> sent;
            for (const Json::Value& answer : upload["answers"])
                sent[answer["uid"].asString()] = answer["sxda"].asString();
            runs.emplace_back(upload["xtid"].asString(), sent);
        }
        return runs;
    }

    // Every student of the class with the letter they answer exercise `number` with, spread over A to D.
    static std::map<std::string, std::string> ClassLetters(int number)
    {
        std::map<std::string, std::string> letters;
        for (int n = 1; n <= kClassSize; ++n)
            letters[Utils::FormatString("70010%02d", n)] = std::string(1, "DBCA"[(n + number) % 4]);
        return letters;
    }

    // The remote starts a run of the open exercise; as soon as the answer apps see it running, every
    // phone sends its student's letters at once, each on a thread of its own. The phones' last replies,
    // uid to body (a request the server refused unread is sent again, as the phones do); empty when the
    // run did not start.
    static std::map<std::string, std::string> AnswerAtOnce(const std::string& answerRoute,
                                                           const std::map<std::string, std::string>& letters)
    {
        if (!StartAnswering())
            return {};
        E2E::ClassPhones phones(answerRoute, letters, std::vector<DWORD>(letters.size(), 0), kBurstReplyWaitMs);
        phones.Join();
        return phones.Replies();
    }

    // The service takes a choice as the ids of the chosen options: the stand-in names option A "<xtid>o1".
    static std::map<std::string, std::string> AsOptionIds(const std::map<std::string, std::string>& letters,
                                                          const std::string& xtid)
    {
        std::map<std::string, std::string> options;
        for (const auto& student : letters)
            options[student.first] = xtid + "o" + std::to_string(student.second[0] - 'A' + 1);
        return options;
    }

    static Json::Value RaceUploads()
    {
        const Json::Value uploads = ServiceTesting::Control("uploads", {{"kind", "race_results"}});
        return uploads["data"];
    }

    static void HoldForScreenshot()
    {
        if (GetEnvironmentVariableW(L"OLVIX_E2E_HOLD", nullptr, 0) != 0)
            Sleep(8000);
    }
};

class KilledDuringTheRunTest : public AnsweringRunTest, public ::testing::WithParamInterface<KillDuringTheRun> { };

} // namespace

// Sixty phones answer the single-choice exercise within a second: each student keeps the later of two
// answers, a letter set a single choice cannot hold and a uid of no class student are refused, and an
// answer after the stop is not taken. The stop stores one row per student, marks the run for upload and
// sends it once, with exactly the kept answers, and the chart comes up by itself. A race follows.
TEST_F(AnsweringRunTest, AClassOfPhonesAnswersAChoiceExerciseAndTheRunIsStoredAndSentOnce)
{
    const HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    const E2E::OpenedExercise run = E2E::OpenOtherDayExercise(ProcessId(), lesson, kSingleChoice, kStepMs);
    ASSERT_NE(nullptr, run.window) << run.failure;
    const std::string& kcid = run.kcid;
    const std::string& xtid = run.xtid;

    // Before the start no answer is taken.
    const std::string answerRoute = "/myanswer?classid=7001&xtid=" + xtid + "&kcid=" + kcid;
    EXPECT_EQ("{\"status\":\"0\"}", Ask(answerRoute + "&xsid=7001001&xsda=A").body);
    const std::string lastPhone = answerRoute + "&xsid=7001060&xsda=" + std::string(1, "DBCA"[kClassSize % 4]);
    ASSERT_TRUE(StartRun(lastPhone)) << "the run started";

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
    // The remote shows the answer states: a tile per student.
    EXPECT_EQ(kTaken, E2E::AskServed("/interact?cmdname=ansstate" + Teacher(), kStepMs).body);
    HoldForScreenshot();

    // A late phone sends the letter it sent before, so that one taken before the stop changes nothing.
    EXPECT_TRUE(StopRun(answerRoute + "&xsid=7001003&xsda=" + kept["7001003"])) << "an answer after the stop";

    // The stop sends the run once, with exactly the kept answers.
    const ULONGLONG uploadDeadline = GetTickCount64() + kStepMs;
    while (ServiceTesting::Requests("/Class/answer").size() == 0 && GetTickCount64() < uploadDeadline)
        Sleep(200);
    const std::vector<std::map<std::string, std::string>> uploads = UploadedRuns(xtid);
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(AsOptionIds(kept, xtid), uploads[0]);

    HoldForScreenshot();

    // Then a race, which the remote opens and starts: the first of two phones wins it, and its one
    // record reaches the service once.
    const std::string raceControl = "/interact?cmdname=racectrl" + Teacher() + "&action=";
    ASSERT_EQ(kTaken, E2E::AskServed(raceControl + "open", kStepMs).body);
    // The open is a click the UI thread carries out after the reply, behind what the stop left it to
    // do: until the popup is up, the remote's start is not taken and the remote asks again.
    std::string started = E2E::AskServed(raceControl + "start", kStepMs).body;
    for (const ULONGLONG deadline = GetTickCount64() + kStepMs; started != kTaken && GetTickCount64() < deadline;) {
        Sleep(200);
        started = E2E::AskServed(raceControl + "start", kStepMs).body;
    }
    ASSERT_EQ(kTaken, started);
    const std::string buzzIn = "/qiangda?classid=7001&xsid=";
    // The start is taken on the UI thread: until then a buzz-in is told the race has not begun.
    std::string winner;
    for (const ULONGLONG deadline = GetTickCount64() + kStepMs; GetTickCount64() < deadline;) {
        winner = E2E::AskServed(buzzIn + "7001011", kStepMs).body;
        if (winner.find("\"status\":\"-1\"") == std::string::npos)
            break;
        Sleep(200);
    }
    EXPECT_EQ(kTaken, winner) << "the first buzz-in wins";
    // The second loses: "0" while the win is being shown, a refusal once the race has ended with it.
    const std::string second = E2E::AskServed(buzzIn + "7001012", kStepMs).body;
    EXPECT_TRUE(second == kNotTaken || second.find("\"status\":\"-1\"") != std::string::npos) << second;
    const ULONGLONG raceDeadline = GetTickCount64() + kStepMs;
    while (RaceUploads().size() == 0 && GetTickCount64() < raceDeadline)
        Sleep(200);
    EXPECT_EQ(1u, RaceUploads().size());

    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(0, WaitExit(kEndMs));
    EXPECT_EQ(1u, ServiceTesting::Requests("/Class/answer").size()) << "sent once";
    EXPECT_EQ(1u, RaceUploads().size()) << "the race sent once";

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

// The remote starts the first run at once after the class is chosen, while the class's students may still
// be on their way from the service: sixty phones answering within its first second are all taken (none is
// told its student is not in the class), and the run is stored and sent once. So is the first run after
// another class was taught and the class chosen again.
TEST_F(AnsweringRunTest, EveryAnswerOfTheFirstRunAfterChoosingTheClassIsTakenAlsoWhenChosenAgain)
{
    ServiceTesting::Fault("/Class/students", "slow", -1, {{"delay", kSlowStudentsSeconds}});
    struct Run {
        std::string xtid;
        const char* correct;
        std::map<std::string, std::string> kept;
    };
    std::vector<Run> runs;
    HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    for (const int number : {kSingleChoice, kMultipleChoice}) {
        SCOPED_TRACE(number == kSingleChoice ? "first choice of the class" : "chosen again");
        if (number != kSingleChoice) {
            lesson = E2E::TeachAnotherClass(ProcessId(), lesson, L"初一(2)班", kStepMs);
            ASSERT_NE(nullptr, lesson) << "the other class";
            lesson = E2E::TeachAnotherClass(ProcessId(), lesson, L"初一(1)班", kStepMs);
            ASSERT_NE(nullptr, lesson) << "the class again";
        }
        const E2E::OpenedExercise run = E2E::OpenOtherDayExercise(ProcessId(), lesson, number, kStepMs);
        ASSERT_NE(nullptr, run.window) << run.failure;
        const std::string answerRoute = "/myanswer?classid=7001&xtid=" + run.xtid + "&kcid=" + run.kcid;
        const std::map<std::string, std::string> kept = ClassLetters(number);
        const std::map<std::string, std::string> replies = AnswerAtOnce(answerRoute, kept);
        ASSERT_EQ(kept.size(), replies.size()) << "the run started";
        for (const auto& reply : replies)
            EXPECT_EQ(kTaken, reply.second) << reply.first;
        ASSERT_TRUE(StopRun(answerRoute + "&xsid=7001003&xsda=" + kept.at("7001003"))) << "an answer after the stop";
        runs.push_back({run.xtid, number == kSingleChoice ? kCorrectLetter : "ABD", kept});
        const ULONGLONG uploadDeadline = GetTickCount64() + kStepMs;
        while (ServiceTesting::Requests("/Class/answer").size() < runs.size() && GetTickCount64() < uploadDeadline)
            Sleep(200);
    }

    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(0, WaitExit(kEndMs));
    const auto uploads = UploadedExerciseRuns();
    ASSERT_EQ(runs.size(), uploads.size()) << "each run sent once";
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        SCOPED_TRACE(run.xtid);
        EXPECT_EQ(run.xtid, uploads[i].first);
        EXPECT_EQ(AsOptionIds(run.kept, run.xtid), uploads[i].second);
        EXPECT_EQ("2", UploadMark(run.xtid));
        int stored = 0;
        const auto answers = StoredAnswers(run.xtid, &stored);
        EXPECT_EQ(kClassSize, stored) << "one row per student";
        for (const auto& student : run.kept) {
            const auto found = answers.find(student.first);
            ASSERT_NE(answers.end(), found) << student.first;
            EXPECT_EQ(student.second, found->second.first) << student.first;
            EXPECT_EQ(student.second == run.correct ? "1" : "0", found->second.second) << student.first;
        }
    }
}

// Offline, a run is stored and kept for sending, and nothing reaches the service; the next online
// sign-in sends it once. The online session before it stores the class, the day's lesson and the exercise.
TEST_F(AnsweringRunTest, ARunTakenOfflineIsSentOnceAtTheNextOnlineSignIn)
{
    HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    const E2E::OpenedExercise stored = E2E::OpenOtherDayExercise(ProcessId(), lesson, kSingleChoice, kStepMs);
    ASSERT_NE(nullptr, stored.window) << stored.failure;
    ASSERT_EQ(0, RunProgram(L"-exit", kEndMs));
    ASSERT_EQ(0, WaitExit(kEndMs));

    lesson = TeachTheClass(true);
    ASSERT_NE(nullptr, lesson);
    const E2E::OpenedExercise run = E2E::OpenOtherDayExercise(ProcessId(), lesson, kSingleChoice, kStepMs);
    ASSERT_NE(nullptr, run.window) << run.failure;
    EXPECT_EQ(stored.xtid, run.xtid);
    const std::string answerRoute = "/myanswer?classid=7001&xtid=" + run.xtid + "&kcid=" + run.kcid;
    const std::map<std::string, std::string> kept = {
        {"7001001", "A"}, {"7001002", "B"}, {"7001003", "C"}, {"7001004", "D"}};
    ASSERT_TRUE(StartRun(answerRoute + "&xsid=7001001&xsda=A")) << "the run started";
    for (const auto& student : kept)
        EXPECT_EQ(
            kTaken,
            E2E::AskServed(answerRoute + "&xsid=" + student.first + "&xsda=" + student.second, kBurstReplyWaitMs).body)
            << student.first;
    ASSERT_TRUE(StopRun(answerRoute + "&xsid=7001001&xsda=A")) << "the run stopped";
    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    ASSERT_EQ(0, WaitExit(kEndMs));
    EXPECT_EQ(0u, ServiceTesting::Requests("/Class/answer").size()) << "nothing sent offline";
    EXPECT_EQ("1", UploadMark(run.xtid)) << "kept for sending";

    ASSERT_TRUE(Start());
    ASSERT_TRUE(E2E::SignInAs(WaitForProgramWindow(L"#32770", L"", kStepMs), L"wangfang",
                              Utils::Utf8ToWide(ServiceTesting::kTeacherPassword), kLoginButtonId));
    const ULONGLONG deadline = GetTickCount64() + kStepMs;
    while (ServiceTesting::Requests("/Class/answer").empty() && GetTickCount64() < deadline)
        Sleep(200);
    const std::vector<std::map<std::string, std::string>> uploads = UploadedRuns(run.xtid);
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(AsOptionIds(kept, run.xtid), uploads[0]);
    WinDriver::AnswerBox(ProcessId(), L"取消", kStepMs);
    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(0, WaitExit(kEndMs));
    EXPECT_EQ(1u, ServiceTesting::Requests("/Class/answer").size()) << "sent once";
    EXPECT_EQ("2", UploadMark(run.xtid));
}

// A crash or a power cut right after a run ended: the stop wrote the run into the file, so every answer a
// phone was told was taken survives and is sent once after the restart. The service refuses the run's
// own upload, so that only the resend can deliver it.
TEST_F(AnsweringRunTest, AnswersSurviveTheProgramKilledRightAfterTheRunAndAreSentOnceAfterARestart)
{
    E2E::OpenedExercise run;
    ASSERT_NO_FATAL_FAILURE(RunWhoseUploadIsRefused(run));
    const std::string answerRoute = "/myanswer?classid=7001&xtid=" + run.xtid + "&kcid=" + run.kcid;
    const std::map<std::string, std::string> kept = ClassLetters(kSingleChoice);
    ASSERT_TRUE(StopRun(answerRoute + "&xsid=7001003&xsda=" + kept.at("7001003"))) << "an answer after the stop";

    ASSERT_TRUE(Kill());
    ExpectKeptAndSentOnceAfterARestart(run.xtid, kept);
}

// Killed (a crash, a power cut: no exit path runs) while the class is answering: every answer a phone was
// told was taken is on disk at that instant, with no saver waited for, and its run marked unsent from the
// first answer on; nothing is there that no phone sent. Started again, the program sends the run once,
// with exactly what was on disk. A failure prints its draw.
TEST_P(KilledDuringTheRunTest, EveryAnswerToldTakenIsOnDiskAtTheKillAndSentOnceAfterARestart)
{
    const KillDuringTheRun& kill = GetParam();
    const unsigned seed = KillSeed();
    std::mt19937 draw(seed);
    const int taken = std::uniform_int_distribution<int>(kill.leastTaken, kill.mostTaken)(draw);
    const DWORD delayMs = std::uniform_int_distribution<DWORD>(0, kill.mostDelayMs)(draw);
    std::vector<DWORD> sendAtMs(kClassSize);
    for (DWORD& at : sendAtMs)
        at = std::uniform_int_distribution<DWORD>(0, kill.spreadMs)(draw);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (OLVIX_E2E_KILL_SEED): killed " + std::to_string(delayMs) +
                 " ms after answer " + std::to_string(taken) + " was told taken");

    const HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    const E2E::OpenedExercise run = E2E::OpenOtherDayExercise(ProcessId(), lesson, kSingleChoice, kStepMs);
    ASSERT_NE(nullptr, run.window) << run.failure;
    ASSERT_TRUE(StartAnswering()) << "the run started";
    const std::string answerRoute = "/myanswer?classid=7001&xtid=" + run.xtid + "&kcid=" + run.kcid;
    E2E::ClassPhones phones(answerRoute, ClassLetters(kSingleChoice), sendAtMs, kBurstReplyWaitMs);
    const bool reached = phones.WaitForTaken(static_cast<size_t>(taken), kill.spreadMs + kBurstReplyWaitMs);
    Sleep(delayMs);
    phones.Silence();
    ASSERT_TRUE(Kill());
    phones.Join();
    EXPECT_TRUE(reached) << phones.Taken().size() << " answers told taken before the kill";
    // A phone whose request was on its way at the kill got no reply.
    for (const auto& reply : phones.Replies())
        EXPECT_TRUE(reply.second == kTaken || reply.second.empty()) << reply.first << " told " << reply.second;

    std::string mark;
    const auto kept = ExpectOnDiskAfterTheKill(run.xtid, phones.Taken(), phones.Sent(), &mark);
    EXPECT_EQ("1", mark) << "the run marked unsent";
    ExpectSentOnceAfterARestart(run.xtid, kept);
}

INSTANTIATE_TEST_SUITE_P(Kills, KilledDuringTheRunTest, ::testing::ValuesIn(kKillsDuringTheRun));

// Killed a moment after the remote was told the run stopped (0 to 50 ms, drawn), while the service takes
// the run's upload, which may not have left yet, be on its way or be taken: every answer a phone was told
// was taken is on disk, the run is marked sent only if the service holds it, and after a restart the
// service holds the run exactly once, with those answers. A failure prints its draw.
TEST_F(AnsweringRunTest, ARunKilledJustAfterItsStopIsKeptAndTheServiceGetsItOnce)
{
    const unsigned seed = KillSeed();
    std::mt19937 draw(seed);
    const DWORD delayMs = std::uniform_int_distribution<DWORD>(0, kMostKillAfterStopMs)(draw);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (OLVIX_E2E_KILL_SEED): killed " + std::to_string(delayMs) +
                 " ms after the stop's reply");

    const HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    const E2E::OpenedExercise run = E2E::OpenOtherDayExercise(ProcessId(), lesson, kSingleChoice, kStepMs);
    ASSERT_NE(nullptr, run.window) << run.failure;
    const std::string answerRoute = "/myanswer?classid=7001&xtid=" + run.xtid + "&kcid=" + run.kcid;
    const std::map<std::string, std::string> letters = ClassLetters(kSingleChoice);
    const std::map<std::string, std::string> replies = AnswerAtOnce(answerRoute, letters);
    ASSERT_EQ(letters.size(), replies.size()) << "the run started";
    for (const auto& reply : replies)
        ASSERT_EQ(kTaken, reply.second) << reply.first;
    ASSERT_TRUE(Switch("x=1")) << "the run stopped";
    Sleep(delayMs);
    ASSERT_TRUE(Kill());

    std::string mark;
    ExpectOnDiskAfterTheKill(run.xtid, letters, letters, &mark);
    const size_t uploadsBefore = UploadedRuns(run.xtid).size();
    // Marked unsent while the service holds the run is the one case a restart sends it again.
    SCOPED_TRACE("at the kill: marked \"" + mark + "\", " + std::to_string(uploadsBefore) + " uploads at the service");
    EXPECT_TRUE(mark == "1" || (mark == "2" && uploadsBefore == 1));
    ExpectSentOnceAfterARestart(run.xtid, letters);
}

// A log-off or shut-down ends the program without its exit path: when Windows asks whether the session
// may end, and again when it ends, the program writes what its exit writes (the store's option row is
// written by nothing else).
TEST_F(AnsweringRunTest, ALogOffWritesWhatTheExitWritesBeforeTheProgramIsEnded)
{
    ASSERT_NE(nullptr, TeachTheClass());
    EXPECT_EQ(0, FileCount("SELECT COUNT(*) FROM option;")) << "written at exit only";
    const HWND controller = WaitForController(kStepMs);
    ASSERT_NE(nullptr, controller);
    DWORD_PTR mayEnd = FALSE;
    ASSERT_NE(0,
              SendMessageTimeoutW(controller, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kStepMs, &mayEnd));
    EXPECT_EQ(static_cast<DWORD_PTR>(TRUE), mayEnd) << "the session may end";
    ASSERT_NE(0,
              SendMessageTimeoutW(controller, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, kStepMs, nullptr));
    ASSERT_TRUE(Kill()) << "Windows ends the process";
    EXPECT_EQ(1, FileCount("SELECT COUNT(*) FROM option;"));
    EXPECT_EQ(1,
              FileCount(std::string("SELECT COUNT(*) FROM user WHERE [uid]='") + ServiceTesting::kTeacherUid + "';"));
}
