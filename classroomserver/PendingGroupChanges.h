#pragma once

// The exercise-group changes the remote posted to the lesson window that the window has not taken yet.
// A busy window thread keeps them queued; a reply meanwhile answers the group as the window will hold
// it once it has taken them, so that a second add in a row is not answered with a list that misses the
// first. The window counts the changes it takes and publishes the count with its group
// (LessonWindowState::remoteGroupChanges), and takes them in the order they were posted: a change is
// forgotten once the count reaches it. Any thread; one lock.

#include "classroomserver/LessonWindowState.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

class PendingGroupChanges {
public:
    // The group that `window` publishes in `shown`, with the changes it has still to take applied in
    // order. Changes for a lesson it no longer shows, or while its group window is open, are refused
    // when it takes them and change nothing here either.
    std::vector<CourseResPtr> Apply(HWND window, const LessonWindowState& shown);
    // The exercise `res` of the shown lesson was posted to `window` to join the group, or to leave it.
    void Added(HWND window, const LessonWindowState& shown, const CourseResInfo& res);
    void Removed(HWND window, const LessonWindowState& shown, const CourseResInfo& res);

private:
    struct Change {
        // The window's count of taken changes once it has taken this one.
        unsigned number;
        bool add;
        CourseResInfo res;
    };

    // Under the lock: the changes `window` has taken are forgotten; all are for another window.
    void ForgetTaken(HWND window, const LessonWindowState& shown);
    void Remember(HWND window, const LessonWindowState& shown, bool add, const CourseResInfo& res);

    std::mutex m_lock;
    HWND m_window = nullptr;
    std::string m_lessonId;
    std::vector<Change> m_changes;
};
