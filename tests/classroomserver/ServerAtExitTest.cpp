// The controller's classroom server at the teacher's exit: a request whose handler waits for the lesson
// window does not hold the exit up, and the server's thread has ended before the controller goes.

#include "classroomserver/HttpServer.h"
#include "classroomserver/RoutedClassroomServer.h"
#include "tests/classroomserver/RouterFixture.h"
#include "tests/classroomserver/ServerTestSupport.h"

#include <thread>

namespace {

using namespace RouterTest;

// The real server over the real router and controller, on a free port.
class ServerAtExit : public RouterFixture {
protected:
    ServerAtExit()
    {
        m_classroomServer = [this](CMainWnd& controller) {
            return std::unique_ptr<ClassroomServer>(new RoutedClassroomServer(controller, m_port));
        };
    }

    // A phone asks "getcourse" for a day the lesson window never comes to, so that its handler waits
    // up to RequestRouter::kCourseDataWaitMs; the controller goes during that wait, its window destroyed
    // first or not.
    void LeaveWhileARequestWaits(bool destroyWindowFirst)
    {
        m_lesson->ignoreDates = true;
        m_controller->StartHttpServer();
        ASSERT_TRUE(ShellTest::PumpFor([] { return CHttpServer::Instance().IsListening(); }, 10000));

        ServerTest::RawReply reply;
        std::thread phone([&] {
            reply = ServerTest::Get(m_port, std::string("/getcourse?uid=") + kTeacher + "&date=2024-03-18", 30000);
        });
        // The day was asked of the lesson window: the handler waits for it from now on.
        const bool waiting = ShellTest::PumpFor([&] { return !m_lesson->calls.empty(); }, 10000);
        const ULONGLONG start = GetTickCount64();
        if (destroyWindowFirst)
            m_controller->Destroy();
        m_controller.reset();
        const ULONGLONG took = GetTickCount64() - start;
        const bool listening = CHttpServer::Instance().IsListening();
        phone.join();

        EXPECT_TRUE(waiting);
        EXPECT_FALSE(listening) << "the server's thread outlived the controller";
        EXPECT_LT(took, static_cast<ULONGLONG>(RequestRouter::kCourseDataWaitMs / 2))
            << "the exit waited for the request";
        EXPECT_TRUE(reply.replied) << "the phone was answered before the server ended";
    }

    const uint16_t m_port = ServerTest::FreePort();
};

// Leaving from the lesson window: the controller's window is still up while it goes.
TEST_F(ServerAtExit, ARequestInItsWaitEndsBeforeTheControllerGoes)
{
    LeaveWhileARequestWaits(false);
}

// Leaving from the client dialog: the window is destroyed before the controller goes.
TEST_F(ServerAtExit, ARequestInItsWaitEndsBeforeTheControllerGoesAfterItsWindow)
{
    LeaveWhileARequestWaits(true);
}

} // namespace
