// Starting and stopping the server thread: restarts, a busy port, the stop protocol and its bounds.

#include "tests/classroomserver/ServerTestSupport.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <thread>

namespace {

using namespace ServerTest;

ULONGLONG Elapsed(ULONGLONG since)
{
    return GetTickCount64() - since;
}

bool Answers(const HttpServerThreadParam& param)
{
    const RawReply reply = Get(static_cast<uint16_t>(param.port), "/pulse?x=1", 3000);
    return reply.replied && reply.status == 200;
}

TEST(ServerLifecycle, StartsStopsAndStartsAgain)
{
    HttpServerThreadParam param;
    ASSERT_TRUE(StartRecordingServer(param));
    EXPECT_TRUE(Answers(param));
    EXPECT_FALSE(StartHttpServerThread(param)); // its thread still runs

    ASSERT_TRUE(StopHttpServerThread(&param, 200));
    EXPECT_EQ(nullptr, param.threadHandle);
    EXPECT_FALSE(Answers(param));
    EXPECT_TRUE(StopHttpServerThread(&param, 200)); // nothing left to stop

    ASSERT_TRUE(StartHttpServerThread(param));
    ASSERT_TRUE(WaitUntilListening(param, 10000));
    EXPECT_TRUE(Answers(param));
    EXPECT_TRUE(StopHttpServerThread(&param, 200));
}

std::atomic<int> g_portBusyTold{0};
std::atomic<uint16_t> g_portBusyPort{0};

void RecordPortBusy(uint16_t port, void*)
{
    g_portBusyPort = port;
    ++g_portBusyTold;
}

// Another program listening on the classroom port, as the teacher's machine may have.
class HeldPort {
public:
    explicit HeldPort(uint16_t port)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in any = {};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        m_held = bind(m_socket, reinterpret_cast<const sockaddr*>(&any), sizeof(any)) == 0 && listen(m_socket, 4) == 0;
    }
    ~HeldPort()
    {
        Release();
        WSACleanup();
    }
    bool Held() const { return m_held; }
    void Release()
    {
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
    bool m_held = false;
};

bool WaitUntilTold(int count, DWORD timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    while (g_portBusyTold.load() < count) {
        if (Elapsed(start) > timeoutMs)
            return false;
        Sleep(10);
    }
    return true;
}

// The port held by another program: the teacher is told once, with the port, and the server takes the
// port as soon as it is free; a stop while it waits ends the thread at once.
TEST(ServerLifecycle, AHeldPortIsToldOnceAndTakenWhenFreed)
{
    for (const bool freed : {true, false}) {
        SCOPED_TRACE(freed ? "port freed" : "stopped while waiting");
        g_portBusyTold = 0;
        const uint16_t port = FreePort();
        HeldPort blocker(port);
        ASSERT_TRUE(blocker.Held());

        HttpServerThreadParam param;
        param.onGet = &RecordingGet;
        param.onPost = &RecordingPost;
        param.onPortBusy = &RecordPortBusy;
        param.port = port;
        ASSERT_TRUE(StartHttpServerThread(param));
        ASSERT_TRUE(WaitUntilTold(1, 10000));
        EXPECT_EQ(port, g_portBusyPort.load());
        EXPECT_EQ("couldn't bind to port " + std::to_string(port) + ".", CHttpServer::Instance().LastError());
        // It goes on trying past its first retry.
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(param.threadHandle, CHttpServer::kBindRetryMs + 500));
        EXPECT_EQ(1, g_portBusyTold.load()) << "told once, not at every try";
        if (freed) {
            blocker.Release();
            ASSERT_TRUE(WaitUntilListening(param, 2 * CHttpServer::kBindRetryMs + 10000));
            EXPECT_TRUE(Answers(param));
            EXPECT_TRUE(StopHttpServerThread(&param, kTearDownStopMs));
        } else {
            const ULONGLONG start = GetTickCount64();
            EXPECT_TRUE(StopHttpServerThread(&param, kTearDownStopMs));
            EXPECT_LT(Elapsed(start), static_cast<ULONGLONG>(CHttpServer::kBindRetryMs)) << "the wait ends at the stop";
            EXPECT_FALSE(Answers(param));
        }
        EXPECT_EQ(nullptr, param.threadHandle);
    }
}

