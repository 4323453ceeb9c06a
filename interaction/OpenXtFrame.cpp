/*
 * Drives one exercise's overlay through an answering run and back. CreatePopups and
 * BuildExtraButtons store the ids and pointers that later calls look up; a popup the exercise's
 * kind does not get leaves its id at 0. Toolbar clicks send start and stop to the host, the clock
 * to ToggleAnswerStatePopup and the tabs to ShowPopup. During a run HidePopup brings the
 * answer-state popup back, until StopAnswering ends the run and works the buttons out again.
 * StartAnswering, StopAnswering and the button updates all ask the virtual CanStartAnswering, so a
 * derived frame changes the rule in one place.
 */
#include "interaction/OpenXtFrame.h"

#include "datastore/DbManager.h"
#include "interaction/AnsResultPopup.h"
#include "interaction/AnswerChartPopup.h"
#include "interaction/AnswerContext.h"
#include "interaction/AnswerStatePopup.h"
#include "interaction/CommitPanel.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/FrameHost.h"
#include "interaction/OverlayHost.h"
#include "interaction/StatisticPopup.h"
#include "interaction/WdtHtmlPopup.h"
#include "interaction/WdtXsdaDlg.h"
#include "interaction/TimerSettingPopup.h"

namespace {

const unsigned kStartImage = 33;
const unsigned kStopImage = 34;
// The clock sits this far left of the start button.
const int kClockGap = 2;
// The lesson's own resources; exercises of homework groups are not answered in class.
const char kLessonGroupKind[] = "1";
const int kAnswerTimePopupWidth = 400;
const int kAnswerTimePopupHeight = 300;

CImgButton* NewFloatingButton(CLWidgetContainer* parent, unsigned image)
{
    auto* button = new CImgButton(parent);
    button->SetImage(false, InteractSkinImages::GetInstance()->Get(image), 4);
    return button;
}

} // namespace

COpenXtFrame::COpenXtFrame(FrameHost* host, bool openQuestion, bool homeworkReq)
    : COpenDocFrame(host), m_openQuestion(openQuestion), m_homeworkReq(homeworkReq)
{
}

COpenXtFrame::~COpenXtFrame() = default;

// Without a host or an overlay this is false, so a missing controller does not by itself forbid a
// run.
bool COpenXtFrame::IsPreviewOnly() const
{
    OverlayHost* controller = m_host ? m_host->GetOverlayHost() : nullptr;
    return controller && controller->IsPreviewOnly();
}

std::string COpenXtFrame::GetClassId() const
{
    return m_host ? m_host->GetCurrentClassId() : std::string();
}

CDbManager* COpenXtFrame::GetStore() const
{
    return CDbManager::GetInstance();
}

std::shared_ptr<AnswerContext> COpenXtFrame::MakeAnswerContext() const
{
    return MakeControllerAnswerContext(m_host ? m_host->GetOverlayHost() : nullptr);
}

void COpenXtFrame::CreatePopups()
{
    COpenDocFrame::CreatePopups();
    const RECT area = GetPopupArea();
    m_answerStatePopup = new CAnswerStatePopup(this, MakeAnswerContext());
    m_answerStatePopupId = CentrePopup(m_answerStatePopup, area.right - area.left, area.bottom - area.top);
    m_answerTimePopup = new CTimerSettingPopup(this);
    m_answerTimePopupId = CentrePopup(m_answerTimePopup, kAnswerTimePopupWidth, kAnswerTimePopupHeight);
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    // An open question returns early, so its statistics, result and chart ids stay 0. The group
    // frame passes false for this flag, gets those three and then adds the open question's popups
    // itself.
    if (m_openQuestion) {
        CreateOpenQuestionPopups();
        return;
    }
    m_statisticPopupId = CentrePopup(new CStatisticPopup(this), w, h);
    m_resultPopupId = CentrePopup(new CAnsResultPopup(this), w, h);
    m_chartPopupId = CentrePopup(new CAnswerChartPopup(this), w, h);
}

