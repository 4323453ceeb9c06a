// The lesson window's course tabs: a lesson's tab is made the first time one of its resources becomes
// current, with the lesson's rows (or the exercise group's) as its navigation list.

#include "workspace/CourseDlg.h"

#include "workspace/LessonHost.h"
#include "workspace/OpenCourseTab.h"
#include "workspace/TabPanel.h"

CourseTab* CCourseDlg::OpenCourseTab(const std::shared_ptr<CourseInfo>& course)
{
    if (!course || !m_tabs || !m_tabs->IsWindow())
        return nullptr;
    if (COpenCourseTab* tab = m_tabs->FindTab(course->id))
        return tab;
    COpenCourseTab* tab = m_tabs->AddTab();
    if (tab == nullptr)
        return nullptr;
    std::vector<CourseResPtr> rows;
    if (IsXtGroupItem(*course)) {
        if (GetHost() != nullptr)
            rows = XtGroupRows(*GetHost()->BuildXtGroupData());
    } else {
        for (const auto& row : m_resList) {
            if (row)
                rows.push_back(row->res);
        }
    }
    tab->SetCourse(course, rows);
    MarkShownChanged();
    m_tabs->LayoutTabs(m_tabs->GetClientRect());
    m_tabs->Invalidate();
    return tab;
}

CourseTab* CCourseDlg::FindCourseTab(const std::string& courseId)
{
    return m_tabs ? m_tabs->FindTab(courseId) : nullptr;
}

std::shared_ptr<CourseInfo> CCourseDlg::FindTabCourse(const CourseResPtr& res)
{
    return m_tabs && res ? m_tabs->FindTabCourse(*res) : nullptr;
}

bool CCourseDlg::RemoveTab(CourseTab* tab)
{
    COpenCourseTab* own = m_tabs ? m_tabs->FindTab(tab) : nullptr;
    MarkShownChanged();
    return own != nullptr && m_tabs->RemoveTab(own);
}

void CCourseDlg::OnTabRemoved(COpenCourseTab* tab)
{
    MarkShownChanged();
    // The controller's list of opened tabs must not keep a tab that is gone, whichever way it went.
    if (GetHost() != nullptr)
        GetHost()->RemoveOpenedTab(tab);
}

int CCourseDlg::GetCourseTabCount()
{
    return m_tabs ? m_tabs->GetTabCount() : 0;
}

int CCourseDlg::GetMaxTabCount()
{
    return m_tabs ? m_tabs->GetMaxTabCount() : 0;
}
