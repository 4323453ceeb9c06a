#include "tests/datastore/CacheFixture.h"

#include "datastore/CacheThreads.h"
#include "datastore/CachedFiles.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpTransfer.h"
#include "foundation/ThreadRegistry.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using CacheTesting::CacheTest;
using CacheTesting::ListFiles;
using CacheTesting::RecordingProgress;

std::vector<std::string> Drain(CCacheQueue& queue)
{
    std::vector<std::string> ids;
    for (std::string id = queue.Pop(); !id.empty(); id = queue.Pop())
        ids.push_back(id);
    return ids;
}

template<typename Condition> bool WaitUntil(Condition condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(CacheQueueTest, IdsAreQueuedOnceInTheirLatestPlace)
{
    CCacheQueue queue;
    queue.PushBack("a");
    queue.PushBack("b");
    queue.PushBack("c");
    queue.PushBack("a"); // moves to the back
    queue.PushFront("c"); // moves to the front
    queue.PushBack("");
    EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), Drain(queue));
    EXPECT_EQ("", queue.Pop());
}

TEST(CacheQueueTest, FinishedAndActiveIdsAreNotQueuedAgain)
{
    CCacheQueue queue;
    queue.PushBack("a");
    queue.PushBack("b");
    ASSERT_EQ("a", queue.Pop());
    EXPECT_TRUE(queue.IsActive("a"));
    queue.PushBack("a"); // being cached right now
    queue.PushFront("a");
    EXPECT_FALSE(queue.IsPending("a"));
    queue.MarkDone("a");
    EXPECT_TRUE(queue.IsDone("a"));
    queue.PushFront("a");
    EXPECT_EQ((std::vector<std::string>{"b"}), Drain(queue));

    queue.Requeue("a");
    EXPECT_FALSE(queue.IsDone("a"));
    EXPECT_EQ("a", queue.Pop());
}

TEST(CacheQueueTest, RequeueDuringARunAsksForOneMoreRun)
{
    CCacheQueue queue;
    queue.PushBack("a");
    ASSERT_EQ("a", queue.Pop());
    queue.Requeue("a");
    queue.MarkDone("a");
    EXPECT_FALSE(queue.IsDone("a"));
    EXPECT_EQ("a", queue.Pop());
    queue.MarkDone("a");
    EXPECT_TRUE(queue.IsDone("a"));
}

TEST(CacheQueueTest, RemoveDropsWaitingIdsOnly)
{
    CCacheQueue queue;
    queue.PushBack("a");
    queue.PushBack("b");
    ASSERT_EQ("a", queue.Pop());
    queue.MarkDone("a");
    queue.Remove("b");
    queue.Remove("a");
    EXPECT_EQ(0u, queue.PendingCount());
    EXPECT_TRUE(queue.IsDone("a"));
}

// The row menu's download and re-download queue behind what already waits; its cancel forgets the id.
TEST(CacheQueueTest, RequeueAtBackQueuesBehindWhatWaitsAndCancelForgetsTheId)
{
    CCacheQueue queue;
    queue.PushBack("a");
    queue.PushBack("b");
    ASSERT_EQ("a", queue.Pop());
    queue.MarkDone("a");
    queue.PushBack("c");
    queue.RequeueAtBack("a"); // finished: forgotten and queued again
    queue.RequeueAtBack("b"); // waiting: moves to the back
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), Drain(queue));
    for (const char* id : {"a", "b", "c"})
        queue.MarkDone(id);

    queue.PushBack("x");
    queue.Cancel("x");
    queue.Cancel("a");
    EXPECT_EQ(0u, queue.PendingCount());
    EXPECT_FALSE(queue.IsDone("a"));
    EXPECT_TRUE(queue.IsDone("b"));
    queue.PushBack("a"); // no longer finished: it may be fetched again
    EXPECT_EQ("a", queue.Pop());
    queue.Cancel("a"); // an active id finishes its run
    EXPECT_TRUE(queue.IsActive("a"));
}

// The lesson window keeps finished only the ids of the lesson it shows; what waits or is being cached
// is left alone, and an id forgotten may be queued again.
TEST(CacheQueueTest, KeepFinishedForgetsOnlyFinishedIdsOutsideTheKeptOnes)
{
    CCacheQueue queue;
    for (const char* id : {"kept", "old", "active", "waiting"})
        queue.PushBack(id);
    for (int i = 0; i < 2; ++i)
        queue.MarkDone(queue.Pop());
    ASSERT_EQ("active", queue.Pop());
    queue.KeepFinished({"kept"});
    EXPECT_TRUE(queue.IsDone("kept"));
    EXPECT_FALSE(queue.IsDone("old"));
    EXPECT_TRUE(queue.IsActive("active"));
    EXPECT_TRUE(queue.IsPending("waiting"));
    queue.PushBack("old");
    queue.PushBack("kept");
    EXPECT_EQ((std::vector<std::string>{"waiting", "old"}), Drain(queue));
}

