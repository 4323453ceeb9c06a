#include "workspace/CourseDlg.h"

#include "foundation/AppInfo.h"
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"
#include "shell/BlankDlg.h"
#include "shell/LoadingDlg.h"
#include "shell/ProgramIcon.h"
#include "datastore/CacheThreads.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinWnd.h"
#include "workspace/ButtonsPanel.h"
#include "workspace/CourseNavPanel.h"
#include "workspace/DateCaption.h"
#include "workspace/DayNotice.h"
#include "workspace/LessonHost.h"
#include "workspace/NoticeBar.h"
#include "workspace/OpenDownload.h"
#include "workspace/OfficePanel.h"
#include "workspace/OpenCourseTab.h"
#include "workspace/PanelPlacement.h"
#include "workspace/SplitResView.h"
#include "workspace/TabPanel.h"
#include "workspace/WeekPanel.h"
#include "workspace/XtGroupPanel.h"

#include <windowsx.h>

#include <cstdlib>

namespace {

const wchar_t kLogoPicture[] = L"Skins\\Client\\Logo.png";
const wchar_t kTitleIconPicture[] = L"Skins\\Client\\日期图标.png";
const wchar_t kTrayTip[] = L"Olvix 客户端";
const wchar_t kLoadingText[] = L"正在拼命加载中.";
// The panels are made somewhere small and placed by the first layout.
const RECT kFirstSlot = {0, 0, 10, 10};

Utils::DateTime DayOf(const Utils::DateTime& time)
{
    Utils::DateTime day;
    day.year = time.year;
    day.month = time.month;
    day.day = time.day;
    return day;
}

bool HasVisibleStyle(const Win32xx::CWnd* panel)
{
    return panel != nullptr && panel->IsWindow() && (::GetWindowLongW(panel->GetHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
}

void Place(Win32xx::CWnd* panel, const RECT& rect)
{
    if (panel != nullptr && panel->IsWindow())
        panel->MoveWindow(rect, TRUE);
}

void Show(Win32xx::CWnd* panel, bool show)
{
    if (panel != nullptr && panel->IsWindow())
        panel->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool ScreenPointIn(const Win32xx::CWnd* panel, POINT point)
{
    if (panel == nullptr || !panel->IsWindow())
        return false;
    const RECT rect = panel->GetWindowRect();
    return ::PtInRect(&rect, point) != FALSE;
}

} // namespace

CCourseDlg::CCourseDlg()
    : LessonWindow(kCourseDlgTemplate), m_today(DayOf(Utils::Now())), m_shownDate(m_today),
      m_loadEvent(::CreateEventW(nullptr, TRUE, TRUE, nullptr))
{
}

CCourseDlg::~CCourseDlg()
{
    // Destroyed here, while the object is still a lesson window, so that its own end runs.
    if (IsWindow())
        Destroy();
    m_trayIcon.Remove();
    if (m_loadEvent != nullptr)
        ::CloseHandle(m_loadEvent);
}

HWND CCourseDlg::ControllerHwnd() const
{
    return GetHost() != nullptr ? GetHost()->GetHwnd() : nullptr;
}

bool CCourseDlg::IsControllerOnline() const
{
    return GetHost() != nullptr && GetHost()->IsOnline();
}

bool CCourseDlg::IsPreviewOnly() const
{
    return GetHost() != nullptr && GetHost()->IsPreviewOnly();
}

BOOL CCourseDlg::OnInitDialog()
{
    SkinFrame();
    CreatePanels();
    UpdateDateCaption();
    if (m_courseList && m_courseList->IsWindow())
        ::SetFocus(m_courseList->GetHwnd());
    m_icon = SkinLib::SharedIcon(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId)));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon.Get()));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon.Get()));
    AddTrayIcon();
    m_studentsLoaded = GetHost() != nullptr && GetHost()->AreStudentsLoaded();
    if (IsControllerOnline() && !IsPreviewOnly())
        SetTimer(kUnsentCheckTimerId, kUnsentCheckMs);
    m_isOpen = 1;
    StartCacheThreads();
    // Made last: at its start the week bar announces its weekday, which makes the controller load the day.
    m_weekBar = std::make_unique<CWeekPanel>();
    m_weekBar->SetBusyCheck([this] { return m_resourcesShown == 0; });
    m_weekBar->SetOnlineCheck([this] { return IsControllerOnline(); });
    CreateChildPanel(*m_weekBar, GetHwnd(), kFirstSlot);
    const RECT client = GetClientRect();
    OnSize(SIZE_RESTORED, client.right, client.bottom);
    return FALSE;
}

