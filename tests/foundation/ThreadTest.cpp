#include "foundation/ThreadBase.h"

#include "TestWorker.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

namespace {

DWORD WINAPI OpenGateLater(void* param)
{
    Sleep(200);
    static_cast<TestGate*>(param)->Open();
    return 0;
}

TEST(ThreadBaseTest, RunsToTheEndAndReleasesItsHandle)
{
    WorkerProbe probe;
    TestGate gate;
    TestWorker worker(probe, 3);
    worker.SlowSteps(gate.Handle(), nullptr, nullptr);
    EXPECT_EQ(Utils::kRunStateCreated, worker.GetState());
    EXPECT_FALSE(worker.ThreadHandle());

    ASSERT_TRUE(worker.Start());
    EXPECT_NE(0u, worker.ThreadId());
    EXPECT_TRUE(worker.IsRunning());
    HANDLE opener = CreateThread(nullptr, 0, OpenGateLater, &gate, 0, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, worker.Wait(5000));
    EXPECT_EQ(3, probe.steps.load());
    EXPECT_FALSE(worker.ThreadHandle());
    EXPECT_FALSE(worker.IsRunning());
    // Without a thread, Wait fails at once and Resume/Suspend do nothing.
    EXPECT_EQ(WAIT_FAILED, worker.Wait(INFINITE));
    worker.Resume();
    worker.Suspend();
    EXPECT_EQ(0, probe.deleted.load());
    WaitForSingleObject(opener, INFINITE);
    CloseHandle(opener);
}

TEST(ThreadBaseTest, PausedBeforeItsFirstCheckItWaitsForContinue)
{
    WorkerProbe probe;
    TestWorker worker(probe, 3);
    worker.Pause();
    ASSERT_TRUE(worker.Start());
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(worker.ThreadHandle().Get(), 100));
    EXPECT_EQ(0, probe.steps.load());
    EXPECT_EQ(Utils::kRunStatePause, worker.GetState());

    worker.Continue();
    EXPECT_TRUE(EndsWithin(worker, 5000));
    EXPECT_EQ(3, probe.steps.load());
}

TEST(ThreadBaseTest, PausedBeforeItsFirstCheckAndStoppedItDoesNoWork)
{
    WorkerProbe probe;
    TestWorker worker(probe);
    worker.Pause();
    ASSERT_TRUE(worker.Start());
    Sleep(50);
    worker.Stop();
    EXPECT_TRUE(EndsWithin(worker, 5000));
    EXPECT_EQ(0, probe.steps.load());
}

TEST(ThreadBaseTest, PauseHoldsAndContinueResumesARunningWorker)
{
    WorkerProbe probe;
    TestWorker worker(probe);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return probe.steps >= 3; }));

    worker.Pause();
    Sleep(100); // lets a step already past its check finish
    const int paused = probe.steps;
    Sleep(100);
    EXPECT_EQ(paused, probe.steps.load());

    worker.Continue();
    EXPECT_TRUE(WaitUntil([&] { return probe.steps > paused + 3; }));

    worker.Stop();
    EXPECT_TRUE(EndsWithin(worker, 5000));
}

TEST(ThreadBaseTest, StartIsRefusedWhileTheThreadRuns)
{
    WorkerProbe probe;
    TestWorker worker(probe);
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(worker.Start());
    worker.Stop();
    EXPECT_TRUE(EndsWithin(worker, 5000));
}

TEST(ThreadBaseTest, RestartAfterAStopRunsANewThread)
{
    WorkerProbe probe;
    TestWorker worker(probe);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return probe.steps >= 1; }));
    const SharedHandle firstRun = worker.ThreadHandle();
    worker.Stop();
    ASSERT_TRUE(EndsWithin(worker, 5000));
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }));
    const int afterFirst = probe.steps;

    // The stop ended the first run only: the new thread works until it is stopped again.
    ASSERT_TRUE(worker.Start());
    EXPECT_EQ(Utils::kRunStateRun, worker.GetState());
    EXPECT_NE(firstRun.Get(), worker.ThreadHandle().Get());
    EXPECT_TRUE(WaitUntil([&] { return probe.steps > afterFirst + 2; }));
    // The copy taken during the first run still refers to that thread, which has left Run and exits.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(firstRun.Get(), 5000));
    worker.Stop();
    EXPECT_TRUE(EndsWithin(worker, 5000));
}

TEST(ThreadBaseTest, WaitTimeOutAsksToStopAndNeverKillsAWorkerHoldingALock)
{
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    TestGate gate;
    TestGate entered;
    WorkerProbe probe;
    TestWorker worker(probe);
    worker.SlowSteps(gate.Handle(), &lock, &entered);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(entered.WaitOpen(5000)); // the worker now holds the lock

    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), worker.Wait(100));
    // The gate holds the worker for good: a wait that came back at all heeded its time-out.
    EXPECT_LT(GetTickCount64() - start, 30000u);
    EXPECT_EQ(Utils::kRunStateStop, worker.GetState());
    EXPECT_TRUE(worker.IsRunning());

    // The worker finishes its step, gives the lock back and leaves at its next check.
    gate.Open();
    EXPECT_TRUE(EndsWithin(worker, 5000));
    EXPECT_EQ(1, probe.steps.load());
    EXPECT_TRUE(TryEnterCriticalSection(&lock));
    LeaveCriticalSection(&lock);
    DeleteCriticalSection(&lock);
}

TEST(ThreadBaseTest, UnregisteredAutoDeleteWorkerDeletesItselfAfterRun)
{
    WorkerProbe probe;
    auto* worker = new TestWorker(probe, 2, true);
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(WaitUntil([&] { return probe.deleted == 1; }));
    EXPECT_EQ(2, probe.steps.load());
}

DWORD WINAPI WaitForWorker(void* param)
{
    return static_cast<Utils::CThreadBase*>(param)->Wait(10000);
}

TEST(ThreadBaseTest, WaitersStayValidWhileTheThreadReleasesItsHandle)
{
    // Short runs with several waiters each: the thread closes its reference while they wait.
    for (int round = 0; round < 50; ++round) {
        WorkerProbe probe;
        TestWorker worker(probe, 1);
        ASSERT_TRUE(worker.Start());
        std::vector<HANDLE> waiters;
        for (int i = 0; i < 4; ++i)
            waiters.push_back(CreateThread(nullptr, 0, WaitForWorker, &worker, 0, nullptr));
        ASSERT_EQ(WAIT_OBJECT_0,
                  WaitForMultipleObjects(static_cast<DWORD>(waiters.size()), waiters.data(), TRUE, 10000));
        for (HANDLE waiter : waiters) {
            DWORD result = 0;
            GetExitCodeThread(waiter, &result);
            // Each waiter either saw the thread end or found it already gone.
            EXPECT_TRUE(result == WAIT_OBJECT_0 || result == WAIT_FAILED) << result;
            CloseHandle(waiter);
        }
    }
}

} // namespace