TEST(CacheThreadTest, RunWithoutQueueEndsAtOnce)
{
    CScCacheThread* thread = CScCacheThread::Create();
    EXPECT_EQ(static_cast<unsigned>(-1), thread->Run());
    delete thread;
}

// Producers on several threads queue overlapping materials for two cache threads sharing one queue:
// every material is fetched exactly once and each reaches 100.
TEST_F(CacheTest, SharedQueueFetchesEachMaterialOnce)
{
    const int kMaterials = 6;
    std::vector<std::string> ids;
    for (int i = 0; i < kMaterials; ++i) {
        const std::string id = "m-q" + std::to_string(i);
        StoreMaterial(id, "资料" + std::to_string(i), ".docx", 20000);
        TestSupport::HttpReply reply = TestSupport::HttpReply::Text(200, std::string(20000, 'd'));
        reply.chunkSize = 5000;
        reply.chunkDelayMs = 10;
        Serve("/sc/" + id, reply);
        ids.push_back(id);
    }
    auto queue = std::make_shared<CCacheQueue>();
    RecordingProgress progress;
    std::vector<CScCacheThread*> workers;
    for (int i = 0; i < 2; ++i) {
        CScCacheThread* worker = CScCacheThread::Create();
        worker->SetQueue(queue);
        worker->SetProgress(&progress);
        ASSERT_TRUE(Utils::RegisterAndStart(worker));
        workers.push_back(worker);
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&queue, &ids, p] {
            for (int round = 0; round < 3; ++round) {
                for (size_t i = 0; i < ids.size(); ++i) {
                    if ((i + p) % 2 == 0)
                        queue->PushBack(ids[i]);
                    else
                        queue->PushFront(ids[i]);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
        });
    }
    for (std::thread& producer : producers)
        producer.join();

    const bool finished = WaitUntil(
        [&] {
            for (const std::string& id : ids) {
                if (!queue->IsDone(id))
                    return false;
            }
            return true;
        },
        20000);
    for (CScCacheThread* worker : workers)
        EXPECT_TRUE(Utils::StopThread(worker, 3000));
    ASSERT_TRUE(finished);

    for (const std::string& id : ids) {
        EXPECT_EQ(1u, RequestsFor("/sc/" + id)) << id;
        EXPECT_TRUE(progress.Reached(id, 100)) << id;
        EXPECT_EQ(kCachedFileUsable, GetMaterialCacheState(id)) << id;
    }
}

// Stopping a thread in the middle of a download ends it within about a second and leaves no file.
TEST_F(CacheTest, StopDuringADownloadEndsPromptlyWithoutPartialFile)
{
    const SCInfo material = StoreMaterial("m-stop", "大文件", ".pdf", 1000000);
    TestSupport::HttpReply reply = TestSupport::HttpReply::Text(200, std::string(1000000, 'p'));
    reply.contentType = "application/pdf";
    reply.stallAfterBytes = 100000;
    Serve("/sc/m-stop", reply);

    auto queue = std::make_shared<CCacheQueue>();
    queue->PushBack("m-stop");
    RecordingProgress progress;
    CScCacheThread* worker = CScCacheThread::Create();
    worker->SetQueue(queue);
    worker->SetProgress(&progress);
    ASSERT_TRUE(Utils::RegisterAndStart(worker));
    ASSERT_TRUE(WaitUntil([&] { return worker->GetItemState("m-stop") == kCacheItemCaching; }, 5000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto percents = progress.PercentsOf("m-stop");
            return !percents.empty() && percents.back() > 0;
        },
        5000));

    // The stalled transfer would hold a worker that did not heed the stop until the stall gives it up.
    EXPECT_TRUE(Utils::StopThread(worker, Utils::kDownloadStallSeconds * 1000 / 2));

    const std::wstring path = GetMaterialCachePath(material);
    EXPECT_FALSE(Utils::FileExists(path));
    EXPECT_TRUE(ListFiles(m_root.Path() + L"\\SC\\m-stop").empty());
    EXPECT_EQ(-1, progress.PercentsOf("m-stop").back());
}

int LastPercent(const RecordingProgress& progress, const std::string& name)
{
    const std::vector<int> percents = progress.PercentsOf(name);
    return percents.empty() ? -2 : percents.back();
}