void COpenXtFrame::CreateOpenQuestionPopups()
{
    const RECT area = GetPopupArea();
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    m_explanationPopupId = CentrePopup(new CWdtDajxDlg(this), w, h);
    m_studentAnswersPopup = new CWdtXsdaDlg(this);
    m_studentAnswersPopupId = CentrePopup(m_studentAnswersPopup, w, h);
    m_correctAnswerPopupId = CentrePopup(new CWdtZqdaDlg(this), w, h);
}

CTimerSettingPopup* COpenXtFrame::GetAnswerTimePopup() const
{
    return m_answerTimePopup;
}

CAnswerStatePopup* COpenXtFrame::GetAnswerStatePopup() const
{
    return m_answerStatePopup;
}

bool COpenXtFrame::SubmitStudentAnswer(const std::string& uid, const std::string& answer, const std::string& kcid,
                                       const std::string& xtid)
{
    return m_answerStatePopup && m_answerStatePopup->SubmitAnswer(uid, answer, kcid, xtid);
}

void COpenXtFrame::OnAnswersSaved(WPARAM sender, const StudentInfo& student)
{
    // The sender is compared, never followed: a popup of a closed window may have sent it.
    if (m_answerStatePopup && sender == reinterpret_cast<WPARAM>(m_answerStatePopup))
        m_answerStatePopup->AddTile(student);
}

void COpenXtFrame::OnAnswerRecord(const std::shared_ptr<AnswerInfo>& record)
{
    if (record && m_answerStatePopup)
        m_answerStatePopup->UpdatePins(*record);
    // Null unless CreateOpenQuestionPopups ran; for other exercises the record ends at the pins.
    if (record && m_studentAnswersPopup)
        m_studentAnswersPopup->UpdateAnswerMark(record);
}

void COpenXtFrame::OnTileClick(WPARAM, CStudentShow* tile)
{
    // A tile click counts only while the students' answers popup is the current one.
    if (tile && m_studentAnswersPopup && m_currentPopup == m_studentAnswersPopup)
        m_studentAnswersPopup->ShowStudent(tile);
}

void COpenXtFrame::BuildSideTabs()
{
    if (m_homeworkReq || m_openQuestion) {
        COpenDocFrame::BuildSideTabs();
        return;
    }
    static const ButtonLayout tabs[] = {
        {ID_BTN_ANSWER_STAT, ToolBtnInfo::kRight, ToolBtnInfo::kCentre, -2, 4, L"答案统计"},
        {ID_BTN_ANSWER_CHART, ToolBtnInfo::kRight, ToolBtnInfo::kCentre, -4, 4, L"统计报表"},
        {ID_BTN_STUDENT_ANSWERS, ToolBtnInfo::kRight, ToolBtnInfo::kCentre, -2, 4, L"学生答案"},
        {ID_BTN_RES_LIST, ToolBtnInfo::kRight, ToolBtnInfo::kCentre, 0, 4, L"资源列表"},
    };
    AddButtons(tabs, sizeof(tabs) / sizeof(tabs[0]));
}

void COpenXtFrame::BuildExtraButtons()
{
    const RECT content = GetContentRect();
    const RECT inner = GetInnerRect();
    CImgButton* start = NewFloatingButton(this, kStartImage);
    // Start and stop share this rectangle, so at most one of them may show; both begin hidden.
    // With content.right 1000, start->m_w 80 and m_x 10 it spans 910 to 990, and the clock's right
    // edge lands at 908.
    const RECT place = {content.right - start->m_w - m_x, inner.bottom - start->m_h - m_y, content.right - m_x,
                        inner.bottom - m_y};
    m_startId = PlaceChild(start, place);
    start->Show(false);
    CImgButton* stop = NewFloatingButton(this, kStopImage);
    m_stopId = PlaceChild(stop, place);
    stop->Show(false);
    m_clock = new CCommitPanel(this);
    const RECT clock = {place.left - kClockGap - m_clock->m_w, place.bottom - m_clock->m_h, place.left - kClockGap,
                        place.bottom};
    m_clockId = PlaceChild(m_clock, clock);
    m_clock->Show(false);
    COpenDocFrame::BuildExtraButtons();
}

