/*
 * Each operation takes the table's mutex before it reads or changes an entry, so Add, Remove and
 * Find see whole entries even when threads overlap.
 */
#include "framework/WindowMap.h"

#include <map>
#include <mutex>

namespace Win32xx {
namespace WindowMap {

namespace {

struct Map {
    std::mutex lock;
    std::map<HWND, CWnd*> entries;
};

// Never destroyed: window objects with static storage may still unmap themselves during exit.
Map& TheMap()
{
    static Map* map = new Map;
    return *map;
}

} // namespace

bool Add(HWND wnd, CWnd* object)
{
    Map& map = TheMap();
    std::lock_guard<std::mutex> guard(map.lock);
    auto inserted = map.entries.emplace(wnd, object);
    // emplace leaves an existing entry alone: repeating the same pair succeeds, while a second
    // object for that handle gets false and changes nothing.
    return inserted.second || inserted.first->second == object;
}

void Remove(HWND wnd, const CWnd* object)
{
    Map& map = TheMap();
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.entries.find(wnd);
    if (it != map.entries.end() && it->second == object)
        map.entries.erase(it);
}

CWnd* Find(HWND wnd)
{
    if (wnd == nullptr)
        return nullptr;
    Map& map = TheMap();
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.entries.find(wnd);
    // The lock ends with the return, so the pointer carries no ownership and does not keep the
    // object alive.
    return it != map.entries.end() ? it->second : nullptr;
}

size_t Count()
{
    Map& map = TheMap();
    std::lock_guard<std::mutex> guard(map.lock);
    return map.entries.size();
}

} // namespace WindowMap
} // namespace Win32xx
