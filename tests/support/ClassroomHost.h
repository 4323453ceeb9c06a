#pragma once

// ClassroomHost: the classroom as the phones of the LAN find it, in-process. The real controller
// (CMainWnd, its message boxes answered) signed in online to the stand-in as the fixture teacher; class
// 7001 of 60 students chosen, the Friday lesson chosen and its multiple-choice exercise opened, each by
// the controller's own operations (class choice, lesson choice message, open-resource message); its
// classroom server, the request router over it, listening on a free port of 127.0.0.1, so that tests
// need no lock. The client dialog, the lesson window, the card service and the resource windows are
// the shell tests' recording stand-ins: the open exercise's overlay records what it is given.
//
//   class PhonesTest : public ServiceTesting::ClassroomHost {};
//   TEST_F(PhonesTest, ...) {
//       StartAnswering();
//       EXPECT_EQ("{\"status\":\"1\"}", Fetch("/myanswer?xsid=" + StudentUid(1) + "&...").body);
//       EXPECT_EQ(1u, Overlay().submitted.size());
//   }
//
// Requests run on a thread of their own while the test's thread serves the controller's window, as the
// program's UI thread does. The program that uses the host compiles it with the stand-in's fixtures
// (ServiceFixture.cpp, AnswerFixture.cpp), tests/classroomserver/ServerTestSupport.cpp, the shell
// tests' ControllerFakes.cpp and ShellTestSupport.cpp and the datastore tests' StoreFixture.cpp (the
// process's store outlives the cases' data roots: its notice at exit must not be a message box), and
// runs with the stand-in its sandbox starts (olvix_add_test's SERVICE).

#include "tests/classroomserver/ServerTestSupport.h"
#include "tests/shell/ControllerFakes.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/AnswerFixture.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ServiceTesting {

// The stand-in's students of class 7001: "7001001" ... "7001060".
extern const int kClassSize;
std::string StudentUid(int number);

// A request of the class's phones or remote: "/<path>?classid=7001<rest>".
std::string ClassQuery(const std::string& path, const std::string& rest);
// A whole reply of the classroom interface: HTTP 200 with one JSON object carrying "status".
bool IsWholeReply(const ServerTest::RawReply& reply);

class ClassroomHost : public AnswerServiceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The classroom server's port on 127.0.0.1.
    uint16_t Port() const { return m_port; }

    // What a phone gets for a GET of `target` ("/path?query") and for a multipart POST of `parts`.
    ServerTest::RawReply Fetch(const std::string& target);
    ServerTest::RawReply Send(const std::vector<ServerTest::SeenPart>& parts);
    // Runs `fn` on a thread of its own while this thread serves the controller (see ServerTest).
    bool RunOffUiThread(const std::function<void()>& fn, DWORD timeoutMs = 60000);

    // The open exercise's window and overlay, as the controller finds them.
    ShellTest::FakeResourceWindow& Window() { return *m_open.window; }
    ShellTest::FakeOverlay& Overlay() { return m_open.window->overlay; }
    // The overlay runs answering on the open exercise (the teacher's start).
    void StartAnswering() { Overlay().answering = true; }
    // Opens the lesson's exercise `xtid` as a click on its row of the lesson window does (the row as the
    // window builds it); the resource opened, null (with a failure) when the lesson has no such row.
    // The host opens kMultipleChoice.
    CourseResPtr OpenExercise(const std::string& xtid);

    // The teacher closes the lesson window for the client dialog: the open resource windows close with it
    // and the class is released, as the real window's close and end tell the controller.
    void LeaveLessonWindow();
    // The teacher chooses class `classId` of the first school in the client dialog; returns once the
    // class's lesson window is up and its students are loaded.
    void ChooseClass(const std::string& classId);

    std::unique_ptr<ShellTest::CacheRootScope> m_root;
    ShellTest::OpenRecord m_open;
    ShellTest::NeighbourLog m_log;
    std::unique_ptr<ShellTest::FakedController> m_controller;
    // Set before SetUp: every lesson window follows a chosen day or lesson as the real one does
    // (FakeLessonWindow::followsDays), those made for a later class choice too.
    bool m_lessonWindowsFollowDays = false;

    // What a fixture adds to the controller's neighbours before the controller is made.
    virtual void AddNeighbours(ControllerNeighbours&) { }

private:
    void SignInController();
    void ChooseLessonAndExercise();

    uint16_t m_port = 0;
    std::shared_ptr<CourseInfo> m_lesson;
};

// The class's phones, a thread each: phone i runs `phone` as StudentUid(i) with a random source seeded i,
// so that a run repeats. Join them off the UI thread when they wait on it.
class ClassPhones {
public:
    using Phone = std::function<void(const std::string& uid, std::mt19937& random)>;
    explicit ClassPhones(const Phone& phone);
    // The phones still running.
    int Left() const { return m_left; }
    void Join();

private:
    std::atomic<int> m_left{kClassSize};
    std::vector<std::thread> m_threads;
};

// A busy class's phones pulse this far apart, at random within the range, so that the class's load spreads
// over the UI thread's busy and free spells.
constexpr DWORD kPulseGapMinMs = 300;
constexpr DWORD kPulseGapMaxMs = 1000;

// One phone of a busy class: `pulses` "pulse" requests the gap above apart, and with one of them, chosen at
// random, its answer "BA" to the open exercise. A pulse not answered {"status":"1"} is told to `fault`; the
// answer's status and body ("200 {...}") go to `answered`. Each request waits at most `limitMs`.
void PulseAndAnswerOnce(uint16_t port, const std::string& uid, std::mt19937& random, int pulses, DWORD limitMs,
                        const std::function<void(const std::string& fault)>& fault,
                        const std::function<void(const std::string& reply)>& answered);

} // namespace ServiceTesting