bool COpenXtFrame::HasStoredAnswers() const
{
    const CourseResPtr resource = m_host ? m_host->GetResource() : nullptr;
    if (!resource)
        return false;
    // A resource of a group type counts as answered without asking the store, so this frame never
    // starts a run on it.
    if (IsExerciseGroupType(resource->kcid))
        return true;
    CDbManager* store = GetStore();
    int correct = 0;
    int total = 0;
    // No store or a failed count reads as "nothing stored", which leaves CanStartAnswering free to
    // allow a run.
    if (!store ||
        !store->CountCorrectAnswers(resource->zyid, GetClassId(), resource->kcid, resource->ytlx, correct, total))
        return false;
    // Only the total decides: 0 correct out of 5 still means that answers are stored.
    return total > 0;
}

bool COpenXtFrame::CanStartAnswering() const
{
    const CourseResPtr resource = m_host ? m_host->GetResource() : nullptr;
    // The store is queried last, and only when the cheaper tests have passed.
    return resource && !IsPreviewOnly() && resource->groupKind == kLessonGroupKind && !HasStoredAnswers();
}

bool COpenXtFrame::IsGroupAnswered() const
{
    return COpenXtFrame::CanStartAnswering();
}

void COpenXtFrame::SetExerciseTabsState(bool canStart, bool stored)
{
    const int openTabs[] = {ID_BTN_WDT_DAJX, ID_BTN_WDT_XSDA, ID_BTN_WDT_ZQDA};
    const int choiceTabs[] = {ID_BTN_ANSWER_STAT, ID_BTN_ANSWER_CHART, ID_BTN_STUDENT_ANSWERS};
    // Both arrays must keep the same length: the conditional then yields an array the loop can
    // walk. With different lengths it would decay to a pointer and no longer compile.
    for (int id : m_openQuestion ? openTabs : choiceTabs) {
        SetChildVisible(id, true);
        if (CLayeredWidget* tab = FindChild(id)) {
            tab->m_enabled = stored ? 1 : 0;
            tab->Invalidate();
        }
    }
    SetChildVisible(ID_BTN_ANSWER_TIME, canStart);
}

void COpenXtFrame::RefreshButtons()
{
    COpenDocFrame::RefreshButtons();
    if (m_homeworkReq)
        return;
    SetExerciseTabsState(CanStartAnswering(), HasStoredAnswers());
}

void COpenXtFrame::UpdateStartButton()
{
    SetChildVisible(m_startId, CanStartAnswering());
}

bool COpenXtFrame::OnToolbarCommand(int id)
{
    if (COpenDocFrame::OnToolbarCommand(id))
        return true;
    CImgButton* button = FindButton(id);
    if (!button)
        return false;
    // The popup is anchored to the button's vertical middle: m_y 100 and m_h 40 give 120.
    const int anchor = button->m_y + button->m_h / 2;
    if (id == m_startId) {
        // Goes through the host, not straight to this frame's StartAnswering, because the window
        // holds its lock around start and stop.
        m_host->StartAnswering();
    } else if (id == m_stopId) {
        m_host->StopAnswering();
    } else if (id == m_clockId) {
        ToggleAnswerStatePopup();
    } else {
        struct PopupCommand {
            int id;
            int popup;
            bool modal;
        };
        // Built on each call because the popup ids are members filled in by CreatePopups. Only the
        // answer-time popup is modal.
        const PopupCommand commands[] = {
            {ID_BTN_ANSWER_STAT, m_statisticPopupId, false},   {ID_BTN_ANSWER_CHART, m_chartPopupId, false},
            {ID_BTN_STUDENT_ANSWERS, m_resultPopupId, false},  {ID_BTN_ANSWER_TIME, m_answerTimePopupId, true},
            {ID_BTN_WDT_DAJX, m_explanationPopupId, false},    {ID_BTN_WDT_ZQDA, m_correctAnswerPopupId, false},
            {ID_BTN_WDT_XSDA, m_studentAnswersPopupId, false},
        };
        const PopupCommand* command = nullptr;
        for (const PopupCommand& c : commands) {
            if (c.id == id)
                command = &c;
        }
        if (!command)
            return false;
        ShowPopup(command->popup, anchor, command->modal, true);
    }
    return true;
}

