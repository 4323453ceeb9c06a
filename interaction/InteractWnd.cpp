#include "interaction/InteractWnd.h"

#include "datastore/CachedFiles.h"
#include "foundation/OwnedMessage.h"
#include "foundation/WindowThreadCall.h"
#include "interaction/AnswerChartPopup.h"
#include "interaction/AnswerStatePopup.h"
#include "interaction/CoursePopups.h"
#include "interaction/ImgButton.h"
#include "interaction/ImgProjectDlg.h"
#include "interaction/LayeredFrame.h"
#include "interaction/LayeredImgCtrl.h"
#include "interaction/LayeredMsg.h"
#include "interaction/LayeredResRow.h"
#include "interaction/LayeredResView.h"
#include "interaction/OpenXtFrame.h"
#include "interaction/OverlaidWindow.h"
#include "interaction/ResWndOwner.h"
#include "interaction/OverlayHost.h"
#include "interaction/PopupDlg.h"
#include "interaction/StudentShow.h"
#include "interaction/WdtXsdaDlg.h"
#include "interaction/RaceWinner.h"
#include "interaction/RacingDlg.h"
#include "interaction/ResListDlg.h"
#include "interaction/TimerSettingPopup.h"
#include "shell/AppMessages.h"
#include "shell/OwnedParameters.h"

#include <windowsx.h>

#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_factoryLock;
CInteractWnd::FrameFactory g_frameFactory;

// The banner's texts and timing when answering ends.
const wchar_t kAnswerDoneText[] = L"答题已完成";
const wchar_t kTimeWarningText[] = L"答题时间结束";
const UINT kBannerTickMs = 1000;
const int kBannerDisplaySeconds = 10;
const int kWarningCountdown = 10;
// Messages freed from the queue of a closing overlay at most: a sender that keeps posting cannot hold it.
const int kMaxDrainedMessages = 10000;

// The blocks the overlay's queue may hold: the race's own beside the program's.
bool FreeOverlayBlock(UINT message, LPARAM lParam)
{
    if (message == UWM_RACE_WINNER && lParam != 0) {
        Utils::TakeOwned<RaceWinner>(lParam);
        return true;
    }
    return FreeOwnedParameter(message, lParam);
}

// The end of a run that stored answers: an open question shows the students' answers. A remote request
// for one student's answer hides the grid until that answer shows; the run's end is about everyone who
// answered, so the grid is shown.
void ShowOpenAnswersAfterStop(CInteractWnd& overlay)
{
    if (CWdtXsdaDlg* popup = overlay.GetStudentAnswersPopup())
        popup->GetGrid()->Show(true);
    overlay.ClickButton(ID_BTN_WDT_XSDA);
}

// The end of a choice exercise's run that stored answers: its chart.
void ShowChartAfterStop(CInteractWnd& overlay)
{
    overlay.ClickButton(ID_BTN_ANSWER_CHART);
}

// Hides the popup `id` of `frame`. A lesson's resource list is one popup for all the lesson's windows, so
// when another of them shows it, it is hidden there.
void HidePopupWhereShown(CLayeredFrame* frame, int id)
{
    if (frame == nullptr || frame->HidePopup(id))
        return;
    const std::shared_ptr<CPopupDlg> list = FindCoursePopup(frame, CoursePopupKind::kResList);
    auto* holder = list && list->m_id == id ? dynamic_cast<CLayeredFrame*>(list->GetParent()) : nullptr;
    if (holder != nullptr && holder != frame)
        holder->HidePopup(id);
}

} // namespace

void CInteractWnd::SetOverlayFrameFactory(FrameFactory factory)
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    g_frameFactory = std::move(factory);
}

CInteractWnd::CInteractWnd(OverlaidWindow* owner, int kind, CourseResPtr resource)
    : m_owner(owner), m_kind(kind), m_resource(std::move(resource))
{
}