TEST(ServerLifecycle, ASecondLoopIsRefusedWhileOneRuns)
{
    HttpServerThreadParam param;
    ASSERT_TRUE(StartRecordingServer(param));
    EXPECT_FALSE(CHttpServer::Instance().Run(nullptr));
    EXPECT_EQ("Http server is already running.", CHttpServer::Instance().LastError());
    EXPECT_TRUE(Answers(param));
    EXPECT_TRUE(StopHttpServerThread(&param, 200));
}

// A stop's time (half of what StopHttpServerThread is given) only bounds it: with nothing under way the
// loop ends at once rather than waiting it out, which is what leaving the program waited for.
const DWORD kLongStopMs = 120000;
// Far less than the stop's bound and far more than a loaded machine takes to end an idle loop.
const ULONGLONG kWellWithinTheBoundMs = 30000;

// A request's first line, sent alone on a connection of its own; the rest follows when told.
class HalfSentRequest {
public:
    explicit HalfSentRequest(uint16_t port) : m_socket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const DWORD timeout = 30000;
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        m_sent = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            send(m_socket, kFirstLine, static_cast<int>(sizeof(kFirstLine) - 1), 0) > 0;
    }
    ~HalfSentRequest() { closesocket(m_socket); }
    HalfSentRequest(const HalfSentRequest&) = delete;
    HalfSentRequest& operator=(const HalfSentRequest&) = delete;

    bool Sent() const { return m_sent; }

    // Sends the rest and reads the reply's status line; empty when none came.
    std::string Finish()
    {
        if (send(m_socket, kRest, static_cast<int>(sizeof(kRest) - 1), 0) <= 0)
            return std::string();
        char reply[256] = {};
        const int got = recv(m_socket, reply, sizeof(reply) - 1, 0);
        const std::string text = got > 0 ? std::string(reply, static_cast<size_t>(got)) : std::string();
        return text.substr(0, text.find("\r\n"));
    }

private:
    static constexpr char kFirstLine[] = "GET /pulse?x=2 HTTP/1.1\r\n";
    static constexpr char kRest[] = "Host: a\r\nConnection: close\r\n\r\n";
    SOCKET m_socket;
    bool m_sent = false;
};

TEST(ServerLifecycle, AStopWithNothingUnderWayLeavesWithoutWaitingOutItsTime)
{
    HttpServerThreadParam param;
    ASSERT_TRUE(StartRecordingServer(param));
    // A served phone's connection kept open between requests is no work of the server's.
    EXPECT_TRUE(Answers(param));
    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(StopHttpServerThread(&param, kLongStopMs));
    EXPECT_LT(Elapsed(start), kWellWithinTheBoundMs);
    EXPECT_EQ(nullptr, param.threadHandle);
}

// A request on its way in when the stop comes is answered, and the server serves meanwhile; the stop
// then leaves without waiting out its time.
TEST(ServerLifecycle, AStopAnswersTheRequestUnderWayAndServesMeanwhileThenLeaves)
{
    HttpServerThreadParam param;
    ASSERT_TRUE(StartRecordingServer(param));
    HalfSentRequest underWay(static_cast<uint16_t>(param.port));
    ASSERT_TRUE(underWay.Sent());
    Sleep(300);
    bool stopped = false;
    std::thread stopper([&] { stopped = StopHttpServerThread(&param, kLongStopMs); });
    Sleep(300);
    const bool answeredWhileStopping = Answers(param);
    const std::string status = underWay.Finish();
    const ULONGLONG finished = GetTickCount64();
    stopper.join();
    EXPECT_TRUE(answeredWhileStopping);
    EXPECT_EQ("HTTP/1.1 200 OK", status);
    EXPECT_TRUE(stopped);
    EXPECT_LT(Elapsed(finished), kWellWithinTheBoundMs);
}