bool COpenXtFrame::ToggleAnswerStatePopup()
{
    // The clock's visibility stands for "a run is on": StartAnswering shows it and StopAnswering
    // hides it.
    if (!m_clock || !m_clock->m_visible)
        return false;
    m_answerStatePopupShown = !m_answerStatePopupShown;
    if (CLayeredWidget* popup = FindChild(m_answerStatePopupId)) {
        popup->Show(m_answerStatePopupShown != 0);
        popup->Invalidate();
    }
    return true;
}

bool COpenXtFrame::StartAnswering()
{
    if (!CanStartAnswering())
        return false;
    // The popup is made current even when the teacher chose not to see it; the last argument only
    // decides whether it is drawn.
    ShowPopup(m_answerStatePopupId, -1, false, m_answerStatePopupShown != 0);
    // The run's clock counts down from the chosen minutes, or up from 0:00 without any.
    if (m_clock && m_answerTimePopup) {
        m_clock->m_minutes = m_answerTimePopup->GetMinutes();
        m_clock->m_seconds = 0;
    }
    // Each change below repaints its own widget: the rest of the screen-sized overlay stays as it was.
    SetChildVisible(m_clockId, true);
    SetChildVisible(m_startId, false);
    SetChildVisible(m_stopId, true);
    SetBarsEnabled(false);
    if (m_answerStatePopup)
        m_answerStatePopup->StartAnswering();
    return true;
}

bool COpenXtFrame::ShowPopup(int id, int anchor, bool modal, bool visible)
{
    // The old value is restored rather than false, because calls nest: HidePopup itself calls
    // ShowPopup. An inner call that cleared the flag would make the outer one look finished.
    const bool wasShowing = m_showingPopup;
    m_showingPopup = true;
    const bool shown = COpenDocFrame::ShowPopup(id, anchor, modal, visible);
    m_showingPopup = wasShowing;
    return shown;
}

bool COpenXtFrame::HidePopup(int id)
{
    // A modal popup that ends during a run gives the answer-state popup its place: one drawing for both.
    CRedrawHold hold(*this);
    if (!COpenDocFrame::HidePopup(id))
        return false;
    // The run's popup comes back only when another popup closes by itself during a run. It stays
    // away when a new popup is taking the place, when the run's own popup is the one being hidden
    // (as StopAnswering does), or when no run is on.
    if (m_showingPopup || id == m_answerStatePopupId || !m_answerStatePopup || !m_answerStatePopup->IsRunning())
        return true;
    // The modal popup's end gave the bars back what they were under the run, but for the projection
    // button, which showing the photos enabled.
    if (CLayeredWidget* projection = FindChild(ID_BTN_PROJECTION)) {
        projection->m_enabled = 0;
        projection->Invalidate();
    }
    m_barsEnabled = 0;
    // ShowPopup raises m_showingPopup, so a hide it causes returns at the check above instead of
    // coming back here.
    ShowPopup(m_answerStatePopupId, -1, false, m_answerStatePopupShown != 0);
    return true;
}

bool COpenXtFrame::StopAnswering()
{
    // A visible stop button marks a run in progress, so a second stop returns false and changes
    // nothing.
    CLayeredWidget* stop = FindChild(m_stopId);
    if (!stop || !stop->m_visible)
        return false;
    if (m_answerStatePopup)
        m_answerStatePopup->StopAnswering();
    HidePopup(m_answerStatePopupId);
    SetChildVisible(m_clockId, false);
    // Asked only after the popup has stopped: if the run left stored answers, the start button
    // stays hidden; if nobody answered, it returns.
    if (CanStartAnswering())
        SetChildVisible(m_startId, true);
    SetChildVisible(m_stopId, false);
    SetBarsEnabled(true);
    // Must follow SetBarsEnabled(true), so that the tabs end up enabled by whether answers are
    // stored, not by the general switch.
    RefreshButtons();
    return true;
}
