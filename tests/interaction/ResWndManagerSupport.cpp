#include "tests/interaction/ResWndManagerSupport.h"

#include <algorithm>

namespace ResWndManagerTest {

namespace {

LPCDLGTEMPLATEW EmptyDialogTemplate()
{
    // No menu, class, title or controls follow the header.
    struct alignas(4) Template {
        DLGTEMPLATE header;
        WORD menu;
        WORD windowClass;
        WORD title;
    };
    static const Template empty = {{WS_POPUP, 0, 0, 0, 0, 120, 60}, 0, 0, 0};
    return reinterpret_cast<LPCDLGTEMPLATEW>(&empty);
}

} // namespace

CourseResPtr FakeTab::Step(const CourseResPtr& res, int by)
{
    for (size_t i = 0; res && i < resources.size(); ++i) {
        if (!CourseResInfo::IsSameResource(*resources[i], *res))
            continue;
        // Signed arithmetic lets a step back from index 0 give -1, which fails the range check and
        // yields null.
        const long next = static_cast<long>(i) + by;
        return next >= 0 && next < static_cast<long>(resources.size()) ? resources[next] : nullptr;
    }
    return nullptr;
}

FakeLesson::FakeLesson() : LessonWindow(EmptyDialogTemplate())
{
}

CourseTab* FakeLesson::OpenCourseTab(const std::shared_ptr<CourseInfo>& course)
{
    if (CourseTab* tab = FindCourseTab(course->id))
        return tab;
    return &AddTab(course->id, {});
}

CourseTab* FakeLesson::FindCourseTab(const std::string& courseId)
{
    const auto found = tabs.find(courseId);
    return found != tabs.end() ? found->second.get() : nullptr;
}

std::shared_ptr<CourseInfo> FakeLesson::FindTabCourse(const CourseResPtr& res)
{
    // Every course is one of the shown day's.
    auto course = std::make_shared<CourseInfo>();
    course->id = res->kcid;
    return course;
}

bool FakeLesson::RemoveTab(CourseTab* tab)
{
    for (auto it = tabs.begin(); it != tabs.end(); ++it) {
        if (it->second.get() == tab) {
            // The id is noted before the erase, which destroys the tab and leaves the caller's
            // pointer dangling.
            removed.push_back(it->first);
            tabs.erase(it);
            return true;
        }
    }
    return false;
}

CourseResPtr FakeLesson::GetCourseResAt(int order, bool inGroup)
{
    if (inGroup || tabs.empty())
        return nullptr;
    // The first tab in id order answers, and `order` counts from one: 1 gives list[0].
    const std::vector<CourseResPtr>& list = tabs.begin()->second->resources;
    return order >= 1 && order <= static_cast<int>(list.size()) ? list[order - 1] : nullptr;
}

FakeTab& FakeLesson::AddTab(const std::string& courseId, const std::vector<CourseResPtr>& resources)
{
    auto& tab = tabs[courseId];
    // An existing tab of the same id is destroyed here, along with its current resource.
    tab = std::make_unique<FakeTab>(courseId);
    tab->resources = resources;
    return *tab;
}

FakeLesson& Controller::GiveLesson()
{
    m_courseDlg = std::make_unique<FakeLesson>();
    return *Lesson();
}

} // namespace ResWndManagerTest
