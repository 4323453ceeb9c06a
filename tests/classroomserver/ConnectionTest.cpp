// Connections as clients really use them: half-closed after the request, pipelined, and hostile ones
// that trickle or hoard, against which the server must keep answering the classroom.

#include "tests/classroomserver/ServerTestSupport.h"
#include "tests/support/LoopbackFlood.h"
#include "tests/support/LoopbackSocket.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace ServerTest;

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class Connections : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartRecordingServer(param_)); }
    static void TearDownTestSuite() { EXPECT_TRUE(StopHttpServerThread(&param_, kTearDownStopMs)); }
    static uint16_t Port() { return static_cast<uint16_t>(param_.port); }
    static HttpServerThreadParam param_;
};

HttpServerThreadParam Connections::param_;

// A client may shut its sending side once its request is out; the reply must still reach it, or a phone
// retries an answer that was stored and it arrives twice.
TEST_F(Connections, HalfClosedClientsGetEveryReplyTheirRequestsEarned)
{
    const std::string body = "--B\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n9\r\n--B--\r\n";
    const std::string post = "POST /upload HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data; boundary=B\r\n"
                             "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    struct Case {
        const char* what;
        std::string request;
        int replies; // 200 replies that must arrive
        int posts; // times the POST handler must run
    };
    const Case cases[] = {
        {"GET, connection closed", "GET /pulse?x=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 1, 0},
        {"GET, kept alive", "GET /pulse?x=1 HTTP/1.1\r\nHost: a\r\n\r\n", 1, 0},
        {"GET, HTTP/1.0", "GET /pulse?x=1 HTTP/1.0\r\n\r\n", 1, 0},
        {"multipart POST", post, 1, 1},
        {"three pipelined GETs",
         "GET /pulse?n=1 HTTP/1.1\r\nHost: a\r\n\r\nGET /pulse?n=2 HTTP/1.1\r\nHost: a\r\n\r\n"
         "GET /pulse?n=3 HTTP/1.1\r\nHost: a\r\n\r\n",
         3, 0},
        {"pipelined POST and GET", post + "GET /pulse?n=2 HTTP/1.1\r\nHost: a\r\n\r\n", 2, 1},
    };
    SendOptions halfClosed;
    halfClosed.halfClose = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = RecordedPosts();
        const RawReply reply = SendRaw(Port(), c.request, halfClosed);
        EXPECT_EQ(c.replies, Occurrences(reply.raw, " 200 OK\r\n")) << reply.raw;
        EXPECT_EQ(before + c.posts, RecordedPosts());
    }
}

// The same requests from a client that keeps its sending side open: pipelined replies come in order.
TEST_F(Connections, PipelinedRequestsAreAnsweredInOrder)
{
    const RawReply reply = SendRaw(Port(),
                                   "GET /pulse?n=1 HTTP/1.1\r\nHost: a\r\n\r\nGET /pulse?n=2 HTTP/1.1\r\n"
                                   "Host: a\r\n\r\nGET /pulse?n=3 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    const size_t first = reply.raw.find("pulse?n=1");
    const size_t second = reply.raw.find("pulse?n=2");
    const size_t third = reply.raw.find("pulse?n=3");
    ASSERT_NE(std::string::npos, third) << reply.raw;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(3, Occurrences(reply.raw, " 200 OK\r\n"));
}

// Raw connections that a test drives by hand: connected at once, in order, from 127.0.0.1 or the given
// loopback address, then fed and watched together.
class Crowd {
public:
    Crowd(uint16_t port, int count, const char* sourceAddress = nullptr)
    {
        for (int i = 0; i < count; ++i) {
            SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            if (sourceAddress != nullptr) {
                sockaddr_in source = {};
                source.sin_family = AF_INET;
                inet_pton(AF_INET, sourceAddress, &source.sin_addr);
                bind(s, reinterpret_cast<const sockaddr*>(&source), sizeof(source));
            }
            sockaddr_in target = {};
            target.sin_family = AF_INET;
            target.sin_port = htons(port);
            target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const DWORD sendTimeoutMs = 5000;
            setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendTimeoutMs),
                       sizeof(sendTimeoutMs));
            const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0;
            m_members.push_back({s, connected, std::string()});
        }
    }
    ~Crowd()
    {
        for (const Member& member : m_members)
            closesocket(member.socket);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    void Send(int index, const std::string& bytes)
    {
        if (m_members[index].open)
            TestSupport::SendAll(m_members[index].socket, bytes);
    }
    void SendToEach(const std::string& bytes)
    {
        for (size_t i = 0; i < m_members.size(); ++i)
            Send(static_cast<int>(i), bytes);
    }
    // Reads what has arrived; a connection the server has closed no longer counts.
    int OpenCount()
    {
        int open = 0;
        for (Member& member : m_members) {
            Drain(member);
            open += member.open ? 1 : 0;
        }
        return open;
    }
    bool IsOpen(int index)
    {
        Drain(m_members[index]);
        return m_members[index].open;
    }
    // Every byte that arrived on any of them.
    std::string Received() const
    {
        std::string all;
        for (const Member& member : m_members)
            all += member.received;
        return all;
    }
    const std::string& Received(int index)
    {
        Drain(m_members[index]);
        return m_members[index].received;
    }

private:
    struct Member {
        SOCKET socket;
        bool open;
        std::string received;
    };

    static void Drain(Member& member)
    {
        char buffer[4096];
        for (int reads = 0; member.open && reads < 64; ++reads) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(member.socket, &readable);
            timeval now = {0, 0};
            if (select(0, &readable, nullptr, nullptr, &now) <= 0)
                return;
            const int n = recv(member.socket, buffer, sizeof(buffer), 0);
            if (n <= 0)
                member.open = false;
            else
                member.received.append(buffer, static_cast<size_t>(n));
        }
    }

    std::vector<Member> m_members;
};