CInteractWnd::~CInteractWnd()
{
    // The lesson's race and pick outlive this overlay: one it runs ends with it, its polls and receivers too.
    for (CoursePopupKind kind : {CoursePopupKind::kRace, CoursePopupKind::kRandom}) {
        const std::shared_ptr<CRacingDlg> popup = LessonRacePopup(kind);
        if (popup && popup->IsRunning())
            popup->Stop();
    }
    // The tree goes before the window: its widgets kill their timers on it. The window goes here, not in
    // the base's destructor, so that its last messages still reach this class (WM_NCDESTROY frees the
    // blocks left in its queue).
    m_frame.reset();
    Destroy();
}

void CInteractWnd::PreCreate(CREATESTRUCT& cs)
{
    Utils::CLayeredWnd::PreCreate(cs);
    // Shown by its resource window once that is in place, not as it is made.
    cs.style &= ~WS_VISIBLE;
}

void CInteractWnd::OnInitialUpdate()
{
    Utils::CLayeredWnd::OnInitialUpdate();
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    // The frame is drawn once, whole, as the overlay shows: what its widgets draw while it is built would
    // be drawn again then, and a screen-sized buffer handed over costs as much as the drawing under Wine.
    MoveTo(RECT{0, 0, width, height}, FALSE);
    DrawFirstWhenShown();
    FrameFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_factoryLock);
        factory = g_frameFactory;
    }
    m_frame = factory ? factory(this, m_kind) : nullptr;
    if (!m_frame)
        m_frame.reset(new CLayeredFrame(this));
    m_frame->Init();
    m_frame->SetRect(0, 0, width, height);
    // Hover tracking starts from a clean state.
    PostMessage(WM_MOUSELEAVE);
}

BOOL CInteractWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (!m_frame)
        return FALSE;
    const int id = LOWORD(wParam);
    if (m_frame->OnToolbarCommand(id))
        return TRUE;
    CLayeredWidget* popup = m_frame->m_currentPopup;
    if (popup && id == ID_BTN_POPUP_CLOSE) {
        m_frame->HidePopup(popup->m_id);
        return TRUE;
    }
    return popup ? popup->OnCommand(id, lParam) : FALSE;
}

void CInteractWnd::OnClose()
{
    // WM_CLOSE (Alt+F4) never closes the overlay: it goes with its resource window.
    if (m_frame)
        m_frame->OnHostClose();
}

void CInteractWnd::Draw(Win32xx::CDC* dc)
{
    if (m_frame)
        m_frame->Render(dc->GetHDC(), m_frame->GetRect());
}

LRESULT CInteractWnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCDESTROY:
        // The last moment the handle still takes posts: the system drops what is queued for a window
        // that goes, so the blocks of those messages are freed here (later posts fail and their senders
        // free them).
        DrainOwnedParameters(m_wnd, kMaxDrainedMessages, FreeOverlayBlock);
        break;
    case WM_SHOWWINDOW:
        if (wParam && m_frame)
            m_frame->OnShow(true);
        break;
    case WM_SETCURSOR: {
        POINT point;
        ::GetCursorPos(&point);
        ::ScreenToClient(m_wnd, &point);
        if (m_frame && m_frame->OnSetCursor(point.x, point.y))
            return 0;
        break;
    }
    case UWM_TOGGLE_ANSWERING:
        // The one posted message whose sender waits for an answer: whether the frame took the switch.
        return SwitchAnswering() ? 1 : 0;
    default:
        if (const OwnMessageHandler handler = FindOwnMessageHandler(message)) {
            (this->*handler)(wParam, lParam);
            return 0;
        }
        break;
    }
    return Utils::CLayeredWnd::WndProc(message, wParam, lParam);
}

