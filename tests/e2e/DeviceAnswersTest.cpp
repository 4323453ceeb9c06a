// The class's answer devices through the middleware: the device service that scripts/run starts sends
// every student's answers, the program finds each student by the card the device reports, counts and
// stores them while the run is on, and keeps one row per student however often a device answers.

#include "datastore/CppSQLite3.h"
#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"
#include "tests/e2e/ClassroomRequests.h"
#include "tests/e2e/LessonDriving.h"
#include "tests/support/ServiceFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

using E2E::Ask;

namespace {

using E2E::kEndMs;
using E2E::kStepMs;

// The devices answer once a second; sixty answers reach the UI thread one message each.
const DWORD kCountedMs = 60000;
const int kClassSize = 60;
const int kSingleChoice = 0;
const char kTaken[] = "{\"status\":\"1\"}";
// The start of a refusal: no window in front, or asked again too soon.
const char kRefusedStart[] = "{\"status\":\"-1\"";

std::wstring VelmoraIniPath()
{
    return Utils::GetAppFolder() + L"Velmora.ini";
}

class DeviceAnswersTest : public E2E::LessonSession {
protected:
    void SetUp() override
    {
        LessonSession::SetUp();
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
        const char* portFile = std::getenv("OLVIX_DEVICE_SERVICE_PORT_FILE");
        ASSERT_NE(nullptr, portFile) << "the device simulators are not running: run this program through ctest";
        std::string port;
        std::ifstream(portFile) >> port;
        ASSERT_FALSE(port.empty());
        // The middleware finds its device service through the file beside the program, as scripts/run
        // writes it; the other tests run without it and so without devices.
        std::ofstream ini(VelmoraIniPath().c_str(), std::ios::binary);
        ini << "[service]\r\nport=" << port << "\r\n";
    }

    void TearDown() override
    {
        LessonSession::TearDown();
        DeleteFileW(VelmoraIniPath().c_str());
        WSACleanup();
    }

    static std::string Teacher() { return std::string("&uid=") + ServiceTesting::kTeacherUid; }

    // How many students the front exercise's run has stored, as the remote reads it ("curstu").
    static int CountedStudents()
    {
        const std::string body = E2E::AskServed("/interact?cmdname=dtinfo" + Teacher()).body;
        const std::string key = "\"curstu\":\"";
        const size_t at = body.find(key);
        return at == std::string::npos ? -1 : std::atoi(body.c_str() + at + key.size());
    }
};

TEST_F(DeviceAnswersTest, SixtyDevicesAnsweringARunAreCountedAndStoredOncePerStudent)
{
    const HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    const E2E::OpenedExercise run = E2E::OpenOtherDayExercise(ProcessId(), lesson, kSingleChoice, kStepMs);
    ASSERT_NE(nullptr, run.window) << run.failure;
    // The exercise counts as in front once its opening ended and published it; until then the remote is
    // told there is no window in front (or, asking again too soon, that it asks too often), and asks again.
    std::string started;
    for (const ULONGLONG deadline = GetTickCount64() + kStepMs; GetTickCount64() < deadline; Sleep(600)) {
        started = E2E::AskServed("/startset?time=5" + Teacher(), kStepMs).body;
        if (started.rfind(kRefusedStart, 0) != 0)
            break;
    }
    ASSERT_EQ(kTaken, started) << "the run started";

    int counted = 0;
    for (const ULONGLONG deadline = GetTickCount64() + kCountedMs;
         counted < kClassSize && GetTickCount64() < deadline;) {
        Sleep(500);
        counted = CountedStudents();
    }
    EXPECT_EQ(kClassSize, counted) << "every device's student counted";
    // The devices go on answering: the count stays at one per student.
    Sleep(2500);
    EXPECT_EQ(kClassSize, CountedStudents());
    ASSERT_EQ(kTaken, E2E::AskServed("/startset?x=1" + Teacher(), kStepMs).body) << "the run stopped";

    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(0, WaitExit(kEndMs));
    CppSQLite3DB db;
    db.open(Utils::WideToUtf8(DataRoot() + L"\\Olvix.db").c_str());
    CppSQLite3Query rows = db.execQuery(
        ("SELECT [uid] FROM exercise_answer WHERE [xtid]='" + run.xtid + "' AND [kcid]='" + run.kcid + "';").c_str());
    std::set<std::string> students;
    int stored = 0;
    for (; !rows.eof(); rows.nextRow()) {
        ++stored;
        students.insert(rows.getStringField(0));
    }
    EXPECT_EQ(kClassSize, stored) << "one row per student";
    ASSERT_EQ(static_cast<size_t>(kClassSize), students.size());
    EXPECT_EQ("7001001", *students.begin());
    EXPECT_EQ("7001060", *students.rbegin());
}

} // namespace