ULONGLONG Since(ULONGLONG start)
{
    return GetTickCount64() - start;
}

// Waits while `busy` holds: bounded only so that a server that never gets there ends the test, far past
// what a loaded machine takes.
void WaitWhile(const std::function<bool()>& busy)
{
    const ULONGLONG start = GetTickCount64();
    while (busy() && Since(start) < 60000)
        Sleep(20);
}

// A server of its own for each test, started with the limits the test lowers.
class LimitedConnections : public testing::Test {
protected:
    void StartWith(const ConnectionLimits& limits)
    {
        CHttpServer::Instance().SetConnectionLimits(limits);
        ASSERT_TRUE(StartRecordingServer(m_param));
    }
    void TearDown() override
    {
        EXPECT_TRUE(StopHttpServerThread(&m_param, kTearDownStopMs));
        CHttpServer::Instance().SetConnectionLimits(ConnectionLimits());
        CHttpServer::Instance().SetIdleTimeout(CHttpServer::kDefaultIdleTimeoutSeconds);
    }
    uint16_t Port() const { return static_cast<uint16_t>(m_param.port); }

    HttpServerThreadParam m_param;
};

// Clients that send a header line every so often, for ever: each is closed once its request is late,
// however steadily it trickles, while phones keep being answered.
TEST_F(LimitedConnections, SlowClientsAreClosedAtTheirDeadlineWhilePhonesAreServed)
{
    ConnectionLimits limits;
    limits.requestGraceSeconds = 2;
    // Slow clients and phones come from one address here, which may hold every slot: the subject is the
    // deadline that frees them.
    limits.maxConnectionsPerAddress = limits.maxConnections;
    StartWith(limits);
    const ULONGLONG start = GetTickCount64();
    Crowd slow(Port(), 200);
    ASSERT_EQ(200, slow.OpenCount());
    slow.SendToEach("GET /pulse?slow=1 HTTP/1.1\r\n");

    int answered = 0;
    int asked = 0;
    ULONGLONG allClosedAfter = 0;
    ULONGLONG lastDrip = 0;
    // Bounded far past the deadline, for a loaded machine: without one, the trickle would hold them for good.
    while (Since(start) < 60000 && (asked < 60 || allClosedAfter == 0)) {
        if (asked < 60) {
            const RawReply reply = Get(Port(), "/myanswer?uid=s" + std::to_string(asked) + "&xsda=A");
            answered += reply.status == 200 ? 1 : 0;
            ++asked;
        }
        if (Since(start) - lastDrip >= 300) {
            slow.SendToEach("X-Trickle: 1\r\n");
            lastDrip = Since(start);
        }
        if (allClosedAfter == 0 && slow.OpenCount() == 0)
            allClosedAfter = Since(start);
        Sleep(25);
    }
    EXPECT_EQ(60, answered);
    EXPECT_NE(0u, allClosedAfter) << slow.OpenCount() << " slow connections still open";
    EXPECT_GE(allClosedAfter, 2000u) << "closed before their deadline";
    EXPECT_EQ("", slow.Received()); // closed without a reply
}

