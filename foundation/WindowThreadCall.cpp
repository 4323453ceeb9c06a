#include "foundation/WindowThreadCall.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace Utils {

namespace {

enum class CallState { Waiting, Running, Done };

struct PendingCall {
    const std::function<void()>* fn;
    CallState state;
};

// The calls waiting for their window's thread, by id. The id, not an address, travels with the message:
// a message delivered after its caller gave up finds nothing and does nothing.
struct PendingCalls {
    std::mutex lock;
    std::condition_variable ended;
    std::map<LPARAM, PendingCall> calls;
    LPARAM nextId = 1;
};

PendingCalls& Pending()
{
    static PendingCalls pending;
    return pending;
}

UINT CallMessage()
{
    static const UINT message = RegisterWindowMessageW(L"OlvixCallOnWindowThread");
    return message;
}

void RunPendingCall(LPARAM id)
{
    PendingCalls& pending = Pending();
    const std::function<void()>* fn = nullptr;
    {
        std::lock_guard<std::mutex> guard(pending.lock);
        const auto found = pending.calls.find(id);
        if (found == pending.calls.end() || found->second.state != CallState::Waiting)
            return;
        found->second.state = CallState::Running;
        fn = found->second.fn;
    }
    // The caller waits for Done; it must come even when fn throws, or the caller would wait for ever.
    struct MarkDone {
        PendingCalls& pending;
        LPARAM id;
        ~MarkDone()
        {
            {
                std::lock_guard<std::mutex> guard(pending.lock);
                pending.calls[id].state = CallState::Done;
            }
            pending.ended.notify_all();
        }
    } markDone{pending, id};
    (*fn)();
}

// Runs on the window's thread before the window procedure sees a sent message.
LRESULT CALLBACK SentMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (sent->message == CallMessage())
            RunPendingCall(sent->lParam);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Sends the call to the window's thread through a hook on that thread; true when fn ran.
bool SendCall(HWND window, DWORD threadId, const std::function<void()>& fn, DWORD ms)
{
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, SentMessageHook, nullptr, threadId);
    if (hook == nullptr)
        return false;
    PendingCalls& pending = Pending();
    LPARAM id = 0;
    {
        std::lock_guard<std::mutex> guard(pending.lock);
        id = pending.nextId++;
        pending.calls[id] = PendingCall{&fn, CallState::Waiting};
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, CallMessage(), 0, id, SMTO_NORMAL, ms, &result);
    UnhookWindowsHookEx(hook);

    std::unique_lock<std::mutex> guard(pending.lock);
    const bool started = pending.calls[id].state != CallState::Waiting;
    // Started in time: fn may be using the caller's data, so its end is awaited.
    pending.ended.wait(guard, [&] { return pending.calls[id].state != CallState::Running; });
    pending.calls.erase(id);
    return started;
}

} // namespace

bool CallOnWindowThread(HWND window, const std::function<void()>& fn, DWORD ms, const std::function<void()>& fail)
{
    DWORD processId = 0;
    const DWORD threadId = window != nullptr ? GetWindowThreadProcessId(window, &processId) : 0;
    bool ran = false;
    if (threadId == GetCurrentThreadId()) {
        fn();
        ran = true;
    } else if (threadId != 0 && processId == GetCurrentProcessId()) {
        ran = SendCall(window, threadId, fn, ms);
    }
    if (!ran && fail)
        fail();
    return ran;
}

} // namespace Utils
