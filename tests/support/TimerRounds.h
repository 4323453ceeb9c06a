#pragma once

// Tells a test's message pump when what was queued is done. A timer's tick comes only once nothing else
// is queued, so when one timer ticks a second time the queue holds nothing but ticks: on a loaded machine
// a tick slower to handle than its period is due again at once, and a pump that waited for an empty queue
// would go on handling ticks for minutes, past the bounds of the test that pumps.

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace TestSupport {

class TimerRounds {
public:
    // Call with each message dispatched; true once a timer has ticked a second time.
    bool CameRound(const MSG& msg)
    {
        if (msg.message != WM_TIMER)
            return false;
        const std::pair<HWND, WPARAM> timer(msg.hwnd, msg.wParam);
        if (std::find(m_ticked.begin(), m_ticked.end(), timer) != m_ticked.end())
            return true;
        m_ticked.push_back(timer);
        return false;
    }

private:
    std::vector<std::pair<HWND, WPARAM>> m_ticked;
};

} // namespace TestSupport
