/*
 * Exercises the background photo upload queue together with the store that mirrors each photo's
 * state. WatchedQueue overrides Upload, which the worker calls for each photo, to record the
 * order, pause the worker and make one file fail. PhotoQueueTest supplies a store in a temporary
 * folder, saves photos as waiting before they are queued and reads back what is still pending.
 * Tests that need a fixed moment call Hold before enqueuing, wait for WaitStarted, and then
 * Release.
 */
#include "datastore/DbManager.h"
#include "foundation/StringUtils.h"
#include "tests/support/TempFolder.h"
#include "webclient/ImgUploadThread.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// The photo queue with its store mirror, whose settling the test can watch, hold and fail.
class WatchedQueue : public CImgUploadThread {
public:
    // Both events are manual-reset. The release event starts signalled, so uploads run straight
    // through until Hold() is called; the started event begins unsignalled.
    explicit WatchedQueue(CDbManager* store)
        : CImgUploadThread(store), m_release(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
          m_started(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    // The order matters: a held worker must be released before it can be joined, and it must be
    // joined before the events are closed. Joining has to happen here and not only in the base
    // class, because the worker calls this class's Upload and uses its members.
    ~WatchedQueue() override
    {
        SetEvent(m_release);
        StopAndJoin();
        CloseHandle(m_release);
        CloseHandle(m_started);
    }

    void Hold() { ResetEvent(m_release); }
    void Release() { SetEvent(m_release); }
    // The event is never reset, so this reports only that the first upload of the queue's life has
    // begun.
    bool WaitStarted(DWORD milliseconds) { return WaitForSingleObject(m_started, milliseconds) == WAIT_OBJECT_0; }
    // Call this before enqueuing: the worker reads the name without taking the lock.
    void FailFile(const std::string& file) { m_failing = file; }

    // Returns a copy taken under the lock, since the worker may be adding to the list.
    std::vector<std::string> Settled()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_settled;
    }

    // Polls every 10 ms and looks once more after the time is up, so a worker ending during the
    // last sleep still counts as idle.
    bool WaitIdle(DWORD milliseconds)
    {
        for (DWORD waited = 0; waited < milliseconds; waited += 10) {
            if (!IsRunning())
                return true;
            Sleep(10);
        }
        return !IsRunning();
    }

protected:
    // The file is recorded after the hold but before the outcome is known, so Settled() also lists
    // photos whose upload fails. For the failing file the base upload is not called at all.
    bool Upload(const ImgUploadInfo& item) override
    {
        SetEvent(m_started);
        WaitForSingleObject(m_release, INFINITE);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_settled.push_back(item.file);
        }
        return item.file != m_failing && CImgUploadThread::Upload(item);
    }

private:
    HANDLE m_release;
    HANDLE m_started;
    std::string m_failing;
    std::mutex m_lock;
    std::vector<std::string> m_settled;
};

class PhotoQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store = std::make_unique<CDbManager>(m_folder.File(L"Olvix.db"));
        ASSERT_TRUE(m_store->IsOpened()) << Utils::WideToUtf8(m_store->GetLastErrorText());
    }

    // Photos taken in class 7001 while offline: stored as waiting, as the classroom server keeps them.
    std::vector<std::shared_ptr<ImgUploadInfo>> Photos(std::initializer_list<const char*> files)
    {
        // Each photo is saved before it is returned, so its row already exists when the worker
        // comes to change its status.
        std::vector<std::shared_ptr<ImgUploadInfo>> photos;
        for (const char* file : files) {
            auto photo = std::make_shared<ImgUploadInfo>();
            photo->uid = "10086";
            photo->classid = "7001";
            photo->file = file;
            photo->savepath = "C:\\cache\\" + std::string(file);
            EXPECT_TRUE(m_store->SaveProjectedImage(*photo));
            photos.push_back(photo);
        }
        return photos;
    }

    // Maps file name to status, so that comparisons do not depend on the order in which the store
    // returns the rows.
    std::map<std::string, int> Pending()
    {
        ImgUploadList pending;
        EXPECT_TRUE(m_store->LoadPendingProjectedImages("10086", "7001", pending));
        std::map<std::string, int> byFile;
        for (const auto& photo : pending)
            byFile[photo->file] = photo->status;
        return byFile;
    }

    // Declared before the store so that it is destroyed after it, when the database is no longer
    // in use.
    TestSupport::TempFolder m_folder;
    std::unique_ptr<CDbManager> m_store;
};

} // namespace

TEST_F(PhotoQueueTest, QueuedPhotosAreSettledOnceEachNewestFirst)
{
    WatchedQueue queue(m_store.get());
    queue.FailFile("b.jpg");
    queue.EnqueueRange(Photos({"a.jpg", "b.jpg", "c.jpg"}));
    ASSERT_TRUE(queue.WaitIdle(10000));
    // The last photo of the range is taken first. The failure of b.jpg does not keep a.jpg from
    // its turn.
    EXPECT_EQ((std::vector<std::string>{"c.jpg", "b.jpg", "a.jpg"}), queue.Settled());

    // Only what was settled leaves the store; the failed photo waits for the next class choice.
    EXPECT_EQ((std::map<std::string, int>{{"b.jpg", kUploadItemFailed}}), Pending());
    // Clearing out uploaded photos must leave the failed one alone.
    ASSERT_TRUE(m_store->DeleteUploadedProjectedImages());
    EXPECT_EQ((std::map<std::string, int>{{"b.jpg", kUploadItemFailed}}), Pending());
}

