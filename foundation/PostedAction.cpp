/*
 * Runs a function on a window's thread while another thread waits for its result. The shared
 * action travels in a posted message and Run executes it on arrival. A state guarded by m_lock
 * settles the race between Await giving up and Run starting: whichever leaves Queued first
 * decides.
 */
#include "foundation/PostedAction.h"

#include "foundation/OwnedMessage.h"

#include <chrono>

namespace Utils {

bool CPostedAction::Post(const std::shared_ptr<CPostedAction>& action, HWND window, UINT message)
{
    // The message carries its own shared reference, so the action outlives an asker that has
    // stopped waiting.
    return PostOwned(window, message, 0, std::make_unique<std::shared_ptr<CPostedAction>>(action));
}

void CPostedAction::RunPosted(LPARAM lParam)
{
    const auto action = TakeOwned<std::shared_ptr<CPostedAction>>(lParam);
    if (action && *action)
        (*action)->Run();
}

void CPostedAction::Run()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_state != State::Queued)
            return;
        m_state = State::Running;
    }
    bool taken = false;
    // The asker may wait for the end: it must come even when the action throws.
    struct MarkDone {
        CPostedAction& action;
        bool& taken;
        ~MarkDone()
        {
            {
                std::lock_guard<std::mutex> guard(action.m_lock);
                action.m_state = State::Done;
                action.m_taken = taken;
            }
            action.m_changed.notify_all();
        }
    } markDone{*this, taken};
    // Called without m_lock held, so that Await can still time out; if it throws, `taken` stays
    // false.
    taken = m_fn();
}

bool CPostedAction::Await(DWORD ms, bool keepIfLate)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_state == State::Done; });
    if (m_state == State::Queued) {
        if (keepIfLate)
            return true;
        m_state = State::Withdrawn;
        return false;
    }
    // Started in time: its end is the outcome.
    m_changed.wait(guard, [this] { return m_state == State::Done; });
    return m_taken;
}

} // namespace Utils
