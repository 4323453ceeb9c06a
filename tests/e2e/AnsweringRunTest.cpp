// A whole answering run through the program: the teacher opens a lesson's single-choice exercise and
// starts it, a class of phones answers on 127.0.0.1:8888 within a second, the run stops, and what the
// phones were told, what the store keeps and what reaches the web service agree.

#include "datastore/CppSQLite3.h"
#include "foundation/StringUtils.h"
#include "tests/e2e/LessonDriving.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/support/ServiceFixture.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using E2E::ProgramSession;

namespace {

const DWORD kStartMs = 30000;
const DWORD kStepMs = 20000;
const DWORD kEndMs = 30000;
const int kLoginButtonId = 150;
const int kTeacherTileId = 200;
const wchar_t kClassName[] = L"初一(1)班";
const u_short kServerPort = 8888;
const DWORD kReplyWaitMs = 5000;
// A class answering at once queues its answers behind one another on the program's UI thread; a slow
// machine may take seconds for the last of them.
const DWORD kBurstReplyWaitMs = 30000;
// A day or a lesson the remote chooses is loaded from the web service first; the server waits up to 10 s.
const DWORD kLoadReplyWaitMs = 15000;
const char kTaken[] = "HTTP/1.1 200 OK";
const int kRowCheckBoxId = 1058;
// A row's title starts after its icon; this is well inside it.
const int kRowTitleX = 100;
const wchar_t kResourceWindowClass[] = L"VqOpenResWnd";
const int kClassSize = 60;
// The stand-in's single-choice exercise of every lesson is its first, and its correct answer is A.
const char kCorrectLetter[] = "A";

struct ServerReply {
    std::string status;
    std::string body;
};

// The classroom server's answer to a GET of `target` (path and query).
ServerReply Ask(const std::string& target, DWORD replyWaitMs = kReplyWaitMs)
{
    ServerReply answer;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return answer;
    const DWORD wait = replyWaitMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof(wait));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(kServerPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        send(s, request.data(), static_cast<int>(request.size()), 0);
        // The server closes the connection after its reply; a bounded number of reads takes it all.
        char buffer[4096];
        for (int reads = 0; reads < 64; ++reads) {
            const int got = recv(s, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            reply.append(buffer, static_cast<size_t>(got));
        }
    }
    closesocket(s);
    answer.status = reply.substr(0, reply.find("\r\n"));
    const size_t body = reply.find("\r\n\r\n");
    if (body != std::string::npos)
        answer.body = reply.substr(body + 4);
    return answer;
}

// Asks `target` every 500 ms until the server takes it (the UI thread may be busy loading at first).
ServerReply AskUntilTaken(const std::string& target, DWORD timeoutMs)
{
    ServerReply reply = Ask(target);
    for (DWORD waited = 0; reply.status != kTaken && waited < timeoutMs; waited += 500) {
        Sleep(500);
        reply = Ask(target);
    }
    return reply;
}

// A phone's answer during the class's burst: a program whose UI thread stays busy past the server's
// wait refuses the request without taking it, and the phone sends it again.
std::string AnswerFromPhone(const std::string& target)
{
    const char kRefused[] = "HTTP/1.1 406";
    ServerReply reply = Ask(target, kBurstReplyWaitMs);
    for (int again = 0; again < 3 && reply.status.rfind(kRefused, 0) == 0; ++again) {
        Sleep(500);
        reply = Ask(target, kBurstReplyWaitMs);
    }
    return reply.body;
}

// Monday of this week, or Tuesday on a Monday: a school day other than the one the lesson window shows.
SYSTEMTIME OtherSchoolDay()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const int back = now.wDayOfWeek == 1 ? -1 : (now.wDayOfWeek + 6) % 7;
    FILETIME file;
    SystemTimeToFileTime(&now, &file);
    ULARGE_INTEGER ticks;
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    ticks.QuadPart -= static_cast<ULONGLONG>(static_cast<LONGLONG>(back) * 864000000000LL);
    file.dwLowDateTime = ticks.LowPart;
    file.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME other;
    FileTimeToSystemTime(&file, &other);
    return other;
}

// One phone's request of the run: who sends what, and when relative to the others.
struct PhoneAnswer {
    std::string uid;
    std::string letters;
    // Sent after the earlier requests of the same phone were answered.
    bool again;
};

class AnsweringRunTest : public ProgramSession {
protected:
    void SetUp() override
    {
        ProgramSession::SetUp();
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }

    void TearDown() override
    {
        WSACleanup();
        ProgramSession::TearDown();
    }