void CCourseDlg::SkinFrame()
{
    SkinLib::CWndStyleSetting frameSetting(GetHwnd());
    SkinLib::CStyleSetting::AttachSkinObject(GetHwnd(), &frameSetting);
    if (auto* frame = dynamic_cast<SkinLib::CSkinWnd*>(frameSetting.GetSkinObject())) {
        const std::wstring folder = Utils::GetAppFolder();
        frame->SetLogoImage((folder + kLogoPicture).c_str());
        frame->SetTitleIcon((folder + kTitleIconPicture).c_str());
    }
}

void CCourseDlg::CreatePanels()
{
    m_buttonsPanel = std::make_unique<CButtonsPanel>();
    if (CreateChildPanel(*m_buttonsPanel, GetHwnd(), kFirstSlot) != nullptr) {
        // The panel's window size is the width the layout gives it.
        const SIZE size = m_buttonsPanel->GetPreferredSize();
        m_buttonsPanel->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    m_courseList = std::make_unique<CourseNavPanel>();
    m_courseList->GetView().SetDaySource([this] { return GetCurDate(); });
    m_courseList->GetView().SetOnlineCheck([this] { return IsControllerOnline(); });
    CreateChildPanel(*m_courseList, GetHwnd(), kFirstSlot);
    m_tabs = std::make_unique<CTabPanel>();
    m_tabs->SetController(ControllerHwnd());
    m_tabs->SetLessonWindow(GetHwnd(), [this] { return m_xtGroupMode != 0; });
    m_tabs->SetRemovedCallback([this](COpenCourseTab* tab) { OnTabRemoved(tab); });
    m_tabs->Create(GetHwnd());
    m_officePanel = std::make_unique<COfficePanel>();
    CreateChildPanel(*m_officePanel, GetHwnd(), kFirstSlot);
    m_splitter = std::make_unique<CSplitResView>(*this, *this);
    m_splitter->Create(GetHwnd());
    m_blankPage = std::make_unique<CBlankDlg>();
    m_blankPage->Create(GetHwnd());
    m_noticeBar = std::make_unique<CNoticeBar>();
    m_noticeBar->Create(GetHwnd());
    Show(m_noticeBar.get(), false);
    if (IsPreviewOnly())
        Show(m_buttonsPanel.get(), false);
    Show(m_blankPage.get(), false);
}

void CCourseDlg::DrawWhole()
{
    // Showing invalidated and erased it already: what waits for its paint is painted now.
    ::RedrawWindow(GetHwnd(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CCourseDlg::AddTrayIcon()
{
    m_trayIcon.Add(GetHwnd(), kTrayIconId, UWM_TRAYICON_NOTIFY, m_icon.Get(), kTrayTip);
}

LessonLayout CCourseDlg::GetLayout(int cx, int cy) const
{
    LessonPanelSizes sizes;
    if (m_weekBar && m_weekBar->IsWindow())
        sizes.weekBarHeight = m_weekBar->GetHeight();
    if (HasVisibleStyle(m_buttonsPanel.get()))
        m_buttonsPanel->GetSize(&sizes.buttons);
    if (m_courseList && m_courseList->IsWindow())
        sizes.courseListWidth = m_courseList->GetButtonWidth();
    if (m_tabs && m_tabs->IsWindow())
        sizes.tabsHeight = m_tabs->GetHeight();
    if (HasVisibleStyle(m_noticeBar.get()))
        sizes.noticeHeight = CNoticeBar::kHeight;
    return ComputeLessonLayout(cx, cy, sizes);
}

BOOL CCourseDlg::OnSize(UINT, int cx, int cy)
{
    const LessonLayout layout = GetLayout(cx, cy);
    Place(m_weekBar.get(), layout.weekBar);
    if (HasVisibleStyle(m_buttonsPanel.get()))
        Place(m_buttonsPanel.get(), layout.buttons);
    Place(m_courseList.get(), layout.courseList);
    Place(m_tabs.get(), layout.tabs);
    Place(m_officePanel.get(), layout.office);
    Place(m_blankPage.get(), layout.blankPage);
    Place(m_splitter.get(), layout.splitter);
    if (HasVisibleStyle(m_noticeBar.get()))
        Place(m_noticeBar.get(), layout.notice);
    // A panel keeps the part of its old picture that its new size still covers, but what it draws (a
    // right-aligned text, an arrow at its bottom, a button at its end) moves with its size: everything is
    // drawn anew, whole.
    ::RedrawWindow(GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    PlaceLoadingOverlay();
    return TRUE;
}

void CCourseDlg::PlaceLoadingOverlay()
{
    if (!m_loading || !m_loading->IsWindow())
        return;
    RECT client = GetClientRect();
    ::MapWindowPoints(GetHwnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    const RECT before = m_loading->GetWindowRect();
    m_loading->MoveTo(client, FALSE);
    // A layered window takes its picture along as it moves: only a new size is drawn anew, and a hidden
    // overlay is drawn as it shows.
    const bool resized = before.right - before.left != client.right - client.left ||
        before.bottom - before.top != client.bottom - client.top;
    if (resized && m_loading->IsWindowVisible())
        m_loading->Redraw();
}

std::unique_ptr<CLoadingDlg> CCourseDlg::MakeLoadingOverlay()
{
    return std::make_unique<CLoadingDlg>(GetHwnd());
}

void CCourseDlg::ShowLoadingOverlay(const wchar_t* text)
{
    if (!m_loading || !m_loading->IsWindow()) {
        m_loading = MakeLoadingOverlay();
        // A window of its own over the lesson window, placed in screen coordinates.
        m_loading->Create(nullptr);
    }
    m_loading->SetText(text);
    PlaceLoadingOverlay();
    // The overlay is as large as the window, and under Wine each drawing of it costs as much as a paint of
    // the whole window: it keeps its drawing while hidden and is drawn again only for a new size or text,
    // into its buffer, which it hands over as it shows.
    if (!m_loading->IsDrawnAsItIs())
        m_loading->Redraw();
    if (!m_loading->IsWindowVisible())
        m_loading->ShowWindow(SW_SHOWNOACTIVATE);
}

void CCourseDlg::UpdateDateCaption()
{
    std::wstring caption = LessonDateCaption(m_shownDate, m_today);
    if (m_storedDayShown)
        caption += StoredDayNote(m_dayFailure);
    SetWindowText(caption.c_str());
}

void CCourseDlg::SetDayNotice(RequestFailure failure, const std::wstring& serviceText)
{
    m_dayFailure = failure;
    m_storedDayShown = false;
    if (m_blankPage)
        m_blankPage->SetNotice(BlankNoticeFor(failure, serviceText, kRefreshCommand, kSignInAgainCommand));
    if (IsWindow())
        UpdateDateCaption();
    UpdateNoticeBar();
}

void CCourseDlg::SetResourcesNotice(RequestFailure failure, const std::wstring& serviceText)
{
    // Said once the rows are shown: the band tells whether any stored ones stand in for the service's.
    m_resourcesFailure = failure;
    m_resourcesServiceText = serviceText;
}

void CCourseDlg::UpdateNoticeBar()
{
    if (!m_noticeBar || !m_noticeBar->IsWindow())
        return;
    CNoticeBar::Notice notice;
    // An empty day's blank page says it all; the band speaks over cards and resource rows.
    if (!HasVisibleStyle(m_blankPage.get())) {
        if (m_shownCourse && m_resourcesFailure != RequestFailure::kNone)
            notice = ResourcesBarNotice(m_resourcesFailure, m_resourcesServiceText, !m_resList.empty(),
                                        kRetryResourcesCommand, kSignInAgainCommand);
        else if (m_storedDayShown)
            notice = StoredDayBarNotice(m_dayFailure, kSignInAgainCommand);
    }
    m_noticeBar->SetNotice(notice);
    const bool show = !notice.IsEmpty();
    if (show == HasVisibleStyle(m_noticeBar.get()))
        return;
    Show(m_noticeBar.get(), show);
    const RECT client = GetClientRect();
    OnSize(SIZE_RESTORED, client.right, client.bottom);
}

void CCourseDlg::RetryResources()
{
    if (!m_shownCourse)
        return;
    // As a click on the lesson's card that asks the service again.
    Utils::PostOwned(GetHwnd(), UWM_COURSE_SELECTED, 1, std::make_unique<std::shared_ptr<CourseInfo>>(m_shownCourse));
}

std::string CCourseDlg::GetCurDate()
{
    if (m_weekBar && m_weekBar->IsWindow())
        return m_weekBar->GetDateText();
    return Utils::FormatDate(m_shownDate);
}

void CCourseDlg::SelectDate(const std::string& date)
{
    if (m_weekBar && m_weekBar->IsWindow()) {
        // A new day reaches the caption and the controller through the week bar's command.
        m_weekBar->SelectDate(date);
        return;
    }
    Utils::DateTime day;
    if (!Utils::ParseDateTime(date, day))
        return;
    m_shownDate = DayOf(day);
    if (IsWindow())
        UpdateDateCaption();
}

void CCourseDlg::SetCourseList(const CourseList& courses)
{
    if (m_courseList && m_courseList->IsWindow())
        m_courseList->SetCourseList(courses);
    // Stored cards after a failure are said to be the stored ones; an empty day's blank page says why.
    m_storedDayShown = m_dayFailure != RequestFailure::kNone && !courses.empty();
    if (IsWindow())
        UpdateDateCaption();
    UpdateNoticeBar();
}

void CCourseDlg::SetFinishCounts(const std::map<std::string, std::string>& counts)
{
    if (!m_courseList || !m_courseList->IsWindow())
        return;
    std::map<std::string, int> numbers;
    for (const auto& count : counts)
        numbers[count.first] = std::atoi(count.second.c_str());
    m_courseList->GetView().SetFinishCounts(numbers);
    m_courseList->GetView().Invalidate();
}

void CCourseDlg::SelectCourseById(const std::string& courseId)
{
    if (m_courseList && m_courseList->IsWindow())
        m_courseList->SelectCourseById(courseId);
}

void CCourseDlg::MarkCourseShown()
{
    // A choice of no lesson ends the load as a shown lesson does.
    m_resourcesShown = 1;
    ::SetEvent(m_loadEvent);
}

void CCourseDlg::ShowBlankPage(bool blank)
{
    if (!m_blankPage || !m_blankPage->IsWindow())
        return;
    if (!blank) {
        Show(m_blankPage.get(), false);
        Show(m_courseList.get(), true);
        Show(m_splitter.get(), true);
        UpdateNoticeBar();
        return;
    }
    Show(m_blankPage.get(), true);
    Show(m_courseList.get(), false);
    Show(m_splitter.get(), false);
    UpdateNoticeBar();
    m_resourcesShown = 1;
    ::SetEvent(m_loadEvent);
    if (m_loadingShown)
        HideLoading();
}

void CCourseDlg::ShowLoading()
{
    m_loadingShown = 1;
    ShowLoadingOverlay(kLoadingText);
    ::ResetEvent(m_loadEvent);
    // The lesson's own requests go first while it loads.
    if (IsControllerOnline()) {
        if (m_materialThread != nullptr)
            m_materialThread->Pause();
        if (m_exerciseThread != nullptr)
            m_exerciseThread->Pause();
    }
}

void CCourseDlg::HideLoading()
{
    m_loadingShown = 0;
    if (m_lessonStarting == 0)
        HideLoadingOverlay();
    ::SetEvent(m_loadEvent);
    // Offline the service is out of reach: a fetch would only end in the failed mark after a time-out.
    if (!IsControllerOnline())
        return;
    QueueCourseResources();
    if (m_materialThread != nullptr)
        m_materialThread->Continue();
    if (m_exerciseThread != nullptr)
        m_exerciseThread->Continue();
}

void CCourseDlg::SetLessonStarting(bool starting)
{
    m_lessonStarting = starting ? 1 : 0;
    if (starting)
        ShowLoadingOverlay(kLoadingText);
    else if (m_loadingShown == 0)
        HideLoadingOverlay();
}

void CCourseDlg::HideLoadingOverlay()
{
    if (m_loading && m_loading->IsWindow()) {
        m_loading->SetText(kLoadingText);
        m_loading->ShowWindow(SW_HIDE);
    }
}

void CCourseDlg::ClearResources()
{
    m_resourcesShown = 0;
    m_shownCourse.reset();
    m_resourcesFailure = RequestFailure::kNone;
    UpdateNoticeBar();
    SetResList(ResInfoCatList());
    if (m_splitter && m_splitter->IsWindow())
        m_splitter->GetResPanel().ClearGroups();
}

void CCourseDlg::Close(int code)
{
    const HWND controller = ControllerHwnd();
    if (controller != nullptr)
        ::SendMessageW(controller, UWM_COURSEDLG_CLOSING, static_cast<WPARAM>(code),
                       reinterpret_cast<LPARAM>(GetHwnd()));
    if (m_handlerDepth > 0 && controller != nullptr && IsWindow()) {
        // Not destroyed inside its own handler: the owner deletes the object, and with it the window.
        m_isOpen = 0;
        ShowWindow(SW_HIDE);
        ::PostMessageW(controller, UWM_CHILDDLG_CLOSED, static_cast<WPARAM>(code), CloseTag());
        return;
    }
    LessonWindow::Close(code);
}

void CCourseDlg::OnDestroy()
{
    m_isOpen = 0;
    KillTimer(kUnsentCheckTimerId);
    StopCacheThreads();
    if (const HWND controller = ControllerHwnd())
        ::PostMessageW(controller, UWM_COURSEDLG_DESTROYED, 0, reinterpret_cast<LPARAM>(GetHwnd()));
    LessonWindow::OnDestroy();
}

INT_PTR CCourseDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    {
        struct Depth {
            int& depth;
            explicit Depth(int& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        } depth(m_handlerDepth);
        result = HandleMessage(message, wParam, lParam);
    }
    // What a handler changed reaches the classroom server once the handler is done, never half-way.
    if (m_shownChanged && GetHost() != nullptr)
        GetHost()->PublishClassroomView();
    return result;
}

INT_PTR CCourseDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (HandleWindowMessage(message, wParam, lParam, result))
        return result;
    LRESULT answer = 0;
    if (HandleLessonMessage(message, wParam, lParam, answer))
        return MessageResult(answer);
    return DialogProcDefault(message, wParam, lParam);
}

bool CCourseDlg::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    result = TRUE;
    switch (message) {
    case WM_MOVE:
        PlaceLoadingOverlay();
        return false;
    case WM_WINDOWPOSCHANGED:
        result = DialogProcDefault(message, wParam, lParam);
        if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)
            DrawWhole();
        return true;
    case WM_SIZE:
        return (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED || wParam == SIZE_MAXSHOW) &&
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_ACTIVE)
            return false;
        result = DialogProcDefault(message, wParam, lParam);
        OnActivate(wParam);
        return true;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {m_minTrackSize.cx, m_minTrackSize.cy};
        return false;
    case WM_TIMER:
        if (wParam != kUnsentCheckTimerId)
            return false;
        KillTimer(kUnsentCheckTimerId);
        if (GetHost() != nullptr)
            GetHost()->CheckUnsentLessons();
        return true;
    case WM_MOUSEWHEEL:
        return OnMouseWheel(wParam, lParam);
    default:
        return false;
    }
}

bool CCourseDlg::HandleLessonMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer)
{
    answer = 1;
    switch (message) {
    case UWM_TRAYICON_NOTIFY:
        OnTrayNotify(lParam);
        return true;
    case UWM_COURSE_SELECTED:
        ClearResources();
        RelayCourseSelected(wParam, lParam);
        return true;
    case UWM_STUDENTS_LOADED:
        OnStudentsLoaded(wParam != 0);
        return true;
    case UWM_RES_INFO_CLICK:
        answer = RelayResInfoClick(wParam, lParam);
        return true;
    case UWM_XTGROUP_OPEN:
        if (const HWND controller = ControllerHwnd())
            ::PostMessageW(controller, UWM_XTGROUP_OPEN, 0, 0);
        return true;
    case UWM_XTGROUP_CHECKS_UPDATE:
        UpdateXtCheckboxes();
        return true;
    case UWM_XTGROUP_ADD: {
        auto info = Utils::TakeOwned<XtGroupInfo>(lParam);
        // The remote names the exercise by a copy: the group takes the shown lesson's own record of it,
        // when the lesson still shows it.
        if (wParam == 1 && info && info->res)
            info->res = FindCourseRes(info->res->kcid, info->res->zyid);
        OnXtGroupAdd(std::move(info));
        if (wParam == 1)
            TakeRemoteGroupChange();
        return true;
    }
    case UWM_XTGROUP_REMOVE:
        OnXtGroupRemove(wParam, lParam);
        if (wParam == 1)
            TakeRemoteGroupChange();
        return true;
    case UWM_XTGROUP_RESET:
        OnXtGroupReset();
        return true;
    case UWM_XTGROUP_PANEL_TOGGLE:
        OnToggleXtGroupMode();
        return true;
    case UWM_OPEN_RESOURCE: {
        const auto res = Utils::TakeOwned<CourseResPtr>(lParam);
        if (res)
            OnOpenResource(*res);
        return true;
    }
    case UWM_RES_PROGRESS_UPDATE:
        OnProgressReports();
        return true;
    case UWM_XT_ANSWERS_LOADED: {
        const auto lessonId = Utils::TakeOwned<std::string>(lParam);
        if (lessonId)
            RefreshAnswerStats(*lessonId);
        return true;
    }
    default:
        return false;
    }
}

INT_PTR CCourseDlg::MessageResult(LRESULT result)
{
    if (IsWindow())
        ::SetWindowLongPtrW(GetHwnd(), DWLP_MSGRESULT, result);
    return TRUE;
}

BOOL CCourseDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id >= kFirstDayCommand && id <= kLastDayCommand) {
        OnDayCommand(id, reinterpret_cast<HWND>(lParam));
    } else if (id == kSignInAgainCommand && lParam != 0) {
        Close(kCloseToSignIn);
    } else if (id == kRetryResourcesCommand && lParam != 0) {
        RetryResources();
    } else if (id == kRefreshCommand) {
        if (m_courseList && m_courseList->IsWindow())
            m_courseList->GetView().RememberFirstCard();
        if (const HWND controller = ControllerHwnd())
            ::SendMessageW(controller, UWM_COURSE_DATE_CHANGED, 1,
                           reinterpret_cast<LPARAM>(m_weekBar ? m_weekBar->GetHwnd() : nullptr));
    } else if (id >= kFirstAppLinkCommand && lParam == 0) {
        // A menu's command: the tray menu is the window's only menu.
        OpenAppLink(static_cast<size_t>(id - kFirstAppLinkCommand));
    }
    return TRUE;
}