CInteractWnd::OwnMessageHandler CInteractWnd::FindOwnMessageHandler(UINT message)
{
    struct Entry {
        UINT message;
        OwnMessageHandler handler;
    };
    static const Entry kOwnMessages[] = {
        {UWM_RES_DOWNLOAD_PROGRESS, &CInteractWnd::OnResourceProgress},
        {UWM_OPEN_RESOURCE, &CInteractWnd::OnResourceChosen},
        {UWM_HTTP_PROJECT, &CInteractWnd::OnProjectRequested},
        {UWM_PHOTO_PROJECTION, &CInteractWnd::OnPhotoProjection},
        {UWM_INVALIDATE_WIDGET, &CInteractWnd::OnInvalidateWidget},
        {UWM_ANSWER_TIME_UP, &CInteractWnd::OnAnswerTimeUp},
        {UWM_ANSWER_DONE, &CInteractWnd::OnAnswerDone},
        {UWM_ANSWER_TIME_WARNING, &CInteractWnd::OnAnswerTimeWarning},
        {UWM_TOGGLE_TOOLBARS, &CInteractWnd::OnToggleToolbars},
        {UWM_ANSWERS_SAVED, &CInteractWnd::OnAnswersSaved},
        {UWM_WDT_ANSWER_RECORD, &CInteractWnd::OnAnswerRecord},
        {UWM_ANSWER_POLL_FAILED, &CInteractWnd::OnAnswerPollFailed},
        {UWM_HIDE_POPUP, &CInteractWnd::OnHidePopup},
        {UWM_STUDENT_TILE_CLICKED, &CInteractWnd::OnStudentTileClicked},
        {UWM_SHOW_CONTAINER_POPUP, &CInteractWnd::OnShowStudentAnswer},
        {UWM_RACE_WINNER, &CInteractWnd::OnRaceWinner},
        {UWM_SET_ANSWER_TIME, &CInteractWnd::OnSetAnswerTime},
        {UWM_SHOW_IMAGE_N, &CInteractWnd::OnShowProjectedImage},
        {UWM_IMAGE_POPUP_OP, &CInteractWnd::OnApplyImageOp},
    };
    for (const Entry& entry : kOwnMessages) {
        if (entry.message == message)
            return entry.handler;
    }
    return nullptr;
}

void CInteractWnd::OnResourceProgress(WPARAM wParam, LPARAM lParam)
{
    OnItemProgress(wParam, reinterpret_cast<ResProgressInfo*>(lParam));
}

void CInteractWnd::OnResourceChosen(WPARAM wParam, LPARAM lParam)
{
    OnOpenResource(wParam, Utils::TakeOwned<CourseResPtr>(lParam));
}

void CInteractWnd::OnProjectRequested(WPARAM, LPARAM)
{
    PostMessage(UWM_PHOTO_PROJECTION, 1);
}

void CInteractWnd::OnPhotoProjection(WPARAM wParam, LPARAM)
{
    const int action = static_cast<int>(static_cast<INT_PTR>(wParam));
    if (action == 1)
        OpenProjection();
    else if (action == -1)
        CloseProjection();
    else if (action == 0)
        ToggleProjection();
}

void CInteractWnd::OnInvalidateWidget(WPARAM wParam, LPARAM)
{
    if (m_frame) {
        if (CLayeredWidget* widget = m_frame->FindChild(static_cast<int>(wParam)))
            widget->Invalidate();
    }
}

void CInteractWnd::OnToggleToolbars(WPARAM, LPARAM)
{
    if (m_frame)
        m_frame->ToggleToolbars();
}

void CInteractWnd::OnAnswersSaved(WPARAM wParam, LPARAM lParam)
{
    const std::unique_ptr<StudentInfo> student = Utils::TakeOwned<StudentInfo>(lParam);
    if (m_frame && student)
        m_frame->OnAnswersSaved(wParam, *student);
}

void CInteractWnd::OnAnswerRecord(WPARAM, LPARAM lParam)
{
    const std::shared_ptr<AnswerInfo> record(Utils::TakeOwned<AnswerInfo>(lParam));
    if (m_frame && record)
        m_frame->OnAnswerRecord(record);
}

void CInteractWnd::OnAnswerPollFailed(WPARAM, LPARAM lParam)
{
    const std::unique_ptr<std::wstring> text = Utils::TakeOwned<std::wstring>(lParam);
    if (text)
        ShowBanner(text->c_str(), CLayeredMsg::kRed, 0);
}

void CInteractWnd::OnHidePopup(WPARAM wParam, LPARAM)
{
    HidePopupWhereShown(m_frame.get(), static_cast<int>(wParam));
}

void CInteractWnd::OnStudentTileClicked(WPARAM wParam, LPARAM lParam)
{
    if (m_frame)
        m_frame->OnTileClick(wParam, reinterpret_cast<CStudentShow*>(lParam));
}

