#pragma once

// Download reports on their way from the transfer threads to the lesson window's UI thread. Reports of
// one material that come faster than the UI thread takes them are merged into the newest, so that the
// window handles and repaints each material once per turn of its message loop however often its
// transfer reports, and one wake-up message is posted per batch instead of one per report. A last report
// (done or failed) is never merged away: what follows it for the same material queues behind it.
//
// Any thread adds; the UI thread takes.

#include "datastore/CourseResInfo.h"
#include "foundation/CriticalSection.h"

#include <vector>

class ProgressReportQueue {
public:
    // Keeps the report; true when the caller is to post the wake-up, none being on its way.
    bool Add(const ResProgressInfo& report);
    // The wake-up could not be posted: the next report tries again.
    void WakeUpFailed();
    // The reports kept since the last take, in the order their materials first reported; the next
    // report wakes the window again.
    std::vector<ResProgressInfo> Take();

private:
    Utils::CriticalSection m_lock;
    std::vector<ResProgressInfo> m_pending;
    bool m_wakeUpPosted = false;
};
