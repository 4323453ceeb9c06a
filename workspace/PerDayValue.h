#pragma once

// A number the lesson window remembers for each day of its week bar (the selected card, the scroll of the
// card list): read and written for the day that is current when the call is made, so that going back to
// a day finds its value again.

#include <functional>
#include <map>
#include <string>
#include <utility>

class PerDayValue {
public:
    // `currentDay` gives the current day's text ("%d-%02d-%02d"); it is asked on every read and write.
    PerDayValue(std::function<std::string()> currentDay, int defaultValue)
        : m_currentDay(std::move(currentDay)), m_default(defaultValue)
    {
    }

    // The current day's value, or the default when that day has none.
    int Get() const
    {
        const auto found = m_values.find(m_currentDay());
        return found != m_values.end() ? found->second : m_default;
    }
    bool IsSet() const { return m_values.count(m_currentDay()) != 0; }
    void Set(int value) { m_values[m_currentDay()] = value; }

private:
    std::function<std::string()> m_currentDay;
    int m_default;
    std::map<std::string, int> m_values;
};
