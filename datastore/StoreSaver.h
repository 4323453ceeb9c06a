#pragma once

// Writes the store into its file soon after answers changed it, on a thread of its own, so that the
// answer journal stays short and the UI thread never waits on the file for it. A save that fails (a
// file another program holds, a full disk) is tried again, sooner at first and then every
// kLongestRetryMs, until one writes. The store's timer save and its exit save go on as before.
//
// Lifetime: made by the store once it works on a copy in memory; its destructor ends the thread (after
// the save in progress, if any) and must run without the store's lock held, since a save takes it.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CStoreSaver {
public:
    // The save says whether it wrote the file.
    explicit CStoreSaver(std::function<bool()> save);
    ~CStoreSaver();

    CStoreSaver(const CStoreSaver&) = delete;
    CStoreSaver& operator=(const CStoreSaver&) = delete;

    // Something worth keeping changed; the save follows. Cheap: callable under the store's lock.
    void Changed();

    // A class's answers arrive within a few seconds: they wait this long for one another, so that a
    // burst costs one save rather than one each.
    static const int kGatherMs = 2000;
    // The pauses between tries of a failed save double from the first to the longest: a file held for
    // moments is written soon after, one held for long is not tried without end.
    static const int kFirstRetryMs = 250;
    static const int kLongestRetryMs = 2000;

private:
    void Run();

    std::function<bool()> m_save;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_changed = false;
    bool m_stopping = false;
    std::thread m_thread;
};
