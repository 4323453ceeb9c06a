#pragma once

// What the device tests share: presses collected from a device thread and waited for with a bound.

#include <winsock2.h> // before windows.h, for the tests that also use sockets
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace DeviceTest {

struct Press {
    unsigned card;
    int key;
    bool operator==(const Press& other) const { return card == other.card && key == other.key; }
};

// Filled by a device thread, read by the test.
template<typename Item> class CCollector {
public:
    void Add(Item item)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.push_back(std::move(item));
        m_changed.notify_all();
    }

    // True once at least count items came, false after timeoutMs.
    bool WaitFor(size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_items.size() >= count; });
    }

    std::vector<Item> Items()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_items;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Item> m_items;
};

// Polls condition every few milliseconds for at most timeoutMs.
template<typename Condition> bool WaitUntil(Condition condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        Sleep(5);
    }
    return true;
}

} // namespace DeviceTest
