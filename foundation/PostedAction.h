#pragma once

// An action that another thread asks a window's thread to take, and whose outcome it waits for within
// a time it can afford. Unlike a bounded call, the action is not lost when the window's thread is late:
// the asker says, when its time is up, whether the action stays queued (it then runs when the thread
// gets to it) or is withdrawn (it then never runs). Either way what the asker reports matches what
// happens: an action that started in time is waited for to its end.

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace Utils {

class CPostedAction {
public:
    // `fn` runs on the window's thread and says whether the action was taken.
    explicit CPostedAction(std::function<bool()> fn) : m_fn(std::move(fn)) { }

    // Posts the action to `window` as `message`, whose lParam the receiver hands to RunPosted. False when
    // the post failed; the action then never runs.
    static bool Post(const std::shared_ptr<CPostedAction>& action, HWND window, UINT message);
    // The receiver's side of Post: runs the action unless it was withdrawn. Any message that is never
    // delivered must still reach this, or the action's memory is lost (a withdrawn one does nothing).
    static void RunPosted(LPARAM lParam);

    // Waits up to `ms` for the action's outcome. When the window's thread has not started it by then,
    // `keepIfLate` leaves it queued and true is returned (the caller promises it), or withdraws it and
    // false is returned.
    bool Await(DWORD ms, bool keepIfLate);

private:
    enum class State { Queued, Running, Done, Withdrawn };

    void Run();

    std::function<bool()> m_fn;
    std::mutex m_lock;
    std::condition_variable m_changed;
    State m_state = State::Queued;
    bool m_taken = false;
};

} // namespace Utils
