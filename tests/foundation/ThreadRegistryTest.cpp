/*
 * Runs the thread registry against real Win32 threads: registering workers, stopping one or all of
 * them, time-outs, restarts and registrations that race with a stop. Workers come from new and
 * pass to the registry, and a successful StopThread or StopAllThreads deletes them, so afterwards
 * a test may use the pointer only as a lookup key. What a worker did is read from a WorkerProbe on
 * the test's stack, which counts steps and destructor calls. Gates hold a worker in the middle of
 * a step, so that a time-out is certain rather than a matter of speed.
 */
#include "foundation/ThreadRegistry.h"

#include "TestWorker.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

Utils::ThreadRegistry& Registry()
{
    return Utils::ThreadRegistry::Instance();
}

// Every test starts and must end with an empty registry, as it is shared by the whole program.
class ThreadRegistryTest : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs on top of leftover
    // workers.
    void SetUp() override { ASSERT_EQ(0u, Registry().Count()); }
    void TearDown() override
    {
        // Counted before the stop below, which would otherwise hide a worker that the test left
        // behind.
        EXPECT_EQ(0u, Registry().Count());
        Utils::StopAllThreads(10000);
    }
};

TEST_F(ThreadRegistryTest, RegisteredAutoDeleteWorkerNeverDeletesItself)
{
    WorkerProbe probe;
    auto* worker = new TestWorker(probe, 2, true);
    ASSERT_TRUE(Utils::RegisterAndStart(worker));
    EXPECT_TRUE(worker->IsRegistered());
    // The worker was built with autoDelete true; registering it has to switch that off, or both
    // the thread and the registry would delete it.
    EXPECT_FALSE(worker->AutoDelete());
    EXPECT_TRUE(Registry().Contains(worker));

    ASSERT_TRUE(WaitUntil([&] { return !worker->IsRunning(); }));
    // The worker already counts as not running, so the extra 50 ms gives a self-deletion time to
    // show up in the probe.
    Sleep(50);
    EXPECT_EQ(0, probe.deleted.load());
    EXPECT_TRUE(Registry().Contains(worker));

    EXPECT_TRUE(Utils::StopThread(worker, 1000));
    EXPECT_EQ(1, probe.deleted.load());
    EXPECT_FALSE(Registry().Contains(worker));
}

TEST_F(ThreadRegistryTest, RegisteringTwiceKeepsOneEntry)
{
    WorkerProbe probe;
    auto* worker = new TestWorker(probe);
    Registry().Add(worker);
    Registry().Add(worker);
    // With two entries for one pointer, the worker would be up for deletion twice.
    EXPECT_EQ(1u, Registry().Count());
    EXPECT_TRUE(Utils::StopThread(worker, 1000)); // never started: nothing to wait for
    EXPECT_EQ(1, probe.deleted.load());
}

// The worker lives on the stack, so a StopThread that deleted it would corrupt the test.
TEST_F(ThreadRegistryTest, StopThreadOnAnUnregisteredWorkerLeavesItAlone)
{
    WorkerProbe probe;
    TestWorker worker(probe);
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(Utils::StopThread(&worker, 1000));
    // A first Start leaves the state at created, so finding it unchanged shows that the refused
    // call did not even ask the worker to stop.
    EXPECT_EQ(Utils::kRunStateCreated, worker.GetState());
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_EQ(0, probe.deleted.load());

    // The thread uses both worker and probe, so it has to end before they go out of scope.
    worker.Stop();
    EXPECT_TRUE(EndsWithin(worker, 5000));
}

TEST_F(ThreadRegistryTest, StopThreadStopsWaitsAndDeletesARunningWorker)
{
    WorkerProbe probe;
    auto* worker = new TestWorker(probe);
    ASSERT_TRUE(Utils::RegisterAndStart(worker));
    // Two finished steps prove that the thread is inside its loop. With the default step limit it
    // would not end by itself in any reasonable time.
    ASSERT_TRUE(WaitUntil([&] { return probe.steps >= 2; }));

    EXPECT_TRUE(Utils::StopThread(worker, 5000));
    EXPECT_EQ(1, probe.deleted.load());
    EXPECT_FALSE(Registry().Contains(worker));
}

