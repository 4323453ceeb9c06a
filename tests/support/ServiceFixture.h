#pragma once

// Tests against the stand-in web service (tools/service), which the sandbox starts before this program and
// stops after it; its port is in the file named by OLVIX_SERVICE_PORT_FILE. Each test gets the
// service back to its fixture data, a store on a file of its own, a runmode.ini pointing at the
// service, and a client for the fixture teacher.

#include "datastore/DbManager.h"
#include "foundation/Clock.h"
#include "tests/support/TempFolder.h"
#include "webclient/DataListener.h"
#include "webclient/WebApiClient.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ServiceTesting {

// Fixture accounts of the stand-in (its README lists them).
extern const char kTeacherAccount[];
extern const char kTeacherPassword[];
extern const char kTeacherUid[];
extern const char kStudentAccount[];
extern const char kStudentPassword[];
extern const char kParentAccount[];
extern const char kParentPassword[];
// Class 7001 has exactly 60 students; lessons exist on school days, none on Sundays.
extern const char kClass60[];
// 2024-03-15 is a Friday (three lessons and a homework), 2024-03-17 a Sunday (none).
extern const char kFriday[];
extern const char kSunday[];
// The first lesson of class 7001 on that Friday, and that day's homework.
extern const char kFridayLesson[];
extern const char kFridayHomework[];

// "http://127.0.0.1:<port>", or "" when the service is not running (the test then fails saying so).
std::string ServiceBase();

using Fields = std::vector<std::pair<std::string, std::string>>;

// Runs a /_control/ command with the given fields; the reply's JSON.
Json::Value Control(const std::string& command, const Fields& fields = {});

// Tells the service to fail `times` requests (negative: all until reset) to `route` in the given way;
// `extra` may give the fault's "delay" (seconds), "ret" and "msg".
void Fault(const std::string& route, const std::string& mode, int times = -1, const Fields& extra = {});
// Tells the service to answer `times` requests to `route` with exactly these bytes as the body: replies
// that no JSON writer produces (nesting past any reader's limit, text that is not UTF-8).
void FaultBody(const std::string& route, const std::string& bytes, int times = -1);
// Requests the service received for a route, oldest first.
Json::Value Requests(const std::string& route);

// The text as the client keeps its errors (the ANSI code page).
std::string Ansi(const std::string& utf8);

// Records the reports of the client's request threads.
class RecordingListener : public DataListener {
public:
    struct Report {
        std::string kind;
        int result = -1;
        std::string error;
        std::shared_ptr<void> block;
    };

    void OnLoginDone(int result, std::string error, std::unique_ptr<LoginThreadParam> block) override;
    void OnStartLessonDone(int result, std::string error, std::unique_ptr<StartLessonParam> block) override;
    void OnCourseListDone(int result, std::string error, std::unique_ptr<CourseListQueryParam> block) override;
    void OnClassResDone(int result, std::string error, std::unique_ptr<ClassResQueryParam> block) override;

    // Waits up to `milliseconds` for `count` reports in all.
    bool WaitFor(size_t count, int milliseconds);
    std::vector<Report> Reports();

private:
    void Add(Report report);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

class ServiceTest : public ::testing::Test {
protected:
    ServiceTest();

    void SetUp() override;

    // Writes runmode.ini with the given [run] lines (the service's address unless told otherwise).
    void WriteRunMode(const std::string& lines);
    // The whole sign-in on this thread; true when it succeeded, with the block's error in `error`.
    bool SignIn(const std::string& account, const std::string& password, std::string* error = nullptr);
    // Signs in the fixture teacher and expects success.
    void SignInTeacher();

    // An address nothing listens on (a port the system just handed out and closed again).
    static std::string DeadAddress();

    Utils::FixedNowScope m_now;
    TestSupport::TempFolder m_folder;
    std::wstring m_runModePath;
    std::unique_ptr<CDbManager> m_store;
    UserInfo m_user;
    std::shared_ptr<RecordingListener> m_listener;
    std::unique_ptr<WebApiClient> m_client;
};

} // namespace ServiceTesting