void CInteractWnd::OnShowStudentAnswer(WPARAM wParam, LPARAM lParam)
{
    const std::unique_ptr<std::string> uid = Utils::TakeOwned<std::string>(lParam);
    // The popup that was asked for is compared, never followed: this window may have another by now.
    CWdtXsdaDlg* popup = GetStudentAnswersPopup();
    if (uid && popup && wParam == reinterpret_cast<WPARAM>(popup)) {
        if (CStudentShow* tile = popup->FindTile(*uid))
            popup->ShowStudent(tile);
        else if (!popup->GetViewer()->m_visible)
            popup->ShowGrid();
    }
}

void CInteractWnd::OnRaceWinner(WPARAM wParam, LPARAM lParam)
{
    const std::unique_ptr<RaceWinner> winner = Utils::TakeOwned<RaceWinner>(lParam);
    // The lesson's popup, also when it was hidden meanwhile: an accepted winner is always recorded.
    const std::shared_ptr<CPopupDlg> popup = FindCoursePopup(m_frame.get(), CoursePopupKind::kRace);
    auto* race = dynamic_cast<CRacingDlg*>(popup.get());
    if (winner && race && reinterpret_cast<WPARAM>(race) == wParam)
        race->OnWinnerPosted(*winner);
}

void CInteractWnd::OnSetAnswerTime(WPARAM wParam, LPARAM)
{
    if (CTimerSettingPopup* popup = GetAnswerTimePopup())
        popup->SetMinutes(static_cast<int>(static_cast<INT_PTR>(wParam)));
}

void CInteractWnd::OnShowProjectedImage(WPARAM, LPARAM lParam)
{
    if (auto* projection = dynamic_cast<CImgProjectDlg*>(ProjectionChild(nullptr)))
        projection->GetViewer()->SelectImage(static_cast<int>(lParam), true);
}

void CInteractWnd::OnApplyImageOp(WPARAM, LPARAM lParam)
{
    if (auto* projection = dynamic_cast<CImgProjectDlg*>(ProjectionChild(nullptr)))
        projection->ApplyImageOp(static_cast<int>(lParam));
}

BOOL CInteractWnd::OnLButtonDown(UINT flags, int x, int y)
{
    return m_frame ? m_frame->OnLButtonDown(flags, x, y) : FALSE;
}

BOOL CInteractWnd::OnLButtonUp(UINT flags, POINT point)
{
    // The click a restored spreadsheet was given to take the keyboard is not the teacher's.
    if (m_owner && m_owner->TakeSwallowClick())
        return TRUE;
    return m_frame ? m_frame->OnLButtonUp(flags, point.x, point.y) : FALSE;
}

BOOL CInteractWnd::OnRButtonUp(UINT flags, POINT point)
{
    return m_frame ? m_frame->OnRButtonUp(flags, point.x, point.y) : FALSE;
}

BOOL CInteractWnd::OnLButtonDblClk(UINT flags, int x, int y)
{
    return m_frame ? m_frame->OnLButtonDblClk(flags, x, y) : FALSE;
}

BOOL CInteractWnd::OnMouseMove(UINT flags, int x, int y)
{
    // Viewers under the overlay may have hidden the cursor.
    ::ShowCursor(TRUE);
    Utils::CLayeredWnd::OnMouseMove(flags, x, y);
    return m_frame ? m_frame->OnMouseMove(flags, x, y) : FALSE;
}

BOOL CInteractWnd::OnMouseHover(UINT flags, int x, int y)
{
    return m_frame ? m_frame->OnMouseHover(flags, x, y) : FALSE;
}

BOOL CInteractWnd::OnMouseLeave()
{
    Utils::CLayeredWnd::OnMouseLeave();
    if (m_frame)
        m_frame->OnMouseLeave();
    return FALSE;
}

BOOL CInteractWnd::OnMouseWheel(UINT flags, int x, int y)
{
    return m_frame ? m_frame->OnMouseWheel(GET_WHEEL_DELTA_WPARAM(flags), x, y) : FALSE;
}