TEST_F(ThreadRegistryTest, StopThreadTimeOutKeepsASlowWorkerHoldingALockRegisteredAndAlive)
{
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    TestGate gate;
    TestGate entered;
    WorkerProbe probe;
    auto* worker = new TestWorker(probe);
    // Set before the start, as the thread reads these plain fields without any locking.
    worker->SlowSteps(gate.Handle(), &lock, &entered);
    ASSERT_TRUE(Utils::RegisterAndStart(worker));
    // The worker enters the critical section before it opens this gate, so from here on the lock
    // is held.
    ASSERT_TRUE(entered.WaitOpen(5000));

    // The stopper comes back after its time-out instead of hanging, and nothing is deleted.
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(Utils::StopThread(worker, 100));
    // The gate holds the worker for good: a stop that came back at all heeded its time-out.
    EXPECT_LT(GetTickCount64() - start, 30000u);
    EXPECT_TRUE(Registry().Contains(worker));
    EXPECT_EQ(0, probe.deleted.load());
    EXPECT_TRUE(worker->IsRunning());

    // Released, the worker completes its step (so it was not killed holding the lock) and ends.
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return !worker->IsRunning(); }));
    // The stop request outlives the timed-out call: the worker counts the step it was in, then
    // leaves at its next check, so the total is exactly 1.
    EXPECT_EQ(1, probe.steps.load());
    EXPECT_TRUE(TryEnterCriticalSection(&lock));
    LeaveCriticalSection(&lock);

    EXPECT_TRUE(Utils::StopThread(worker, 1000));
    EXPECT_EQ(1, probe.deleted.load());
    DeleteCriticalSection(&lock);
}

TEST_F(ThreadRegistryTest, StopAllThreadsWithAnEmptyRegistry)
{
    // With nothing to wait for, neither a zero limit may report a time-out nor an infinite one
    // block.
    EXPECT_EQ(WAIT_OBJECT_0, Utils::StopAllThreads(0));
    EXPECT_EQ(WAIT_OBJECT_0, Utils::StopAllThreads(INFINITE));
    EXPECT_EQ(0u, Registry().Count());
}

// Covers a worker in each condition: ended by itself, running, paused, and registered but not
// started.
TEST_F(ThreadRegistryTest, StopAllThreadsWaitsForRunningWorkersAndDeletesEndedOnesToo)
{
    WorkerProbe ended;
    WorkerProbe running;
    WorkerProbe neverStarted;
    auto* endedWorker = new TestWorker(ended, 1);
    ASSERT_TRUE(Utils::RegisterAndStart(endedWorker));
    ASSERT_TRUE(WaitUntil([&] { return !endedWorker->IsRunning(); }));
    std::vector<TestWorker*> runningWorkers;
    for (int i = 0; i < 3; ++i) {
        runningWorkers.push_back(new TestWorker(running));
        ASSERT_TRUE(Utils::RegisterAndStart(runningWorkers.back()));
    }
    Registry().Add(new TestWorker(neverStarted));
    runningWorkers[1]->Pause(); // a paused worker is released by the stop
    // One ended, three running and one never started make 5; a worker that has ended stays
    // registered until something deletes it.
    EXPECT_EQ(5u, Registry().Count());

    EXPECT_EQ(WAIT_OBJECT_0, Utils::StopAllThreads(10000));
    EXPECT_EQ(0u, Registry().Count());
    EXPECT_EQ(1, ended.deleted.load());
    // The three running workers share one probe, so their destructors add up to 3.
    EXPECT_EQ(3, running.deleted.load());
    EXPECT_EQ(1, neverStarted.deleted.load());
}

// Plays the student-information thread, which starts the picture thread as it stops: the stop sees
// the next worker only once this one is already being waited for.
class ChainingWorker : public Utils::CThreadBase {
public:
    ChainingWorker(WorkerProbe& probe, WorkerProbe& nextProbe)
        : CThreadBase(0, false), m_probe(probe), m_nextProbe(nextProbe)
    {
    }
    ~ChainingWorker() override { ++m_probe.deleted; }