// Pausing the thread pauses the transfer it is running; continuing lets it finish.
TEST_F(CacheTest, PauseHoldsTheDownloadInProgress)
{
    const size_t size = 4000000;
    StoreMaterial("m-pause", "视频讲解", ".ppt", size);
    TestSupport::HttpReply reply = TestSupport::HttpReply::Text(200, std::string(size, 'v'));
    reply.contentType = "application/octet-stream";
    reply.chunkSize = 100000;
    reply.chunkDelayMs = 50;
    Serve("/sc/m-pause", reply);

    auto queue = std::make_shared<CCacheQueue>();
    queue->PushBack("m-pause");
    RecordingProgress progress;
    CScCacheThread* worker = CScCacheThread::Create();
    worker->SetQueue(queue);
    worker->SetProgress(&progress);
    ASSERT_TRUE(Utils::RegisterAndStart(worker));
    ASSERT_TRUE(WaitUntil([&] { return LastPercent(progress, "m-pause") > 0; }, 5000));

    worker->Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the pause takes hold at a progress call
    const int held = LastPercent(progress, "m-pause");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(held, LastPercent(progress, "m-pause"));
    EXPECT_LT(held, 100);
    EXPECT_EQ(kCacheItemCaching, worker->GetItemState("m-pause"));

    worker->Continue();
    EXPECT_TRUE(WaitUntil([&] { return queue->IsDone("m-pause"); }, 20000));
    EXPECT_EQ(100, LastPercent(progress, "m-pause"));
    EXPECT_EQ(kCachedFileUsable, GetMaterialCacheState("m-pause"));
    EXPECT_TRUE(Utils::StopThread(worker, 3000));
}

// The lesson window's stand-in: its first report holds the worker for a while (as a busy window
// would), and any report that arrives once the window has detached counts as one to a freed window.
class DetachableOwner : public Utils::CProgressCallback {
public:
    void OnProgress(const std::string&, int, double) override
    {
        if (m_detached.load())
            ++m_lateReports;
        if (!m_entered.exchange(true)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (m_detached.load())
                ++m_lateReports;
        }
    }

    std::atomic<bool> m_entered{false};
    std::atomic<bool> m_detached{false};
    std::atomic<int> m_lateReports{0};
};

// A window that goes away while a slow download still runs detaches from the thread; from then on,
// a report in flight included, nothing reaches it, however long the worker keeps going.
TEST_F(CacheTest, DetachedOwnerHearsNothingFromAWorkerThatOutlivesIt)
{
    StoreMaterial("m-slow", "慢速资料", ".pdf", 400000);
    TestSupport::HttpReply reply = TestSupport::HttpReply::Text(200, std::string(400000, 'w'));
    reply.chunkSize = 20000;
    reply.chunkDelayMs = 50;
    Serve("/sc/m-slow", reply);

    auto queue = std::make_shared<CCacheQueue>();
    queue->PushBack("m-slow");
    DetachableOwner owner;
    CScCacheThread* worker = CScCacheThread::Create();
    worker->SetQueue(queue);
    worker->SetProgress(&owner);
    ASSERT_TRUE(Utils::RegisterAndStart(worker));
    ASSERT_TRUE(WaitUntil([&] { return owner.m_entered.load(); }, 5000));

    worker->SetProgress(nullptr);
    owner.m_detached = true;
    EXPECT_TRUE(WaitUntil([&] { return queue->IsDone("m-slow"); }, 20000));
    EXPECT_TRUE(Utils::StopThread(worker, 3000));
    EXPECT_EQ(0, owner.m_lateReports.load());
}

TEST_F(CacheTest, ItemStatesFollowTheQueue)
{
    StoreMaterial("m-state", "讲义", ".pdf", 1000);
    TestSupport::HttpReply reply = TestSupport::HttpReply::Text(200, std::string(1000, 's'));
    reply.stallBeforeReply = true;
    Serve("/sc/m-state", reply);

    auto queue = std::make_shared<CCacheQueue>();
    CScCacheThread* worker = CScCacheThread::Create();
    worker->SetQueue(queue);
    queue->PushBack("m-state");
    queue->PushBack("m-later");
    EXPECT_EQ(kCacheItemWaiting, worker->GetItemState("m-state"));
    EXPECT_EQ(kCacheItemUnknown, worker->GetItemState("m-other"));
    ASSERT_TRUE(Utils::RegisterAndStart(worker));
    ASSERT_TRUE(WaitUntil([&] { return worker->GetItemState("m-state") == kCacheItemCaching; }, 5000));
    EXPECT_EQ(kCacheItemWaiting, worker->GetItemState("m-later"));
    EXPECT_TRUE(Utils::StopThread(worker, 5000));
}