void CCourseDlg::OnDayCommand(int id, HWND control)
{
    if (!m_weekBar || control == nullptr || ::GetParent(control) != m_weekBar->GetHwnd() ||
        ::GetDlgCtrlID(control) != id)
        return;
    m_shownDate = DayOf(m_weekBar->GetDate());
    // What was said of the day before is not said of the new one.
    SetDayNotice(RequestFailure::kNone, std::wstring());
    if (const HWND controller = ControllerHwnd())
        ::SendMessageW(controller, UWM_COURSE_DATE_CHANGED, 0, reinterpret_cast<LPARAM>(m_weekBar->GetHwnd()));
}

void CCourseDlg::OnActivate(WPARAM)
{
    if (GetHost() == nullptr)
        return;
    const std::shared_ptr<ResourceWindow> window = GetHost()->FindCurrentWindow();
    const HWND above = window ? window->GetHwnd() : nullptr;
    // A resource window that is being hidden (Escape) is still the current one while it goes, and its
    // hiding is what activates this window: raising it again would pass the activation back and forth.
    if (above == nullptr || !::IsWindowVisible(above))
        return;
    SetWindowPos(above, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    window->ActivateCentreWindow();
}

bool CCourseDlg::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    Win32xx::CWnd* target = nullptr;
    if (ScreenPointIn(m_courseList.get(), point))
        target = m_courseList.get();
    else if (ScreenPointIn(m_splitter.get(), point))
        target = &m_splitter->GetResPanel();
    if (target == nullptr)
        return false;
    target->SendMessage(WM_MOUSEWHEEL, wParam, lParam);
    return true;
}

void CCourseDlg::OnStudentsLoaded(bool loaded)
{
    if (m_studentsLoaded == loaded)
        return;
    m_studentsLoaded = loaded;
    UpdateXtCheckboxes();
    if (CXtGroupPanel* group = GroupPanel())
        group->GetHeader().UpdateButtons(group->GetView().GetRows().size());
}

void CCourseDlg::RelayCourseSelected(WPARAM wParam, LPARAM lParam)
{
    auto lesson = Utils::TakeOwned<std::shared_ptr<CourseInfo>>(lParam);
    if (const HWND controller = ControllerHwnd())
        Utils::PostOwned(controller, UWM_COURSE_SELECTED, wParam, std::move(lesson));
}

LRESULT CCourseDlg::RelayResInfoClick(WPARAM wParam, LPARAM lParam)
{
    const HWND controller = ControllerHwnd();
    return controller != nullptr ? ::SendMessageW(controller, UWM_RES_INFO_CLICK, wParam, lParam) : 0;
}