TEST(ServerLifecycle, AStopOfZeroLeavesAtOnce)
{
    HttpServerThreadParam param;
    ASSERT_TRUE(StartRecordingServer(param));
    const HANDLE thread = param.threadHandle;
    const ULONGLONG start = GetTickCount64();
    if (!StopHttpServerThread(&param, 0)) {
        // The thread may need a moment to unwind; the handle is kept for that.
        EXPECT_EQ(thread, param.threadHandle);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(param.threadHandle, 30000));
        EXPECT_TRUE(StopHttpServerThread(&param, 0));
    }
    // Only a hang's bound: a stop of zero cannot linger to serve.
    EXPECT_LT(Elapsed(start), 30000u);
    EXPECT_EQ(nullptr, param.threadHandle);
}

// A stop that comes while the thread is still starting must not be lost.
TEST(ServerLifecycle, AStopRightAfterTheStartIsHonoured)
{
    for (int round = 0; round < 5; ++round) {
        HttpServerThreadParam param;
        param.onGet = &RecordingGet;
        param.onPost = &RecordingPost;
        param.port = FreePort();
        ASSERT_TRUE(StartHttpServerThread(param));
        // The program's own stop: room for a loaded machine that takes long to start the thread.
        EXPECT_TRUE(StopHttpServerThread(&param, 2000)) << "round " << round;
        EXPECT_FALSE(CHttpServer::Instance().IsListening());
    }
}

TEST(ServerLifecycle, AStopIsBoundedWhileAHandlerHoldsTheServer)
{
    HttpServerThreadParam param;
    ASSERT_TRUE(StartRecordingServer(param));
    ResetBlockedGet();
    RawReply blockedReply;
    std::thread client([&] { blockedReply = Get(static_cast<uint16_t>(param.port), "/block?x=1", 15000); });
    Sleep(200);

    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(StopHttpServerThread(&param, 300));
    // The handler holds the server until the test lets it go: a stop that came back did not wait for it.
    EXPECT_LT(Elapsed(start), 30000u);
    ASSERT_NE(nullptr, param.threadHandle);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(param.threadHandle, 0)); // not killed

    ReleaseBlockedGet();
    client.join();
    EXPECT_TRUE(blockedReply.replied);
    EXPECT_TRUE(StopHttpServerThread(&param, 2000));
    EXPECT_EQ(nullptr, param.threadHandle);
}

TEST(ServerLifecycle, OnlyThisMachineMayEndAPendingStop)
{
    HttpServerThreadParam param;
    ASSERT_TRUE(StartRecordingServer(param));
    // A request on its way in keeps the stopping server serving until it is answered.
    HalfSentRequest underWay(static_cast<uint16_t>(param.port));
    ASSERT_TRUE(underWay.Sent());
    Sleep(300);
    bool stopped = false;
    std::thread stopper([&] { stopped = StopHttpServerThread(&param, kLongStopMs); });
    Sleep(300);
    // Another loopback address stands for a phone: the server sees a peer that is not 127.0.0.1.
    SendOptions fromElsewhere;
    fromElsewhere.timeoutMs = 3000;
    fromElsewhere.sourceAddress = "127.0.0.2";
    const RawReply remote =
        SendRaw(static_cast<uint16_t>(param.port),
                "GET /Quit_S?timeout=0 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", fromElsewhere);
    Sleep(200);
    const bool stillServing = Answers(param);
    EXPECT_EQ("HTTP/1.1 200 OK", underWay.Finish());
    stopper.join();
    EXPECT_TRUE(remote.replied);
    EXPECT_EQ(403, remote.status);
    EXPECT_TRUE(stillServing);
    EXPECT_TRUE(stopped);
}

} // namespace
