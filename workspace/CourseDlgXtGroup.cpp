// The lesson window's side of the exercise group: rows added from the resource rows' check boxes or a
// phone, removed by their delete button or a phone, cleared, and the group mode switched on and off.

#include "workspace/CourseDlg.h"

#include "datastore/AnswerLesson.h"
#include "foundation/OwnedMessage.h"
#include "shell/BlankDlg.h"
#include "workspace/LessonHost.h"
#include "workspace/OpenCourseTab.h"
#include "workspace/SplitResView.h"
#include "workspace/TabPanel.h"
#include "workspace/WorkspaceMessages.h"

CXtGroupPanel* CCourseDlg::GroupPanel() const
{
    return m_splitter && m_splitter->IsWindow() ? &m_splitter->GetGroupPanel() : nullptr;
}

std::vector<CourseResPtr> CCourseDlg::GetXtGroupResList()
{
    CXtGroupPanel* group = GroupPanel();
    return group != nullptr ? group->GetView().GetResources() : std::vector<CourseResPtr>();
}

bool CCourseDlg::CanAddToXtGroup(const std::string& kcid, const std::string& zyid)
{
    const CourseResPtr res = FindCourseRes(kcid, zyid);
    return res && ::CanAddToXtGroup(*res, HasCourseTab(kcid));
}

std::vector<XtGroupInfoPtr> CCourseDlg::GetXtGroupInfos()
{
    // The caller rewrites the records it gets (their lesson keys as the group's).
    MarkShownChanged();
    CXtGroupPanel* group = GroupPanel();
    return group != nullptr ? group->GetView().GetGroupInfos() : std::vector<XtGroupInfoPtr>();
}

bool CCourseDlg::IsInXtGroup(const Win32xx::CString& courseTitle, const Win32xx::CString& categoryName,
                             const CourseResInfo& res)
{
    CXtGroupPanel* group = GroupPanel();
    return group != nullptr && group->GetView().IsInGroup(courseTitle, categoryName, res);
}

void CCourseDlg::SetXtGroupOpened(bool opened)
{
    m_xtGroupOpened = opened ? 1 : 0;
    MarkShownChanged();
    if (CXtGroupPanel* group = GroupPanel()) {
        group->GetView().RelayoutRows();
        group->GetHeader().UpdateButtons(group->GetView().GetRows().size());
    }
}

void CCourseDlg::OnXtGroupAdd(std::unique_ptr<XtGroupInfo> info)
{
    CXtGroupPanel* group = GroupPanel();
    if (!info || !info->res || group == nullptr)
        return;
    // A second add of one exercise (a double click, a phone repeating itself) adds nothing.
    if (!group->GetView().IsInGroup(info->courseTitle, info->categoryName, *info->res)) {
        group->GetView().AddRow(info->categoryName, info->courseTitle, info->res);
        group->Refresh();
    }
    UpdateXtCheckboxes();
}

void CCourseDlg::OnXtGroupRemove(WPARAM wParam, LPARAM lParam)
{
    CXtGroupPanel* group = GroupPanel();
    CGrpXtInfoPane* row = nullptr;
    if (wParam == 1) {
        const auto named = Utils::TakeOwned<Kcid_Xtid>(lParam);
        if (named && group != nullptr)
            row = group->GetView().FindRow(named->kcid, named->xtid);
    } else if (group != nullptr) {
        // Posted by a row: it may have gone since.
        row = group->GetView().FindRowByAddress(lParam);
    }
    // The group's window shows the exercises it opened with until the group's tab is closed.
    if (row == nullptr || IsXtGroupOpened())
        return;
    const Win32xx::CString courseTitle = row->GetCourseTitle();
    const Win32xx::CString categoryName = row->GetCategoryName();
    const CourseResPtr res = row->GetResource();
    group->GetView().RemoveRow(row);
    group->Refresh();
    if (CCourseResView* view = GetResourceView(); view != nullptr && res)
        view->RestoreXtRow(courseTitle, categoryName, *res);
    UpdateXtCheckboxes();
}

void CCourseDlg::OnXtGroupReset()
{
    CXtGroupPanel* group = GroupPanel();
    if (group == nullptr || IsXtGroupOpened())
        return;
    group->GetView().ClearRows();
    group->Refresh();
    UpdateXtCheckboxes();
}

void CCourseDlg::OnToggleXtGroupMode()
{
    if (m_blankPage && m_blankPage->IsWindow() && m_blankPage->IsWindowVisible())
        return;
    m_xtGroupMode = m_xtGroupMode ? 0 : 1;
    MarkShownChanged();
    if (m_splitter && m_splitter->IsWindow())
        m_splitter->ShowPane(2, m_xtGroupMode ? TRUE : FALSE);
    UpdateXtCheckboxes();
    if (CXtGroupPanel* group = GroupPanel())
        group->GetHeader().UpdateButtons(group->GetView().GetRows().size());
}

void CCourseDlg::FillLayeredResView(LayeredResList& list, bool group)
{
    if (group) {
        if (CXtGroupPanel* panel = GroupPanel())
            panel->GetView().FillLayeredResView(list);
    } else if (CCourseResView* view = GetResourceView()) {
        view->FillLayeredResView(list);
    }
}

void CCourseDlg::RestoreGroupExercise(const CourseResPtr& res, const Win32xx::CString& courseTitle,
                                      const Win32xx::CString& categoryName)
{
    // Back into its own lesson's tab, where it is navigable again in its place; never into the group's,
    // whose key it holds while handed on.
    const std::string& lessonId = AnswerLessonId(*res);
    if (m_tabs && m_tabs->IsWindow()) {
        if (COpenCourseTab* tab = m_tabs->FindTab(lessonId))
            tab->InsertRes(res);
    }
    // And into the resource list of its lesson's open window, in its category and order.
    OpenResources* windows = GetHost() != nullptr ? GetHost()->GetOpenResources() : nullptr;
    const std::shared_ptr<ResourceWindow> window = windows != nullptr ? windows->FindByKcid(lessonId) : nullptr;
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    if (LayeredResList* list = overlay != nullptr ? overlay->GetResList() : nullptr) {
        list->AddResource(courseTitle, categoryName, res, res->category >= kCategoryStudyMaterial);
        list->SortCategory(courseTitle, categoryName);
    }
}