// The deadline runs from a request's first byte: a kept-alive connection may rest between requests for
// longer than the grace (its idle time-out bounds the rest).
TEST_F(LimitedConnections, AKeptAliveConnectionMayRestBetweenRequests)
{
    ConnectionLimits limits;
    limits.requestGraceSeconds = 1;
    StartWith(limits);
    Crowd phone(Port(), 1);
    phone.Send(0, "GET /pulse?n=1 HTTP/1.1\r\nHost: a\r\n\r\n");
    Sleep(2500);
    phone.Send(0, "GET /pulse?n=2 HTTP/1.1\r\nHost: a\r\n\r\n");
    WaitWhile([&] { return Occurrences(phone.Received(0), " 200 OK\r\n") < 2; });
    EXPECT_EQ(2, Occurrences(phone.Received(0), " 200 OK\r\n")) << phone.Received(0);
}

// A handler may hold the server's thread for longer than the grace (a remote's request waits for the
// lesson window): that time is the server's, not the phones'. Phones that connected and sent their requests
// at once while it was held are answered, whichever of the waiting sockets the server took in first.
TEST_F(LimitedConnections, RequestsSentAtOnceAreAnsweredAfterTheServerWasHeldBeyondTheGrace)
{
    ConnectionLimits limits;
    limits.requestGraceSeconds = 1;
    StartWith(limits);
    // The server takes ready sockets in no fixed order; over a few rounds it takes the phones in before
    // the long hold in some of them.
    for (int round = 0; round < 4; ++round) {
        Crowd holders(Port(), 2);
        Sleep(100); // both taken in while the server is free
        holders.Send(0, "GET /hold?ms=400 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        Sleep(100); // the server is held
        // The phones and the long hold wait for the server together.
        Crowd phones(Port(), 8);
        phones.SendToEach("GET /pulse?round=" + std::to_string(round) +
                          " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        holders.Send(1, "GET /hold?ms=1500 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        WaitWhile([&] { return phones.OpenCount() > 0; });
        EXPECT_EQ(8, Occurrences(phones.Received(), " 200 OK\r\n")) << "round " << round;
    }
}

// A photo over a slow network takes longer than the grace; it is kept as long as it keeps the minimum
// rate.
TEST_F(LimitedConnections, ABodyKeepingTheMinimumRateMayTakeLongerThanTheGrace)
{
    ConnectionLimits limits;
    limits.requestGraceSeconds = 1;
    limits.minBytesPerSecond = 4096;
    StartWith(limits);
    const std::string body = "--B\r\nContent-Disposition: form-data; name=\"img1\"; filename=\"a.jpg\"\r\n\r\n" +
        std::string(24 * 1024, 'p') + "\r\n--B--\r\n";
    Crowd phone(Port(), 1);
    phone.Send(0,
               "POST /upload HTTP/1.1\r\nHost: a\r\nConnection: close\r\n"
               "Content-Type: multipart/form-data; boundary=B\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n");
    // About 8 KB a second, twice the minimum: three seconds in all. Each piece is due at its own time from
    // the start, so that a sleep a loaded machine lengthens is made up by the next pieces, not taken off
    // the rate.
    const size_t piece = 1024;
    const int before = RecordedPosts();
    const ULONGLONG start = GetTickCount64();
    for (size_t at = 0; at < body.size(); at += piece) {
        const ULONGLONG due = (at / piece + 1) * 125;
        const ULONGLONG now = Since(start);
        if (now < due)
            Sleep(static_cast<DWORD>(due - now));
        phone.Send(0, body.substr(at, piece));
    }
    WaitWhile([&] { return phone.IsOpen(0); });
    EXPECT_EQ(0u, phone.Received(0).find("HTTP/1.1 200 OK\r\n")) << phone.Received(0);
    EXPECT_EQ(before + 1, RecordedPosts());
}

// At the limit a newcomer is taken and the connection idle longest is closed instead, oldest first; the
// oldest of all, whose requests are under way, are not cut short and are answered once their requests
// are whole.
TEST_F(LimitedConnections, ANewcomerAtTheLimitClosesTheConnectionIdleLongest)
{
    ConnectionLimits limits;
    limits.maxConnections = 20;
    StartWith(limits);
    Crowd busy(Port(), 2);
    busy.SendToEach("GET /pulse?busy=1 HTTP/1.1\r\n");
    Sleep(400);
    Crowd idle(Port(), 18);
    Sleep(400);
    ASSERT_EQ(18, idle.OpenCount());

    Crowd newcomers(Port(), 5);
    newcomers.SendToEach("GET /pulse?new=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    WaitWhile([&] { return newcomers.OpenCount() > 0 || idle.OpenCount() > 13; });
    EXPECT_EQ(5, Occurrences(newcomers.Received(), " 200 OK\r\n")) << newcomers.Received();
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(i >= 5, idle.IsOpen(i)) << "idle connection " << i;
    EXPECT_EQ("", idle.Received());

    ASSERT_EQ(2, busy.OpenCount());
    busy.SendToEach("Host: a\r\nConnection: close\r\n\r\n");
    WaitWhile([&] { return busy.OpenCount() > 0; });
    EXPECT_EQ(2, Occurrences(busy.Received(), " 200 OK\r\n")) << busy.Received();
}

// When every connection has a request under way, a newcomer that sends none is closed after a short
// wait instead, and once the requests are answered the server takes newcomers again.
TEST_F(LimitedConnections, AnIdleNewcomerIsClosedWhenEveryConnectionHasARequestUnderWay)
{
    ConnectionLimits limits;
    limits.maxConnections = 20;
    StartWith(limits);
    Crowd busy(Port(), 20);
    busy.SendToEach("GET /pulse?busy=1 HTTP/1.1\r\n");
    Sleep(400);
    Crowd beyond(Port(), 5);
    WaitWhile([&] { return beyond.OpenCount() > 0; });
    EXPECT_EQ(0, beyond.OpenCount());
    EXPECT_EQ("", beyond.Received());
    ASSERT_EQ(20, busy.OpenCount());

    busy.SendToEach("Host: a\r\nConnection: close\r\n\r\n");
    WaitWhile([&] { return busy.OpenCount() > 0; });
    EXPECT_EQ(20, Occurrences(busy.Received(), " 200 OK\r\n"));
    EXPECT_EQ(200, Get(Port(), "/pulse?x=1").status);
}

// One address holds at most its share: its newcomers close its own connections idle longest, however
// few the others hold, and another address's connections are kept.
TEST_F(LimitedConnections, OneAddressHoldsAtMostItsShare)
{
    ConnectionLimits limits;
    limits.maxConnectionsPerAddress = 4;
    StartWith(limits);
    Crowd phone(Port(), 2, "127.0.0.2");
    Sleep(400);
    Crowd hoard(Port(), 10);
    WaitWhile([&] { return hoard.OpenCount() > 4; });
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(i >= 6, hoard.IsOpen(i)) << "hoarded connection " << i;
    EXPECT_EQ(2, phone.OpenCount());
    phone.SendToEach("GET /pulse?n=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    WaitWhile([&] { return phone.OpenCount() > 0; });
    EXPECT_EQ(2, Occurrences(phone.Received(), " 200 OK\r\n")) << phone.Received();
}

// A class behind one address (a hotspot's) while a flood holds the slots, from that address or another:
// connections that are idle or whose requests never end yield to the phones' whole requests, one for each
// phone, and the flood keeps the rest of its slots.
TEST_F(LimitedConnections, PhonesWholeRequestsAreServedWhateverFloodsTheSlots)
{
    const char* const trickle = "GET /pulse?slow=1 HTTP/1.1\r\n";
    const struct {
        const char* what;
        const char* floodAddress; // null: the phones' own
        const char* floodBytes;
        int perAddress;
    } cases[] = {
        {"idle, the phones' address at its share", nullptr, "", 6},
        {"half-sent, the phones' address at its share", nullptr, trickle, 6},
        {"half-sent, every slot held by another address", "127.0.0.2", trickle, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectionLimits limits;
        limits.maxConnections = 12;
        limits.maxConnectionsPerAddress = c.perAddress;
        // The flood's requests never end: past the grace they would be closed as late, and its idle
        // connections past the idle time-out, which on a loaded machine can come before the phones are
        // done. Only the yielding is under test here.
        limits.requestGraceSeconds = 3600;
        CHttpServer::Instance().SetIdleTimeout(3600);
        StartWith(limits);
        {
            Crowd flood(Port(), 12, c.floodAddress);
            flood.SendToEach(c.floodBytes);
            Sleep(400);
            // Its newcomers beyond the share have been kept a while and then gone, or made room.
            WaitWhile([&] { return flood.OpenCount() > c.perAddress; });
            const int floodLeft = flood.OpenCount() - 4;
            Crowd phones(Port(), 4);
            phones.SendToEach("GET /pulse?n=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
            WaitWhile([&] { return phones.OpenCount() > 0; });
            EXPECT_EQ(4, Occurrences(phones.Received(), " 200 OK\r\n")) << phones.Received();
            WaitWhile([&] { return flood.OpenCount() > floodLeft; });
            EXPECT_EQ(floodLeft, flood.OpenCount());
            EXPECT_EQ("", flood.Received());
        }
        EXPECT_TRUE(StopHttpServerThread(&m_param, kTearDownStopMs));
    }
}

// A class behind one address (a school hotspot's, a shared laptop's) while a thousand connections of that
// address send nothing or trickle, each opened again as soon as the server closes it: every phone's whole
// request is answered, with the server's own limits. Each answer holds the server's thread a moment, as
// storing it does, while the flood's newcomers queue up to be taken in together with the phones.
TEST_F(LimitedConnections, AClassBehindOneAddressIsAnsweredWhateverFloodsFromIt)
{
    using Kind = TestSupport::CLoopbackFlood::Kind;
    const char* const hotspot = "127.0.0.2";
    const struct {
        const char* what;
        Kind kind;
    } cases[] = {
        {"idle", Kind::Idle},
        {"trickling", Kind::Trickle},
    };
    const int kFlood = 1000;
    const int kPhones = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith(ConnectionLimits());
        {
            TestSupport::CLoopbackFlood flood(Port(), kFlood, hotspot, c.kind);
            // Under way: every slot it may take is taken, and the server has closed some to make room.
            WaitWhile([&] { return flood.Opened() < kFlood || flood.Closed() < kFlood / 4; });
            ASSERT_GE(flood.Closed(), kFlood / 4);
            std::atomic<int> answered{0};
            std::vector<std::thread> phones;
            for (int i = 0; i < kPhones; ++i) {
                phones.emplace_back([&, i] {
                    SendOptions options;
                    options.sourceAddress = hotspot;
                    // Only ends a hang: a phone's connect may wait out a full backlog's retries.
                    options.timeoutMs = 60000;
                    const RawReply reply = SendRaw(Port(),
                                                   "GET /hold?ms=30&uid=s" + std::to_string(i) +
                                                       " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
                                                   options);
                    answered += reply.status == 200 ? 1 : 0;
                });
            }
            for (std::thread& phone : phones)
                phone.join();
            EXPECT_EQ(kPhones, answered.load());
        }
        EXPECT_TRUE(StopHttpServerThread(&m_param, kTearDownStopMs));
    }
}

// Bodies that stop part-way hold memory; the connection whose bytes take the total past the limit is
// closed, the others keep theirs, and a phone's small POST still gets through. Four of the bodies come
// at once, so that the server reads them in turns: the one closed gives its bytes back at once, and the
// others' next bytes are not judged against them. When the turns fall so is up to the machine: a few
// rounds make it likely that one of them shows it.
TEST_F(LimitedConnections, UnfinishedBodiesBeyondTheMemoryLimitAreClosed)
{
    const std::string head = "POST /upload HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data; boundary=B\r\n"
                             "Content-Length: 4000000\r\n\r\n";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ConnectionLimits limits;
        limits.maxUnfinishedBytes = 1u << 20;
        StartWith(limits);
        {
            // 400 KB and four times 160 KB: past the limit by less than any one of them holds.
            Crowd hoarders(Port(), 5);
            hoarders.Send(0, head + std::string(400 * 1024, 'p'));
            Sleep(300);
            std::vector<std::thread> together;
            for (int i = 1; i < 5; ++i)
                together.emplace_back([&, i] { hoarders.Send(i, head + std::string(160 * 1024, 'p')); });
            for (std::thread& sender : together)
                sender.join();
            WaitWhile([&] { return hoarders.OpenCount() == 5; });

            const int before = RecordedPosts();
            const RawReply small =
                PostMultipart(Port(), "multipart/form-data; boundary=B",
                              "--B\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n9\r\n--B--\r\n");
            EXPECT_EQ(200, small.status);
            EXPECT_EQ(before + 1, RecordedPosts());
            EXPECT_EQ(4, hoarders.OpenCount());
        }
        EXPECT_TRUE(StopHttpServerThread(&m_param, kTearDownStopMs));
    }
}

} // namespace
