/*
 * Copies what the lesson window shows into a new state object, handed out as const. The lesson and
 * its rows are filled in only when there is a current lesson with shown resources; the group and
 * the flags are filled in either way.
 */
#include "shell/ControllerNeighbours.h"

#include <algorithm>

std::shared_ptr<const LessonWindowState> LessonWindow::CopyShownState()
{
    auto state = std::make_shared<LessonWindowState>();
    const std::vector<CourseResPtr> group = GetXtGroupResList();
    const std::shared_ptr<CourseInfo> lesson = GetCurCourse();
    std::vector<CourseResInfo> rows;
    if (lesson && GetShownResources(rows)) {
        state->lessonId = lesson->id;
        state->lessonTitle = lesson->title;
        for (const CourseResInfo& row : rows) {
            ShownRow shown;
            shown.res = row;
            shown.canAddToGroup = CanAddToXtGroup(state->lessonId, row.zyid);
            const CourseResPtr record = FindCourseRes(row.kcid, row.zyid);
            const auto found = std::find(group.begin(), group.end(), record);
            // An empty record could match an empty group entry, so it is ruled out. A record in
            // third place gives 2.
            if (record && found != group.end())
                shown.groupIndex = static_cast<int>(found - group.begin());
            state->rows.push_back(std::move(shown));
        }
    }
    state->answersLoaded = IsAnswersLoaded();
    // Empty entries are kept, so that groupIndex still fits the positions here.
    for (const CourseResPtr& res : group)
        state->group.push_back(res ? std::make_shared<CourseResInfo>(*res) : nullptr);
    state->groupMode = IsXtGroupMode();
    state->groupOpened = IsXtGroupOpened();
    state->remoteGroupChanges = GetRemoteGroupChanges();
    return state;
}
