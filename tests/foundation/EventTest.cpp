/*
 * Checks the thread-control event and the reference-counted handle. The first tests follow the
 * event from its signalled start through the run states, where a pause resets it and blocks
 * CheckRun until another thread changes the state. The SharedHandle tests create real events and
 * ask Windows whether each is still open, which shows exactly when the last holder closes it.
 */
#include "foundation/Event.h"
#include "foundation/SharedHandle.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Windows may give a closed handle's value to a new object, so ask before anything else creates a
// handle.
bool IsOpen(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

// The caller owns the result; the tests pass it to a SharedHandle and never close it themselves.
HANDLE NewEvent()
{
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

TEST(EventTest, StartsSignalledAndStaysSoUntilReset)
{
    Utils::CEvent event;
    ASSERT_NE(nullptr, event.Handle());
    EXPECT_EQ(0, event.AlreadyExisted());
    EXPECT_EQ(WAIT_OBJECT_0, event.Wait(0));
    EXPECT_EQ(WAIT_OBJECT_0, event.Wait(0)); // manual reset: a wait does not consume it
    event.Reset();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), event.Wait(10));
    event.Set();
    EXPECT_EQ(WAIT_OBJECT_0, event.Wait(0));
}

TEST(RunCtrolTest, EventIsResetOnlyWhilePaused)
{
    Utils::CThreadRunCtrol ctrl;
    EXPECT_EQ(Utils::kRunStateCreated, ctrl.GetState());
    EXPECT_EQ(WAIT_OBJECT_0, ctrl.RunEvent().Wait(0));

    // The steps run in order on one object, so each row also tests the change from the state
    // before it. Pause comes up three times to be left by run, stop and created.
    const struct {
        int state;
        DWORD wait;
    } steps[] = {
        {Utils::kRunStatePause, static_cast<DWORD>(WAIT_TIMEOUT)},
        {Utils::kRunStateRun, WAIT_OBJECT_0},
        {Utils::kRunStatePause, static_cast<DWORD>(WAIT_TIMEOUT)},
        {Utils::kRunStateStop, WAIT_OBJECT_0}, // stop releases a paused worker too
        {Utils::kRunStatePause, static_cast<DWORD>(WAIT_TIMEOUT)},
        {Utils::kRunStateCreated, WAIT_OBJECT_0},
    };
    for (const auto& step : steps) {
        ctrl.SetState(step.state);
        EXPECT_EQ(step.state, ctrl.GetState());
        EXPECT_EQ(step.wait, ctrl.RunEvent().Wait(0)) << "state " << step.state;
    }
}

DWORD WINAPI StopFromOtherThread(void* param)
{
    // The delay gives the test thread time to block in CheckRun before the stop arrives.
    Sleep(50);
    static_cast<Utils::CThreadRunCtrol*>(param)->SetState(Utils::kRunStateStop);
    return 0;
}

TEST(RunCtrolTest, CheckRunWaitsWhilePausedAndReportsStop)
{
    Utils::CThreadRunCtrol ctrl;
    EXPECT_TRUE(ctrl.CheckRun());
    ctrl.SetState(Utils::kRunStateRun);
    EXPECT_TRUE(ctrl.CheckRun());

    // Paused: CheckRun blocks until another thread stops it, then reports the stop.
    ctrl.SetState(Utils::kRunStatePause);
    HANDLE thread = CreateThread(nullptr, 0, StopFromOtherThread, &ctrl, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(ctrl.CheckRun());
    // 30 rather than 50, because the tick count moves in coarse steps and the thread's sleep
    // starts before the clock is read.
    EXPECT_GE(GetTickCount64() - start, 30u);
    // ctrl lives on this stack, so the thread must be done with it before the test returns.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

TEST(SharedHandleTest, LastHolderClosesTheHandle)
{
    const HANDLE raw = NewEvent();
    {
        SharedHandle first(raw);
        EXPECT_EQ(1, first.UseCount());
        {
            SharedHandle second(first);
            SharedHandle third;
            // Assigning to an empty holder adds a third share; leaving the block drops two of the
            // three.
            third = second;
            EXPECT_EQ(3, first.UseCount());
            EXPECT_EQ(raw, third.Get());
        }
        EXPECT_EQ(1, first.UseCount());
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));
}

TEST(SharedHandleTest, AssigningTheHeldHandleChangesNothing)
{
    const HANDLE raw = NewEvent();
    SharedHandle holder;
    holder.Assign(raw);
    SharedHandle copy(holder);
    // Treating this as a new handle would split the count or close an event that copy still uses.
    holder.Assign(raw);
    EXPECT_TRUE(IsOpen(raw));
    EXPECT_EQ(2, holder.UseCount());
    EXPECT_EQ(raw, copy.Get());
}

TEST(SharedHandleTest, AssignClosesTheOldHandleOnlyWhenNobodyElseHoldsIt)
{
    // All three exist before the first close, so none can reuse the value of a closed one and make
    // IsOpen answer wrongly.
    const HANDLE first = NewEvent();
    const HANDLE second = NewEvent();
    const HANDLE third = NewEvent();

    SharedHandle holder(first);
    holder.Assign(second); // sole holder: the old handle is closed
    EXPECT_FALSE(IsOpen(first));
    EXPECT_EQ(1, holder.UseCount());

    SharedHandle waiter(holder); // another holder, as a thread waiting on it
    // The count belongs to the handle, not the holder: waiter keeps second with a count of 1, and
    // holder starts third with its own.
    holder.Assign(third);
    EXPECT_TRUE(IsOpen(second));
    EXPECT_EQ(second, waiter.Get());
    EXPECT_EQ(1, waiter.UseCount());
    EXPECT_EQ(1, holder.UseCount());

    holder.Assign(nullptr);
    EXPECT_FALSE(IsOpen(third));
    EXPECT_FALSE(holder);
    EXPECT_TRUE(IsOpen(second));
    waiter = holder; // the waiter lets go: its handle closes
    EXPECT_FALSE(IsOpen(second));
}

} // namespace
