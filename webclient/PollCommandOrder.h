#pragma once

// The service takes a poll's start and end commands per class, not per poll: an earlier poll's end that
// reaches it after the next poll's start ends the new poll there, and its answers are never collected.
// A poll's end is sent by its own thread after its owner has stopped waiting for it, so each poll holds
// its kind's order from its start command to its end command, and a new poll's start waits for an earlier
// poll's end. The wait is bounded: an end that is still not through after its request's limits is given
// up on, and the new poll starts as it did before the order was kept.

#include <windows.h>

#include <functional>

class CPollCommandOrder {
public:
    // An end command's request (6 s) and one retry, with room to spare.
    static constexpr DWORD kEarlierEndWaitMs = 15000;

    CPollCommandOrder() : m_mutex(::CreateMutexW(nullptr, FALSE, nullptr)) { }
    ~CPollCommandOrder()
    {
        if (m_mutex)
            ::CloseHandle(m_mutex);
    }
    CPollCommandOrder(const CPollCommandOrder&) = delete;
    CPollCommandOrder& operator=(const CPollCommandOrder&) = delete;

    // Held by a poll's thread for the rest of the poll; released by the same thread.
    class Hold {
    public:
        explicit Hold(HANDLE mutex) : m_mutex(mutex) { }
        ~Hold()
        {
            if (m_mutex)
                ::ReleaseMutex(m_mutex);
        }
        Hold(Hold&& other) noexcept : m_mutex(other.m_mutex) { other.m_mutex = nullptr; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;

    private:
        HANDLE m_mutex;
    };

    // Waits for the earlier poll's end, until `giveUp` says the caller is going (its poll stopped, or the
    // client stopping).
    Hold Take(const std::function<bool()>& giveUp)
    {
        if (!m_mutex)
            return Hold(nullptr);
        constexpr DWORD kSliceMs = 50;
        for (DWORD waited = 0; waited < kEarlierEndWaitMs; waited += kSliceMs) {
            const DWORD result = ::WaitForSingleObject(m_mutex, kSliceMs);
            // An abandoned order is one whose poll thread ended without its end: it is ours now.
            if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
                return Hold(m_mutex);
            if (result != WAIT_TIMEOUT || giveUp())
                break;
        }
        return Hold(nullptr);
    }

private:
    HANDLE m_mutex;
};