TEST_F(PhotoQueueTest, DuplicatesAreRefusedWhileQueuedOrSettling)
{
    WatchedQueue queue(m_store.get());
    queue.Hold();
    const auto photos = Photos({"a.jpg", "b.jpg"});
    queue.EnqueueRange({photos[0]});
    ASSERT_TRUE(queue.WaitStarted(5000));
    // a.jpg is being settled, b.jpg queued: equal copies of either are refused.
    auto copyOfA = std::make_shared<ImgUploadInfo>(*photos[0]);
    // The copies are separate objects with equal fields, so comparing pointers would not recognise
    // them as duplicates.
    auto copyOfB = std::make_shared<ImgUploadInfo>(*photos[1]);
    queue.EnqueueRange({photos[1], copyOfA, copyOfB});
    // Only b.jpg is counted: a.jpg has already left the queue for the worker, and both copies were
    // refused.
    EXPECT_EQ(1u, queue.QueuedCount());
    queue.Release();
    ASSERT_TRUE(queue.WaitIdle(10000));
    EXPECT_EQ((std::vector<std::string>{"a.jpg", "b.jpg"}), queue.Settled());

    // One that finished before is taken again.
    queue.EnqueueRange({copyOfA});
    ASSERT_TRUE(queue.WaitIdle(10000));
    // Two from the first round and the repeated a.jpg make three.
    EXPECT_EQ(3u, queue.Settled().size());
}

TEST_F(PhotoQueueTest, StoppingMidUploadLosesNothing)
{
    WatchedQueue queue(m_store.get());
    queue.Hold();
    queue.EnqueueRange(Photos({"a.jpg", "b.jpg", "c.jpg"}));
    ASSERT_TRUE(queue.WaitStarted(5000));
    // c.jpg is the newest, so it is the one held in Upload, and the store already shows it as
    // uploading.
    EXPECT_EQ(kUploadItemUploading, Pending().at("c.jpg"));
    // Stop comes before Release; the other way round the worker could take b.jpg before it sees
    // the request.
    queue.Stop();
    queue.Release();
    ASSERT_TRUE(queue.WaitIdle(10000));

    // The photo being settled finished; the others are still queued and still waiting in the store.
    EXPECT_EQ((std::vector<std::string>{"c.jpg"}), queue.Settled());
    EXPECT_EQ(2u, queue.QueuedCount());
    EXPECT_EQ((std::map<std::string, int>{{"a.jpg", 0}, {"b.jpg", 0}}), Pending());

    // The next enqueue (also an empty one) starts the worker again.
    queue.EnqueueRange({});
    ASSERT_TRUE(queue.WaitIdle(10000));
    // One photo from before the stop and the two left in the queue.
    EXPECT_EQ(3u, queue.Settled().size());
    EXPECT_TRUE(Pending().empty());
}

TEST_F(PhotoQueueTest, PhotoEnqueuedAsTheWorkerGoesIdleIsNotStranded)
{
    WatchedQueue queue(m_store.get());
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i)
        names.push_back("p" + std::to_string(i) + ".jpg");
    for (int i = 0; i < 150; ++i) {
        queue.EnqueueRange(Photos({names[i].c_str()}));
        // Pauses of 0, 1 and 2 ms in turn shift each arrival against the moment the worker runs
        // out of work, so that some may fall just as it is ending.
        Sleep(i % 3);
    }
    ASSERT_TRUE(queue.WaitIdle(20000));
    EXPECT_EQ(150u, queue.Settled().size());
    EXPECT_EQ(0u, queue.QueuedCount());
    EXPECT_TRUE(Pending().empty());
}

TEST_F(PhotoQueueTest, DestroyingTheQueueJoinsItsWorker)
{
    auto queue = CreateImgUploadThread(m_store.get());
    // Enough photos that the worker is still settling them when the queue goes.
    std::vector<std::shared_ptr<ImgUploadInfo>> photos;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        const auto one = Photos({name.c_str()});
        photos.insert(photos.end(), one.begin(), one.end());
    }
    // All photos are saved beforehand and queued in one call, so the worker gets no head start
    // while the test is still writing to the store.
    queue->EnqueueRange(photos);
    // This handle is held apart from the queue, so the thread can still be checked after the queue
    // is destroyed.
    const SharedHandle thread = queue->ThreadHandle();
    ASSERT_TRUE(thread) << "the worker settled every photo before the test could take its handle";
    queue.reset();
    // A timeout of zero does not wait: the thread must already have ended when the destructor
    // returned.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(thread.Get(), 0));
    // The photo being settled when the queue went was finished: none is left half done.
    for (const auto& photo : Pending())
        EXPECT_NE(kUploadItemUploading, photo.second) << photo.first;
}