BOOL CInteractWnd::OnTimer(UINT_PTR id)
{
    return m_frame ? m_frame->OnTimer(id) : FALSE;
}

void CInteractWnd::OnHostHidden()
{
    if (m_frame)
        m_frame->OnHostHidden();
}

void CInteractWnd::OnHostRestored()
{
    if (m_frame)
        m_frame->OnHostRestored();
}

void CInteractWnd::OnAnswerTimeUp(WPARAM, LPARAM)
{
    StopAnswering();
}

void CInteractWnd::ShowBanner(const wchar_t* text, int colour, int countdown)
{
    CLayeredMsg* banner = m_frame ? m_frame->m_banner : nullptr;
    if (!banner)
        return;
    banner->m_text = text;
    banner->m_colourIndex = colour;
    banner->m_tick = kBannerTickMs;
    banner->m_displaySeconds = kBannerDisplaySeconds;
    banner->Show(countdown);
}

void CInteractWnd::OnAnswerDone(WPARAM, LPARAM)
{
    // Through the overlay, so that frame, answering flag and popup end the run together and save it once.
    StopAnswering();
    ShowBanner(kAnswerDoneText, CLayeredMsg::kGreen, 0);
}

void CInteractWnd::OnAnswerTimeWarning(WPARAM, LPARAM)
{
    ShowBanner(kTimeWarningText, CLayeredMsg::kRed, kWarningCountdown);
}

void CInteractWnd::OnItemProgress(WPARAM, ResProgressInfo* progress)
{
    const std::unique_ptr<ResProgressInfo> owned(progress);
    if (!owned)
        return;
    const std::shared_ptr<CPopupDlg> popup = FindCoursePopup(m_frame.get(), CoursePopupKind::kResList);
    auto* list = dynamic_cast<CResListDlg*>(popup.get());
    if (!list || !CLayeredWidget::HasChild(m_frame.get(), list))
        return;
    for (CLayeredResInfoPane* row : list->GetView()->GetRows()) {
        const CourseResPtr& res = row->GetResource();
        if (!res || res->zyid != owned->zyid)
            continue;
        row->SetPercentage(owned->percent);
        // Only a transfer's last report is posted here: a clear flag means another one has started since.
        if (!owned->finished)
            res->state = 4;
        else
            res->state = owned->percent == 100 ? GetMaterialCacheState(res->zyid) : 3;
        row->Invalidate();
    }
}

void CInteractWnd::OnOpenResource(WPARAM wParam, std::unique_ptr<CourseResPtr> res)
{
    const std::shared_ptr<CPopupDlg> list = FindCoursePopup(m_frame.get(), CoursePopupKind::kResList);
    if (list && list->m_visible)
        PostMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(list->m_id));
    if (HWND controller = GetControllerHwnd())
        ::PostMessageW(controller, UWM_HIDE_CURRENT_RESWND, 0, 0);
    // The lesson window checks the download and passes the resource on to the controller.
    if (HWND lesson = GetLessonWindowHwnd())
        Utils::PostOwned(lesson, UWM_OPEN_RESOURCE, wParam, std::move(res));
}

HWND CInteractWnd::GetControllerHwnd() const
{
    OverlayHost* controller = GetOverlayHost();
    return controller ? controller->GetHwnd() : nullptr;
}

HWND CInteractWnd::GetLessonWindowHwnd() const
{
    OverlayHost* controller = GetOverlayHost();
    LessonWindow* lesson = controller ? controller->GetLessonWindow() : nullptr;
    return lesson ? lesson->GetHwnd() : nullptr;
}

LayeredResList* CInteractWnd::GetResList() const
{
    const std::shared_ptr<CPopupDlg> popup = FindCoursePopup(m_frame.get(), CoursePopupKind::kResList);
    auto* list = dynamic_cast<CResListDlg*>(popup.get());
    // The store keeps the popup (and its view) alive beyond this call.
    return list ? list->GetView() : nullptr;
}

bool CInteractWnd::StartAnswering()
{
    Utils::ScopedLock lock(m_lock);
    if (m_answering || !m_frame)
        return false;
    // The popup, the clock, the buttons and the bars change one after another: the overlay is drawn once.
    CRedrawHold hold(*m_frame);
    if (!m_frame->StartAnswering())
        return false;
    m_answering = 1;
    return true;
}

