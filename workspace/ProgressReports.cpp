#include "workspace/ProgressReports.h"

#include <algorithm>

bool ProgressReportQueue::Add(const ResProgressInfo& report)
{
    Utils::ScopedLock lock(m_lock);
    // Only the material's newest report can take this one in, and only while it is not the last.
    const auto newest = std::find_if(m_pending.rbegin(), m_pending.rend(),
                                     [&](const ResProgressInfo& kept) { return kept.zyid == report.zyid; });
    if (newest != m_pending.rend() && !newest->finished)
        *newest = report;
    else
        m_pending.push_back(report);
    if (m_wakeUpPosted)
        return false;
    m_wakeUpPosted = true;
    return true;
}

void ProgressReportQueue::WakeUpFailed()
{
    Utils::ScopedLock lock(m_lock);
    m_wakeUpPosted = false;
}

std::vector<ResProgressInfo> ProgressReportQueue::Take()
{
    std::vector<ResProgressInfo> taken;
    Utils::ScopedLock lock(m_lock);
    taken.swap(m_pending);
    m_wakeUpPosted = false;
    return taken;
}