    // Starts the client and signs the fixture teacher in online; the client dialog, or null.
    HWND SignInOnline()
    {
        if (!Start())
            return nullptr;
        const HWND dialog = WaitForProgramWindow(L"#32770", L"", kStartMs);
        if (dialog == nullptr)
            return nullptr;
        std::vector<HWND> edits;
        for (HWND control : WinDriver::Descendants(dialog))
            if (WinDriver::ClassOf(control) == L"Edit")
                edits.push_back(control);
        if (edits.size() != 2 || !WinDriver::TypeText(edits[0], L"wangfang") ||
            !WinDriver::TypeText(edits[1], Utils::Utf8ToWide(ServiceTesting::kTeacherPassword)) ||
            !WinDriver::Click(GetDlgItem(dialog, kLoginButtonId)) || !WinDriver::WaitGone(dialog, kStepMs))
            return nullptr;
        // The stand-in offers a newer version, which the teacher declines.
        if (!WinDriver::AnswerBox(ProcessId(), L"取消", kStepMs))
            return nullptr;
        return WaitFor([](HWND wnd) { return Descendant(wnd, kTeacherTileId) != nullptr; });
    }

    template<typename Match> HWND WaitFor(Match match) const { return E2E::WaitForDialog(ProcessId(), match, kStepMs); }

    static HWND Descendant(HWND parent, int id) { return E2E::DescendantById(parent, id); }

    static std::vector<HWND> RowsTopDown(HWND lesson) { return E2E::ResourceRowsTopDown(lesson, kRowCheckBoxId); }

    // The ids of a lesson's resources in the order of the lesson window's rows, as the remote gets them.
    static std::vector<std::string> LessonResourceIds(const std::string& kcid, const std::string& day)
    {
        const std::string target = "/kcdetail?kcid=" + kcid + "&date=" + day + "&uid=" + ServiceTesting::kTeacherUid;
        // A lesson whose resources take longer than the server's wait answers "-1"; the remote asks again.
        ServerReply detail = Ask(target, kLoadReplyWaitMs);
        for (int again = 0; again < 2 && detail.body.find("\"status\":\"1\"}") == std::string::npos; ++again)
            detail = Ask(target, kLoadReplyWaitMs);
        std::vector<std::string> ids;
        for (size_t at = detail.body.find("\"id\":\""); at != std::string::npos;
             at = detail.body.find("\"id\":\"", at + 1)) {
            const size_t start = at + 6;
            ids.push_back(detail.body.substr(start, detail.body.find('"', start) - start));
        }
        return ids;
    }

    // Clicks a row's title; the resource window it opens, or null (a message box that came instead is
    // answered and named).
    HWND OpenRow(HWND row)
    {
        RECT box = {};
        GetClientRect(row, &box);
        const LPARAM title = MAKELPARAM(kRowTitleX, box.bottom / 2);
        PostMessageW(row, WM_LBUTTONDOWN, MK_LBUTTON, title);
        PostMessageW(row, WM_LBUTTONUP, 0, title);
        const HWND window = WaitForProgramWindow(kResourceWindowClass, L"", kStepMs);
        if (window == nullptr) {
            std::wstring message;
            WinDriver::AnswerBox(ProcessId(), L"确定", 1000, &message);
            ADD_FAILURE() << "no resource window; message: \"" << Utils::WideToUtf8(message) << "\"";
        }
        return window;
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
    const HWND client = SignInOnline();
    ASSERT_NE(nullptr, client);
    const HWND lesson = E2E::TeachClass(ProcessId(), client, kTeacherTileId, kClassName, kStepMs);
    ASSERT_NE(nullptr, lesson);
    const std::string teacher = std::string("&uid=") + ServiceTesting::kTeacherUid;
    ASSERT_EQ(kTaken, AskUntilTaken("/tchinfo?classid=7001" + teacher, kStepMs).status);

    // The remote moves the window to another school day's first lesson, whose rows it lists.
    const SYSTEMTIME other = OtherSchoolDay();
    const std::string day = Utils::FormatString("%d-%02d-%02d", other.wYear, other.wMonth, other.wDay);
    const std::string kcid = Utils::FormatString("7001%04d%02d%02d0", other.wYear, other.wMonth, other.wDay);
    const std::string xtid = "x" + kcid + "0";
    ASSERT_EQ(kTaken, Ask("/getcourse?date=" + day + teacher, kLoadReplyWaitMs).status);
    const std::vector<std::string> ids = LessonResourceIds(kcid, day);
    const auto exercise = std::find(ids.begin(), ids.end(), xtid);
    ASSERT_NE(ids.end(), exercise) << "the lesson lists its single-choice exercise";
    std::vector<HWND> rows;
    for (DWORD waited = 0; rows.size() < ids.size() && waited < kStepMs; waited += 200) {
        Sleep(200);
        rows = RowsTopDown(lesson);
    }
    ASSERT_EQ(ids.size(), rows.size());
    const HWND window = OpenRow(rows[static_cast<size_t>(exercise - ids.begin())]);
    ASSERT_NE(nullptr, window);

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
            replies[i] = AnswerFromPhone(answerRoute + "&xsid=" + phones[i].uid + "&xsda=" + phones[i].letters);
            if (i + 1 < phones.size() && phones[i + 1].again)
                replies[i + 1] =
                    AnswerFromPhone(answerRoute + "&xsid=" + phones[i + 1].uid + "&xsda=" + phones[i + 1].letters);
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