bool CInteractWnd::StopAnswering()
{
    Utils::ScopedLock lock(m_lock);
    if (CTimerSettingPopup* popup = GetAnswerTimePopup())
        popup->SetMinutes(0);
    if (!m_answering || !m_frame)
        return false;
    // As at the start: the popup goes, the clock and the buttons change and the bars come back.
    CRedrawHold hold(*m_frame);
    if (!m_frame->StopAnswering())
        return false;
    m_answering = 0;
    // The group's one run ends on the group's result page.
    if (m_frame->IsGroup() && m_frame->IsGroupAnswered()) {
        if (m_owner)
            m_owner->ShowResults();
        return true;
    }
    auto* frame = dynamic_cast<COpenXtFrame*>(m_frame.get());
    if (frame && !frame->IsGroup() && frame->HasStoredAnswers()) {
        if (frame->IsOpenQuestion())
            ShowOpenAnswersAfterStop(*this);
        else
            ShowChartAfterStop(*this);
    }
    return true;
}

void CInteractWnd::EndRunsBeforeHiding()
{
    StopAnswering();
    if (!m_frame)
        return;
    // Hiding the popup stops it: a race without a winner records nothing, a pick records its student.
    for (const CoursePopupKind kind : {CoursePopupKind::kRace, CoursePopupKind::kRandom}) {
        const std::shared_ptr<CRacingDlg> popup = LessonRacePopup(kind);
        if (popup && popup->m_visible && popup->IsRunning())
            m_frame->HidePopup(popup->m_id);
    }
}

bool CInteractWnd::SwitchAnswering()
{
    return m_answering ? StopAnswering() : StartAnswering();
}

bool CInteractWnd::ToggleAnswering()
{
    return OnWindowThread([this]() { return SwitchAnswering(); });
}

bool CInteractWnd::OnWindowThread(const std::function<bool()>& fn) const
{
    bool result = false;
    Utils::CallOnWindowThread(
        m_wnd, [&]() { result = fn(); }, kEntryPointWaitMs);
    return result;
}

bool CInteractWnd::ClickButton(int id)
{
    return OnWindowThread([this, id]() {
        CImgButton* button = m_frame ? m_frame->FindButton(id) : nullptr;
        if (!button || !button->m_enabled)
            return false;
        return PostMessage(WM_COMMAND, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(button)) != FALSE;
    });
}

bool CInteractWnd::IsButtonEnabled(int id)
{
    return OnWindowThread([this, id]() {
        const CImgButton* button = m_frame ? m_frame->FindButton(id) : nullptr;
        return button && button->m_enabled;
    });
}

CAnswerStatePopup* CInteractWnd::GetAnswerStatePopup() const
{
    auto* frame = dynamic_cast<COpenXtFrame*>(m_frame.get());
    return frame ? frame->GetAnswerStatePopup() : nullptr;
}

CWdtXsdaDlg* CInteractWnd::GetStudentAnswersPopup() const
{
    auto* frame = dynamic_cast<COpenXtFrame*>(m_frame.get());
    return frame ? frame->GetStudentAnswersPopup() : nullptr;
}

bool CInteractWnd::ShowStudentAnswers(int shown)
{
    return OnWindowThread([this, shown]() {
        CWdtXsdaDlg* popup = GetStudentAnswersPopup();
        if (!popup)
            return false;
        if (popup->m_visible)
            return PostMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(popup->m_id)) != FALSE;
        // The grid changes only when the tab's press is on its way: a refused press leaves it as it was.
        if (!ClickButton(ID_BTN_WDT_XSDA))
            return false;
        popup->GetGrid()->Show(shown != 0);
        return true;
    });
}

bool CInteractWnd::ShowStudentAnswer(const std::string& uid)
{
    return OnWindowThread([this, uid]() {
        CWdtXsdaDlg* popup = GetStudentAnswersPopup();
        if (!popup)
            return false;
        if (!popup->m_visible && !ShowStudentAnswers(0))
            return false;
        return Utils::PostOwned(m_wnd, UWM_SHOW_CONTAINER_POPUP, reinterpret_cast<WPARAM>(popup),
                                std::unique_ptr<std::string>(new std::string(uid)));
    });
}