// The thread takes an id from the queue a moment before it names it its current one. In that moment the
// id is neither waiting nor finished; a lesson window that then asked for it would see nobody fetching it
// and fetch it a second time beside the thread, its row showing both downloads' progress.
TEST(CacheThreadTakingTest, AnIdTakenFromTheQueueIsTheThreadsAtOnce)
{
    auto queue = std::make_shared<CCacheQueue>();
    std::unique_ptr<CScCacheThread> worker(CScCacheThread::Create());
    worker->SetQueue(queue);
    queue->PushBack("m-taken");
    queue->PushBack("m-waiting");
    ASSERT_EQ("m-taken", queue->Pop()); // as the thread's own pass takes it

    EXPECT_EQ(kCacheItemCaching, worker->GetItemState("m-taken"));
    EXPECT_TRUE(worker->ControlTransfer("m-taken", Utils::CProgressCallback::ControlResume));
    EXPECT_EQ(kCacheItemWaiting, worker->GetItemState("m-waiting"));
    EXPECT_FALSE(worker->ControlTransfer("m-waiting", Utils::CProgressCallback::ControlPause));

    queue->MarkDone("m-taken");
    EXPECT_EQ(kCacheItemFinished, worker->GetItemState("m-taken"));
    EXPECT_FALSE(worker->ControlTransfer("m-taken", Utils::CProgressCallback::ControlPause));
}

// Stopping the exercise thread while one image hangs ends the exercise there: the cancel ends that
// download, and the images after it are not fetched.
TEST_F(CacheTest, StoppedExerciseThreadFetchesNoFurtherImages)
{
    TestSupport::HttpReply hanging = TestSupport::HttpReply::Text(200, CacheTesting::MakeImageBytes(L"image/png"));
    hanging.stallBeforeReply = true;
    Serve("/img/hang.png", hanging);
    Serve("/img/after1.png", CacheTesting::MakeImageBytes(L"image/png"));
    Serve("/img/after2.png", CacheTesting::MakeImageBytes(L"image/png"));
    XTInfo xt;
    xt.id = "x-stop";
    xt.tx = "danxt";
    xt.tg = "<img src=\"" + m_server.Url("/img/hang.png") + "\"><img src=\"" + m_server.Url("/img/after1.png") +
        "\"><img src=\"" + m_server.Url("/img/after2.png") + "\">";
    StoreExercise(xt);

    auto queue = std::make_shared<CCacheQueue>();
    queue->PushBack("x-stop");
    CXtCacheThread* worker = CXtCacheThread::Create();
    worker->SetQueue(queue);
    ASSERT_TRUE(Utils::RegisterAndStart(worker));
    ASSERT_TRUE(WaitUntil([&] { return RequestsFor("/img/hang.png") == 1; }, 5000));
    EXPECT_TRUE(Utils::StopThread(worker, 5000));
    EXPECT_EQ(0u, RequestsFor("/img/after1.png"));
    EXPECT_EQ(0u, RequestsFor("/img/after2.png"));
}

TEST_F(CacheTest, ExerciseThreadCachesTheImagesOfQueuedExercises)
{
    Serve("/img/a.png", CacheTesting::MakeImageBytes(L"image/png"));
    Serve("/img/b.jpg", CacheTesting::MakeImageBytes(L"image/jpeg"));
    Serve("/img/c.png", CacheTesting::MakeImageBytes(L"image/png"));
    XTInfo xt;
    xt.id = "x-thread";
    xt.tx = "wendt";
    xt.tg = "<p>看图<img src=\"" + m_server.Url("/img/a.png") + "\"></p>";
    xt.dastr = "<img src=\"" + m_server.Url("/img/b.jpg") + "\">";
    xt.dajx = "<img src='" + m_server.Url("/img/c.png") + "'>";
    StoreExercise(xt);

    auto queue = std::make_shared<CCacheQueue>();
    queue->PushBack("x-thread");
    CXtCacheThread* worker = CXtCacheThread::Create();
    worker->SetQueue(queue);
    ASSERT_TRUE(Utils::RegisterAndStart(worker));
    const bool done = WaitUntil([&] { return queue->IsDone("x-thread"); }, 10000);
    EXPECT_TRUE(Utils::StopThread(worker, 3000));
    ASSERT_TRUE(done);

    const std::wstring images = m_root.Path() + L"\\XT\\x-thread\\images\\";
    EXPECT_TRUE(Utils::FileExists(images + L"a.png"));
    EXPECT_TRUE(Utils::FileExists(images + L"b.png"));
    EXPECT_FALSE(Utils::FileExists(images + L"b.jpg"));
    EXPECT_TRUE(Utils::FileExists(images + L"c.png"));
}

} // namespace
