#pragma once

// A list the web service sends may name a record more than once: the service repeating itself, or
// whatever sits between it and the program. The program keeps one record per id, as one reply after
// another would leave it: the record stays at the place of its first listing and holds the texts of its
// last. A record without an id names nothing to merge with and is kept as it is.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// The items of `list` in order, one per key: at the place of a key's first item, its last item. The key
// is std::invoke(keyOf, item), a string: for a list of shared records, the member that is their id
// (&CourseInfo::id). Items with an empty key are all kept.
template<class Item, class KeyOf> std::vector<const Item*> ListedOnce(const std::vector<Item>& list, KeyOf keyOf)
{
    std::vector<const Item*> kept;
    kept.reserve(list.size());
    std::unordered_map<std::string, size_t> places;
    for (const Item& item : list) {
        const std::string& key = std::invoke(keyOf, item);
        if (key.empty()) {
            kept.push_back(&item);
            continue;
        }
        const auto placed = places.emplace(key, kept.size());
        if (placed.second)
            kept.push_back(&item);
        else
            kept[placed.first->second] = &item;
    }
    return kept;
}

// The same items as a list of their own (of shared records, copies of the pointers).
template<class Item, class KeyOf> std::vector<Item> OneEach(const std::vector<Item>& list, KeyOf keyOf)
{
    std::vector<Item> kept;
    for (const Item* item : ListedOnce(list, keyOf))
        kept.push_back(*item);
    return kept;
}