CAnswerChartPopup* CInteractWnd::GetAnswerChartPopup() const
{
    auto* frame = dynamic_cast<COpenXtFrame*>(m_frame.get());
    return frame ? dynamic_cast<CAnswerChartPopup*>(frame->FindChild(frame->m_chartPopupId)) : nullptr;
}

bool CInteractWnd::ToggleAnswerChart()
{
    return OnWindowThread([this]() {
        const CAnswerChartPopup* chart = GetAnswerChartPopup();
        if (!chart)
            return false;
        if (!chart->m_visible)
            return ClickButton(ID_BTN_ANSWER_CHART);
        return PostMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(chart->m_id)) != FALSE;
    });
}

AnswerList CInteractWnd::GetStoredAnswers()
{
    CAnswerStatePopup* popup = GetAnswerStatePopup();
    if (!popup)
        return AnswerList();
    popup->HasStoredAnswers();
    return popup->GetStoredAnswers();
}

bool CInteractWnd::FlagStudentAnswer(const std::string& uid, const std::string& flag)
{
    return OnWindowThread([this, uid, flag]() {
        CAnswerStatePopup* popup = GetAnswerStatePopup();
        const std::shared_ptr<StudentInfo> student = popup ? popup->FindStudent(uid) : nullptr;
        return student && popup->FlagStudentAnswer(*student, flag);
    });
}

bool CInteractWnd::ToggleAnswerStatePopup()
{
    return OnWindowThread([this]() {
        auto* frame = dynamic_cast<COpenXtFrame*>(m_frame.get());
        return frame && frame->ToggleAnswerStatePopup();
    });
}

void CInteractWnd::OnCardKey(const std::string& uid, const std::string& key)
{
    if (m_answering) {
        if (CAnswerStatePopup* popup = GetAnswerStatePopup())
            popup->OnCardKey(uid, key);
    } else if (CRacingDlg* race = GetRacingDlg()) {
        race->OnReceiverKey(uid, key);
    }
}

std::shared_ptr<CRacingDlg> CInteractWnd::LessonRacePopup(CoursePopupKind kind) const
{
    const std::shared_ptr<CPopupDlg> popup = FindCoursePopup(m_frame.get(), kind);
    const auto race = std::dynamic_pointer_cast<CRacingDlg>(popup);
    return race && m_frame && race->GetParent() == m_frame.get() ? race : nullptr;
}

CRacingDlg* CInteractWnd::GetRacingDlg() const
{
    return LessonRacePopup(CoursePopupKind::kRace).get();
}

bool CInteractWnd::ToggleRace()
{
    const std::shared_ptr<CRacingDlg> race = LessonRacePopup(CoursePopupKind::kRace);
    return race && (race->GetStartButton()->m_visible ? race->ClickStart() : race->ClickStop());
}

bool CInteractWnd::ToggleRandomPick()
{
    const std::shared_ptr<CRacingDlg> pick = LessonRacePopup(CoursePopupKind::kRandom);
    return pick && (pick->GetStartButton()->m_visible ? pick->ClickStart() : pick->ClickStop());
}

bool CInteractWnd::IsRaceRunning() const
{
    const std::shared_ptr<CRacingDlg> race = LessonRacePopup(CoursePopupKind::kRace);
    return race && race->m_visible && race->GetStopButton()->m_visible;
}

bool CInteractWnd::SetRaceWinner(const std::shared_ptr<StudentInfo>& student)
{
    const std::shared_ptr<CRacingDlg> race = LessonRacePopup(CoursePopupKind::kRace);
    return race && race->SetWinner(student);
}

CTimerSettingPopup* CInteractWnd::GetAnswerTimePopup() const
{
    auto* frame = dynamic_cast<COpenXtFrame*>(m_frame.get());
    return frame ? frame->GetAnswerTimePopup() : nullptr;
}

