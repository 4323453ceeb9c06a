#include "tests/support/ServiceFixture.h"

#include "foundation/DateUtils.h"
#include "webclient/Starters.h"

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <set>
#include <thread>

using namespace ServiceTesting;

namespace {

class ClientLifetimeTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        SignInTeacher();
    }
};

} // namespace

TEST_F(ClientLifetimeTest, DestroyingTheClientWaitsForItsRequestThreads)
{
    Fault("/Course/lists", "slow", 1, {{"delay", "2"}});
    ASSERT_TRUE(QueryCourseListAsync(*m_client, kClass60, std::string(kFriday) + " 00:00:00", ""));
    // Destroy the client only once its request is in flight.
    for (int i = 0; i < 100 && Requests("/Course/lists").size() == 0; ++i)
        Sleep(50);
    ASSERT_EQ(1u, Requests("/Course/lists").size());
    const ULONGLONG started = GetTickCount64();
    m_client.reset();
    // The reply came after its two seconds and was stored and reported before the client went.
    EXPECT_GE(GetTickCount64() - started, 1000u);
    const auto reports = m_listener->Reports();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(1, reports[0].result);
    CourseList courses;
    ASSERT_TRUE(m_store->LoadCourses(kClass60, kTeacherUid, Utils::ToDayStartEpochString(Utils::DateTime{2024, 3, 15}),
                                     courses));
    EXPECT_EQ(4u, courses.size());
}

TEST_F(ClientLifetimeTest, DestroyingTheClientGivesUpOnAWorkerPastItsLimit)
{
    // A worker that outlasts any transfer's limits; it never touches the client, so the client may go.
    const SharedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const DWORD kWorkerMs = WebApiClient::kWorkerJoinMs + 20000;
    const SharedHandle worker =
        m_client->StartWorker([release, kWorkerMs] { WaitForSingleObject(release.Get(), kWorkerMs); });
    ASSERT_TRUE(worker);
    const ULONGLONG started = GetTickCount64();
    m_client.reset();
    const ULONGLONG waited = GetTickCount64() - started;
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(worker.Get(), 0)) << "the client waited it out";
    SetEvent(release.Get());
    EXPECT_GE(waited, WebApiClient::kWorkerJoinMs - 100);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(worker.Get(), 60000));
}

// Whatever a request thread's work raises ends that work alone, with a readable error: the program goes
// on, and so do the client's next requests.
TEST_F(ClientLifetimeTest, AFailureRaisedOnARequestThreadEndsThatRequestAlone)
{
    struct Case {
        const char* what;
        std::function<void()> work;
    };
    const Case cases[] = {
        {"a standard exception", [] { throw std::runtime_error("internal detail"); }},
        {"memory running out", [] { throw std::bad_alloc(); }},
        {"a value that is no exception", [] { throw 42; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_client->SetLastErrorText("earlier");
        const SharedHandle worker = m_client->StartWorker(c.work);
        ASSERT_TRUE(worker);
        ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(worker.Get(), 60000));
        EXPECT_EQ(Ansi("请求未能完成：程序内部出错"), m_client->GetLastErrorText());
    }
    EXPECT_TRUE(m_client->QueryCourseList(kClass60, std::string(kFriday) + " 00:00:00", ""))
        << m_client->GetLastErrorText();
}

TEST_F(ClientLifetimeTest, StoppingClientStartsAndSendsNothing)
{
    m_client->RunControl().SetState(Utils::kRunStateStop);
    EXPECT_FALSE(QueryCourseListAsync(*m_client, kClass60, std::string(kFriday) + " 00:00:00", ""));
    EXPECT_FALSE(LoginAsync(*m_client, kTeacherAccount, kTeacherPassword));
    EXPECT_FALSE(m_client->QueryCourseList(kClass60, std::string(kFriday) + " 00:00:00", ""));
    EXPECT_EQ(0u, Requests("/Course/lists").size());
    EXPECT_TRUE(m_client->WaitForWorkers(0));
    EXPECT_TRUE(m_listener->Reports().empty());
}

TEST_F(ClientLifetimeTest, ConcurrentReportsEachCarryTheirOwnError)
{
    Fault("/Course/lists", "error", 1, {{"msg", "课程列表出错"}});
    Fault("/Course/lecturesList", "error", 1, {{"msg", "资源列表出错"}});
    ASSERT_TRUE(QueryCourseListAsync(*m_client, kClass60, std::string(kFriday) + " 00:00:00", ""));
    ASSERT_TRUE(QueryClassResAsync(*m_client, "0", kFridayLesson));
    ASSERT_TRUE(m_listener->WaitFor(2, 20000));
    for (const auto& report : m_listener->Reports()) {
        EXPECT_EQ(0, report.result);
        EXPECT_EQ(Ansi(report.kind == "courseList" ? "课程列表出错" : "资源列表出错"), report.error);
    }
}

TEST(ClientLastErrorTest, WritersAndReadersOnManyThreadsSeeWholeTexts)
{
    UserInfo user;
    WebApiClient client(&user);
    // Short texts live inside the string object, long ones on the heap: switching between them
    // reallocates while other threads read.
    const std::set<std::string> written = {"短", std::string(300, 'x'), std::string(5000, 'y'),
                                           "一个相当长的错误说明，用来让字符串重新分配内存"};
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            auto it = written.begin();
            for (int i = 0; i < 20000; ++i) {
                client.SetLastErrorText(*it);
                if (++it == written.end())
                    it = written.begin();
                const std::string read = client.GetLastErrorText();
                if (!written.count(read))
                    torn = true;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(torn);
}

TEST(ClientThreadErrorTest, AThreadGivenAnEndedThreadsIdStartsWithoutItsError)
{
    UserInfo user;
    WebApiClient client(&user);
    // The system hands out the id of an ended thread again; each thread here leaves an error behind,
    // until one of them has an id that an earlier one had.
    const int kMaxThreads = 5000;
    std::set<DWORD> used;
    bool reused = false;
    std::string inherited;
    int started = 0;
    for (; started < kMaxThreads && !reused; ++started) {
        std::thread([&] {
            const DWORD id = GetCurrentThreadId();
            reused = used.count(id) != 0;
            if (reused)
                inherited = client.GetThreadErrorText();
            used.insert(id);
            client.SetLastErrorText("failed on thread " + std::to_string(id));
        }).join();
    }
    ASSERT_TRUE(reused) << "no thread id came back within " << kMaxThreads << " threads";
    EXPECT_EQ("", inherited) << "after " << started << " threads";
}