    unsigned Run() override
    {
        while (CheckRun())
            Sleep(1);
        // Delays the registration until the stopping thread is already waiting for this worker.
        Sleep(50);
        Utils::RegisterAndStart(new TestWorker(m_nextProbe));
        return 0;
    }

private:
    WorkerProbe& m_probe;
    WorkerProbe& m_nextProbe;
};

TEST_F(ThreadRegistryTest, StopAllThreadsAlsoStopsAWorkerStartedDuringTheStop)
{
    // The late worker must be picked up under an unlimited wait as well as under a bounded one.
    for (DWORD limit : {static_cast<DWORD>(INFINITE), static_cast<DWORD>(10000)}) {
        SCOPED_TRACE(limit);
        WorkerProbe first;
        WorkerProbe next;
        ASSERT_TRUE(Utils::RegisterAndStart(new ChainingWorker(first, next)));

        EXPECT_EQ(WAIT_OBJECT_0, Utils::StopAllThreads(limit));
        EXPECT_EQ(0u, Registry().Count()) << "no registered worker runs any more";
        EXPECT_EQ(1, first.deleted.load());
        EXPECT_EQ(1, next.deleted.load());
        // Both probes end with this round, so a worker left over after a failed check is stopped
        // before they go.
        Utils::StopAllThreads(10000);
    }
}

TEST_F(ThreadRegistryTest, StopAllThreadsHandlesMoreWorkersThanOneWaitCanTake)
{
    // WaitForMultipleObjects takes at most MAXIMUM_WAIT_OBJECTS (64) handles, so 64 * 2 + 5 = 133
    // workers need more than two full waits.
    const int count = MAXIMUM_WAIT_OBJECTS * 2 + 5;
    WorkerProbe probe;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(Utils::RegisterAndStart(new TestWorker(probe)));
    EXPECT_EQ(static_cast<size_t>(count), Registry().Count());

    EXPECT_EQ(WAIT_OBJECT_0, Utils::StopAllThreads(30000));
    EXPECT_EQ(0u, Registry().Count());
    EXPECT_EQ(count, probe.deleted.load());
}

TEST_F(ThreadRegistryTest, StopAllThreadsTimeOutLeavesOnlyTheStuckWorkerRegistered)
{
    TestGate gate;
    TestGate entered;
    WorkerProbe stuckProbe;
    WorkerProbe othersProbe;
    auto* stuck = new TestWorker(stuckProbe);
    stuck->SlowSteps(gate.Handle(), nullptr, &entered);
    ASSERT_TRUE(Utils::RegisterAndStart(stuck));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Utils::RegisterAndStart(new TestWorker(othersProbe)));
    ASSERT_TRUE(entered.WaitOpen(5000));

    const ULONGLONG start = GetTickCount64();
    // The stuck worker uses up the whole limit, yet the three that ended must be deleted all the
    // same. The cast matches the unsigned return type, as WAIT_TIMEOUT is a signed constant.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), Utils::StopAllThreads(1000));
    EXPECT_LT(GetTickCount64() - start, 30000u);
    EXPECT_EQ(3, othersProbe.deleted.load());
    EXPECT_EQ(1u, Registry().Count());
    EXPECT_TRUE(Registry().Contains(stuck));
    EXPECT_EQ(0, stuckProbe.deleted.load());

    // Still asked to stop, the worker leaves once its step is done; a later call deletes everything.
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return !stuck->IsRunning(); }));
    Utils::DeleteAllThreads();
    EXPECT_EQ(0u, Registry().Count());
    EXPECT_EQ(1, stuckProbe.deleted.load());
    EXPECT_EQ(3, othersProbe.deleted.load());
}

TEST_F(ThreadRegistryTest, DeleteAllThreadsKeepsWorkersThatStillRun)
{
    WorkerProbe endedProbe;
    WorkerProbe runningProbe;
    auto* ended = new TestWorker(endedProbe, 1);
    auto* running = new TestWorker(runningProbe);
    ASSERT_TRUE(Utils::RegisterAndStart(ended));
    ASSERT_TRUE(Utils::RegisterAndStart(running));
    ASSERT_TRUE(WaitUntil([&] { return !ended->IsRunning(); }));

    // Unlike the stop functions, this call neither asks a worker to stop nor waits for it: it
    // removes only those that have ended.
    Utils::DeleteAllThreads();
    EXPECT_EQ(1, endedProbe.deleted.load());
    EXPECT_EQ(0, runningProbe.deleted.load());
    EXPECT_TRUE(Registry().Contains(running));

    EXPECT_TRUE(Utils::StopThread(running, 5000));
}