bool CInteractWnd::SetAnswerTime(int minutes)
{
    // Set before the caller goes on: the remote's start that follows is a call on this thread too, and
    // would overtake a posted setting, so that the run would count up while the popup shows the minutes.
    return OnWindowThread([this, minutes]() {
        CTimerSettingPopup* popup = GetAnswerTimePopup();
        if (!popup)
            return false;
        popup->SetMinutes(minutes);
        return true;
    });
}

CLayeredWidget* CInteractWnd::ProjectionChild(int* id) const
{
    int popupId = 0;
    const std::shared_ptr<CPopupDlg> popup = GetProjectionPopup(&popupId);
    if (id)
        *id = popupId;
    return popup && m_frame && CLayeredWidget::HasChild(m_frame.get(), popup.get()) ? popup.get() : nullptr;
}

bool CInteractWnd::ShowProjectedImage(const std::string& order)
{
    if (!ProjectionChild(nullptr))
        return false;
    return PostMessage(UWM_SHOW_IMAGE_N, 0, static_cast<LPARAM>(std::atoi(order.c_str()))) != FALSE;
}

bool CInteractWnd::ApplyImageOp(const std::string& word)
{
    if (!ProjectionChild(nullptr))
        return false;
    return PostMessage(UWM_IMAGE_POPUP_OP, 0, static_cast<LPARAM>(ParseImageOp(word))) != FALSE;
}

bool CInteractWnd::CloseResList()
{
    const std::shared_ptr<CPopupDlg> list = FindCoursePopup(m_frame.get(), CoursePopupKind::kResList);
    if (!list || !list->m_visible)
        return false;
    return PostMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(list->m_id)) != FALSE;
}

int CInteractWnd::ParseImageOp(const std::string& word)
{
    static const char* const kWords[] = {"in", "out", "fitwidth", "fitpage", "scale", "90", "-90", "180"};
    for (int code = 0; code < 8; ++code) {
        if (word == kWords[code])
            return code;
    }
    return -1;
}

bool CInteractWnd::OpenProjection()
{
    if (!HasPhotosToProject() || !m_frame)
        return false;
    if (CImgButton* button = m_frame->FindButton(ID_BTN_PROJECTION)) {
        button->m_enabled = 1;
        button->Invalidate();
    }
    return ClickButton(ID_BTN_PROJECTION);
}

bool CInteractWnd::CloseProjection()
{
    int id = 0;
    CLayeredWidget* popup = ProjectionChild(&id);
    if (!popup || !popup->m_visible)
        return false;
    return PostMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(id)) != FALSE;
}

bool CInteractWnd::ToggleProjection()
{
    if (!HasPhotosToProject())
        return false;
    int id = 0;
    CLayeredWidget* popup = ProjectionChild(&id);
    if (!popup)
        return ClickButton(ID_BTN_PROJECTION);
    if (!popup->m_visible)
        return false;
    return PostMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(id)) != FALSE;
}

StudentList CInteractWnd::GetClassStudents()
{
    OverlayHost* controller = GetOverlayHost();
    return controller ? controller->GetStudents(kStudentsWaitMs) : StudentList();
}

std::string CInteractWnd::GetCurrentClassId() const
{
    OverlayHost* controller = GetOverlayHost();
    return controller ? controller->GetCurClassId() : std::string();
}

bool CInteractWnd::HasPhotosToProject() const
{
    OverlayHost* controller = GetOverlayHost();
    return controller && controller->HasProjectionImages();
}

XtParserPtr CInteractWnd::GetExerciseParser() const
{
    return m_owner ? m_owner->GetExerciseParser() : nullptr;
}

OverlayHost* CInteractWnd::GetOverlayHost() const
{
    ResWndOwner* list = m_owner ? m_owner->GetOwner() : nullptr;
    return list ? list->GetOverlayHost() : nullptr;
}

void CInteractWnd::FocusWindowAtCentre() const
{
    if (!IsWindow())
        return;
    const RECT client = GetClientRect();
    POINT centre = {(client.right - client.left) / 2, (client.bottom - client.top) / 2};
    ::ClientToScreen(m_wnd, &centre);
    HWND under = ::WindowFromPoint(centre);
    if (under && under != m_wnd)
        ::SetFocus(under);
}
