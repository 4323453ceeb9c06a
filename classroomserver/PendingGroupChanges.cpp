/*
 * Answers the exercise group as it will stand once the window has taken what is still queued for
 * it. Added and Removed append numbered changes through Remember, and Apply replays them on a copy
 * of the published group. Both paths first drop the changes that the published count has reached.
 */
#include "classroomserver/PendingGroupChanges.h"

#include <algorithm>

std::vector<CourseResPtr> PendingGroupChanges::Apply(HWND window, const LessonWindowState& shown)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ForgetTaken(window, shown);
    std::vector<CourseResPtr> group = shown.group;
    if (shown.lessonId != m_lessonId || shown.groupOpened)
        return group;
    for (const Change& change : m_changes) {
        const auto found = std::find_if(group.begin(), group.end(), [&](const CourseResPtr& entry) {
            return entry && CourseResInfo::IsSameResource(*entry, change.res);
        });
        // An add of an exercise already present and a removal of an absent one change nothing.
        if (change.add && found == group.end())
            group.push_back(std::make_shared<CourseResInfo>(change.res));
        else if (!change.add && found != group.end())
            group.erase(found);
    }
    return group;
}

void PendingGroupChanges::Added(HWND window, const LessonWindowState& shown, const CourseResInfo& res)
{
    Remember(window, shown, true, res);
}

void PendingGroupChanges::Removed(HWND window, const LessonWindowState& shown, const CourseResInfo& res)
{
    Remember(window, shown, false, res);
}

void PendingGroupChanges::Remember(HWND window, const LessonWindowState& shown, bool add, const CourseResInfo& res)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ForgetTaken(window, shown);
    // Numbers run on from the last change kept, or else from the published count: at count 5 two
    // adds become 6 and 7, and a later count of 6 leaves only 7.
    const unsigned taken = m_changes.empty() ? shown.remoteGroupChanges : m_changes.back().number;
    m_lessonId = shown.lessonId;
    m_changes.push_back(Change{taken + 1, add, res});
}

void PendingGroupChanges::ForgetTaken(HWND window, const LessonWindowState& shown)
{
    if (window != m_window) {
        m_window = window;
        m_changes.clear();
        return;
    }
    // Numbers rise, so everything before the first higher one has been taken.
    const auto waiting = std::find_if(m_changes.begin(), m_changes.end(),
                                      [&](const Change& change) { return change.number > shown.remoteGroupChanges; });
    m_changes.erase(m_changes.begin(), waiting);
}
