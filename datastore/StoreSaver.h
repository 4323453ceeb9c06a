#pragma once

// Writes the store into its file soon after answers changed it, on a thread of its own: an answer that a
// phone, card or device was told was taken reaches the file within kAnswerSaveBoundMs, so that a crash
// or a killed process loses none that is older, and the UI thread never waits on the file for it. The
// store's timer save and its exit save go on as before.
//
// Lifetime: made by the store once it works on a copy in memory; its destructor ends the thread (after
// the save in progress, if any) and must run without the store's lock held, since a save takes it.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CStoreSaver {
public:
    // The longest an answer waits in memory alone, a save of the file included (a busy file is tried
    // again at the next change or tick).
    static const int kAnswerSaveBoundMs = 10000;

    explicit CStoreSaver(std::function<void()> save);
    ~CStoreSaver();

    CStoreSaver(const CStoreSaver&) = delete;
    CStoreSaver& operator=(const CStoreSaver&) = delete;

    // Something worth keeping changed; the save follows within the bound. Cheap: callable under the
    // store's lock.
    void Changed();

private:
    // A class's answers arrive within a few seconds: they wait this long for one another, so that a
    // burst costs one save rather than one each.
    static const int kGatherMs = 2000;

    void Run();

    std::function<void()> m_save;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_changed = false;
    bool m_stopping = false;
    std::thread m_thread;
};