TEST_F(ThreadRegistryTest, StopForRestartHandsAnEndedWorkerBackForANewRun)
{
    WorkerProbe probe;
    auto* worker = new TestWorker(probe);
    ASSERT_TRUE(Utils::RegisterAndStart(worker));
    ASSERT_TRUE(WaitUntil([&] { return probe.steps >= 1; }));

    // Success takes the worker out of the registry without deleting it, so the caller owns it
    // until it is registered again.
    ASSERT_TRUE(Utils::StopForRestart(worker, 5000));
    EXPECT_FALSE(Registry().Contains(worker));
    EXPECT_EQ(0, probe.deleted.load());
    const int firstRun = probe.steps;

    ASSERT_TRUE(Utils::RegisterAndStart(worker));
    // If the first run made 5 steps, this waits for at least 8, which a new run stopped by the old
    // request would not reach.
    EXPECT_TRUE(WaitUntil([&] { return probe.steps > firstRun + 2; }));
    EXPECT_TRUE(Utils::StopThread(worker, 5000));
    EXPECT_EQ(1, probe.deleted.load());
}

TEST_F(ThreadRegistryTest, StopForRestartRefusesUnregisteredAndStillRunningWorkers)
{
    WorkerProbe loose;
    TestWorker unregistered(loose, 1);
    EXPECT_FALSE(Utils::StopForRestart(&unregistered, 100));
    EXPECT_EQ(Utils::kRunStateCreated, unregistered.GetState());

    TestGate gate;
    TestGate entered;
    WorkerProbe probe;
    auto* stuck = new TestWorker(probe);
    stuck->SlowSteps(gate.Handle(), nullptr, &entered);
    ASSERT_TRUE(Utils::RegisterAndStart(stuck));
    ASSERT_TRUE(entered.WaitOpen(5000));
    EXPECT_FALSE(Utils::StopForRestart(stuck, 100));
    EXPECT_TRUE(Registry().Contains(stuck));
    // A refusal after a time-out still leaves the stop request in place, while the unregistered
    // worker above kept its state.
    EXPECT_EQ(Utils::kRunStateStop, stuck->GetState());

    gate.Open();
    EXPECT_TRUE(Utils::StopThread(stuck, 5000));
    EXPECT_EQ(1, probe.deleted.load());
}

DWORD WINAPI RegisterFromAnotherThread(void* param)
{
    auto* probe = static_cast<WorkerProbe*>(param);
    // With three steps each, many of these workers end by themselves while the main thread is
    // stopping others.
    for (int i = 0; i < 20; ++i)
        Utils::RegisterAndStart(new TestWorker(*probe, 3));
    return 0;
}

TEST_F(ThreadRegistryTest, RegistrationsFromSeveralThreadsWhileStopping)
{
    WorkerProbe probe;
    HANDLE threads[4];
    for (HANDLE& thread : threads)
        thread = CreateThread(nullptr, 0, RegisterFromAnotherThread, &probe, 0, nullptr);
    for (int i = 0; i < 10; ++i) {
        // The result is not checked, because the other threads may register new workers at any
        // moment during or after the call.
        Utils::StopAllThreads(5000);
        Sleep(1);
    }
    // Registration has to be over before the last stop, or the counts below could still change.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(4, threads, TRUE, 10000));
    for (HANDLE thread : threads)
        CloseHandle(thread);

    EXPECT_EQ(WAIT_OBJECT_0, Utils::StopAllThreads(10000));
    EXPECT_EQ(0u, Registry().Count());
    // Four threads with 20 workers each make 80, and each must be deleted exactly once, whichever
    // stop reached it.
    EXPECT_EQ(80, probe.deleted.load());
}

} // namespace
