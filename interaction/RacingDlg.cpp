#include "interaction/RacingDlg.h"

#include "datastore/AnswerLesson.h"
#include "datastore/DbManager.h"
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/OwnedMessage.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/WidgetHost.h"
#include "interaction/InteractionMessages.h"
#include "interaction/RaceContext.h"
#include "interaction/RaceWinner.h"
#include "interaction/RandomWidget.h"
#include "interaction/WidgetResources.h"
#include "webclient/AnswerPolls.h"

#include <algorithm>
#include <cstdlib>

const wchar_t CRacingDlg::kPollFailedText[] = L"\n无法通过4G网络进行答题\n";
const char CRacingDlg::kRaceType[] = "1";
const char CRacingDlg::kRandomType[] = "2";

namespace {

const unsigned kStartImage = 33;
const unsigned kStopImage = 34;
const unsigned kIdleFrameImage = 44;
const unsigned kBlinkFirstImage = 49;
const int kButtonFrames = 4;
// The display's name band (110) less its margins: the name's glyph height.
const int kNameGlyphHeight = 90;
const wchar_t kBlinkProperty[] = L"CRacingDlg";
// The card key that buzzes in.
const char kBuzzInKey[] = "0";
// The record names the kind of resource the race ran on.
const char kGroupLessonId[] = "Exercise_Group";
const char kHomeworkLesson[] = "1";
const char kRequirementZyqf[] = "4";
const char kExerciseZyqf[] = "2";

// The blinking display's two pictures alternate for every race of the process.
int g_blinkToggle = 0;

// The poll is in the middle of a poll: it may still call the popup. A stopped poll that is not calls it
// no more, whatever commands it still sends the service.
template<typename Block> bool IsPolling(const std::shared_ptr<Block>& block)
{
    return block->idle && ::WaitForSingleObject(block->idle.Get(), 0) == WAIT_TIMEOUT;
}

// Tells the poll to stop; `polling` gets its idle event while it is in the middle of a poll.
template<typename Block> void StopPoll(const std::shared_ptr<Block>& block, std::vector<HANDLE>& polling)
{
    block->stop = 1;
    if (IsPolling(block))
        polling.push_back(block->idle.Get());
}

std::string ResourceKind(const CourseInfo& course, const CourseResInfo& resource)
{
    std::string kind = course.lx == kHomeworkLesson ? "homework" : "course";
    kind += "-";
    if (resource.zyqf == kRequirementZyqf)
        kind += Utils::WideToUtf8(L"作业说明");
    else if (resource.zyqf == kExerciseZyqf)
        kind += "exercise";
    else
        kind += "material";
    return kind;
}

} // namespace

CRacingDlg::CRacingDlg(CLWidgetContainer* parent, std::shared_ptr<RaceContext> context)
    : CPopupDlg(parent), m_context(std::move(context))
{
    m_removeOnHide = 1;
    m_font = Utils::SystemFonts::Instance()->Caption();
    FitFontToGlyphBox(kNameGlyphHeight, m_font);
    InteractSkinImages* images = InteractSkinImages::GetInstance();
    m_startButton = new CImgButton(this);
    m_startButton->SetImage(false, images->Get(kStartImage), kButtonFrames);
    m_startButton->m_id = kStartId;
    m_stopButton = new CImgButton(this);
    m_stopButton->SetImage(false, images->Get(kStopImage), kButtonFrames);
    m_stopButton->m_id = kStopId;
    m_stopButton->Show(false);
    m_display = new CRandomWidget(this);
    m_display->m_raceMode = 1;
    m_display->m_font = &m_font;
    const SIZE natural = m_display->NaturalSize();
    m_display->SetRect(0, 0, natural.cx, natural.cy);
}

CRacingDlg::~CRacingDlg()
{
    if (m_running && m_context)
        m_context->EnableReceivers(false);
    m_blinkTimer.Stop();
    // The polls call this popup back: each is told to stop, and the one in the middle of a poll is waited
    // for, which gives up its request at once. Never their threads: a poll's start and end commands are
    // not given up, and a service that holds them would hold the window thread each request's limit.
    std::vector<HANDLE> polling;
    {
        Utils::ScopedLock lock(m_lock);
        if (m_racePoll)
            m_oldRacePolls.push_back(m_racePoll);
        if (m_cardPoll)
            m_oldCardPolls.push_back(m_cardPoll);
        m_racePoll.reset();
        m_cardPoll.reset();
        for (const auto& block : m_oldRacePolls)
            StopPoll(block, polling);
        for (const auto& block : m_oldCardPolls)
            StopPoll(block, polling);
    }
    // Outside the lock: a poll may be waiting for it to report.
    for (HANDLE idle : polling)
        ::WaitForSingleObject(idle, INFINITE);
}

bool CRacingDlg::OnShowing()
{
    // A second window of the lesson shows the popup still running from the first: it is stopped, so that
    // its receivers, timer and polls end with it.
    if (m_running)
        Stop();
    if (WidgetHost* host = GetWidgetHost())
        m_hostWnd = host->GetHwnd();
    ShowRunning(false);
    m_display->m_student.reset();
    m_display->Invalidate();
    return CPopupDlg::OnShowing();
}

bool CRacingDlg::OnHiding()
{
    if (m_stopButton->m_visible)
        Stop();
    return true;
}

void CRacingDlg::OnSize(int x, int y, int w, int h)
{
    CPopupDlg::OnSize(x, y, w, h);
    const int dw = m_display->m_w;
    const int dh = m_display->m_h;
    m_display->SetRect(x + (w - dw) / 2 - dw / 10, y + (h - dh) / 2, dw, dh);
    for (CImgButton* button : {m_startButton, m_stopButton}) {
        const int bw = button->m_w;
        const int bh = button->m_h;
        button->SetRect(x + w - ArrowAllowance() - kGap - bw, y + h - kGap - bh, bw, bh);
    }
}

bool CRacingDlg::OnCommand(int id, LPARAM)
{
    if (id == kStartId)
        Start();
    else if (id == kStopId)
        Stop();
    else
        return false;
    return true;
}

bool CRacingDlg::PostCommand(const CImgButton* button, int id) const
{
    const HWND host = m_hostWnd;
    if (!button->m_visible || !m_visible || !host)
        return false;
    return ::PostMessageW(host, WM_COMMAND, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(button)) != FALSE;
}

bool CRacingDlg::ClickStart()
{
    return PostCommand(m_startButton, kStartId);
}

bool CRacingDlg::ClickStop()
{
    return PostCommand(m_stopButton, kStopId);
}

void CRacingDlg::ShowRunning(bool running)
{
    m_startButton->Show(!running);
    m_stopButton->Show(running);
    Invalidate();
}

void CRacingDlg::Start()
{
    if (m_running)
        return;
    if (WidgetHost* host = GetWidgetHost())
        m_hostWnd = host->GetHwnd();
    m_display->m_student.reset();
    m_display->Invalidate();
    {
        Utils::ScopedLock lock(m_lock);
        ++m_raceNumber;
        m_saved = false;
        m_winnerArrived = false;
        m_running = 1;
    }
    TakeRunResource();
    ShowRunning(true);
    m_blinkTimer.Start(m_hostWnd, kBlinkProperty, this, kBlinkMs,
                       [](void* popup) { static_cast<CRacingDlg*>(popup)->Blink(); });
    std::srand(::GetTickCount());
    StartPolls();
    if (m_context)
        m_context->EnableReceivers(true);
}

void CRacingDlg::StartPolls()
{
    if (!m_context)
        return;
    ForgetEndedPolls();
    const std::string classId = m_context->GetClassId();
    auto race = std::make_shared<Query4GRaceParam>();
    race->owner = this;
    race->classid = classId;
    race->interval = kPollIntervalMs;
    race->callback = [](Query4GRaceParam* block, void* owner) {
        auto* self = static_cast<CRacingDlg*>(owner);
        Utils::ScopedLock lock(self->m_lock);
        // A late report of an earlier race's poll is dropped.
        if (block == self->m_racePoll.get())
            self->On4GWinner(block->winner);
    };
    race->startFailed = [](Query4GRaceParam* block, void* owner) {
        auto* self = static_cast<CRacingDlg*>(owner);
        bool current = false;
        {
            Utils::ScopedLock lock(self->m_lock);
            current = block == self->m_racePoll.get();
        }
        if (current)
            self->OnPollStartFailed(block->client);
    };
    auto card = std::make_shared<CardQueryParam>();
    card->mode = CardQueryParam::kFirstBuzzIn;
    card->owner = this;
    card->classid = classId;
    card->interval = kPollIntervalMs;
    card->callback = [](CardQueryParam* block, void* owner) {
        auto* self = static_cast<CRacingDlg*>(owner);
        Utils::ScopedLock lock(self->m_lock);
        if (block == self->m_cardPoll.get() && block->cards)
            self->OnCardList(*block->cards);
    };
    {
        Utils::ScopedLock lock(m_lock);
        // A race won while the winner was still on its way to the window thread left its polls running.
        if (m_racePoll) {
            m_racePoll->stop = 1;
            m_oldRacePolls.push_back(m_racePoll);
        }
        if (m_cardPoll) {
            m_cardPoll->stop = 1;
            m_oldCardPolls.push_back(m_cardPoll);
        }
        m_racePoll = race;
        m_cardPoll = card;
    }
    WebApiClient* client = m_context->GetWebClient();
    if (!Poll4GRaceAsync(client, race))
        OnPollStartFailed(client);
    PollCardAnswersAsync(client, card);
}

void CRacingDlg::OnPollStartFailed(WebApiClient* client)
{
    const std::wstring error = client ? Utils::AnsiToWide(client->GetLastErrorText()) : std::wstring();
    if (const HWND host = m_hostWnd)
        Utils::PostOwned(host, UWM_ANSWER_POLL_FAILED, 0,
                         std::unique_ptr<std::wstring>(new std::wstring(error + kPollFailedText)));
}

void CRacingDlg::ForgetEndedPolls()
{
    Utils::ScopedLock lock(m_lock);
    // Every earlier block is stopped: one past its poll calls the popup no more.
    auto ended = [](const auto& block) { return !IsPolling(block); };
    m_oldRacePolls.erase(std::remove_if(m_oldRacePolls.begin(), m_oldRacePolls.end(), ended), m_oldRacePolls.end());
    m_oldCardPolls.erase(std::remove_if(m_oldCardPolls.begin(), m_oldCardPolls.end(), ended), m_oldCardPolls.end());
}

void CRacingDlg::EndPolls()
{
    std::vector<HANDLE> polling;
    {
        Utils::ScopedLock lock(m_lock);
        if (m_racePoll)
            StopPoll(m_racePoll, polling);
        if (m_cardPoll)
            StopPoll(m_cardPoll, polling);
    }
    // Outside the lock: a poll may be waiting for it to report.
    if (!polling.empty())
        ::WaitForMultipleObjects(static_cast<DWORD>(polling.size()), polling.data(), TRUE, kPollWaitMs);
}

void CRacingDlg::Stop()
{
    if (m_context)
        m_context->EnableReceivers(false);
    EndBlink();
    m_running = 0;
    ShowRunning(false);
    EndPolls();
}

void CRacingDlg::Blink()
{
    g_blinkToggle ^= 1;
    m_display->m_idleFrame = InteractSkinImages::GetInstance()->Get(kBlinkFirstImage + g_blinkToggle);
    m_display->Invalidate();
}

void CRacingDlg::EndBlink()
{
    m_blinkTimer.Stop();
    m_display->m_idleFrame = InteractSkinImages::GetInstance()->Get(kIdleFrameImage);
    m_display->Invalidate();
}

void CRacingDlg::On4GWinner(const std::string& uid)
{
    DeclareWinner(uid);
}

void CRacingDlg::OnCardList(const CardList& cards)
{
    if (!cards.empty() && cards.front())
        DeclareWinner(cards.front()->uid);
}

void CRacingDlg::OnReceiverKey(const std::string& uid, const std::string& key)
{
    if (key == kBuzzInKey)
        DeclareWinner(uid);
}

void CRacingDlg::DeclareWinner(const std::string& uid)
{
    std::shared_ptr<StudentInfo> student = m_context ? m_context->FindStudent(uid) : nullptr;
    if (student) {
        SetWinner(student);
        return;
    }
    // Nobody of the class: the blinking ends, the race goes on for the others.
    Utils::ScopedLock lock(m_lock);
    if (m_running && !m_winnerArrived) {
        m_winnerArrived = true;
        if (const HWND host = m_hostWnd)
            Utils::PostOwned(host, UWM_RACE_WINNER, reinterpret_cast<WPARAM>(this),
                             std::unique_ptr<RaceWinner>(new RaceWinner{nullptr, m_raceNumber}));
    }
}

bool CRacingDlg::SetWinner(const std::shared_ptr<StudentInfo>& student)
{
    if (!student)
        return false;
    Utils::ScopedLock lock(m_lock);
    if (!m_running)
        return false;
    m_running = 0;
    m_winnerArrived = true;
    if (const HWND host = m_hostWnd)
        Utils::PostOwned(
            host, UWM_RACE_WINNER, reinterpret_cast<WPARAM>(this),
            std::unique_ptr<RaceWinner>(new RaceWinner{std::make_shared<StudentInfo>(*student), m_raceNumber}));
    return true;
}

void CRacingDlg::OnWinnerPosted(const RaceWinner& winner)
{
    {
        Utils::ScopedLock lock(m_lock);
        // A report of a race that was stopped and started again since.
        if (winner.race != m_raceNumber)
            return;
    }
    EndBlink();
    if (!winner.student)
        return;
    m_display->m_student = winner.student;
    m_display->Invalidate();
    Stop();
    SaveRaceRandom(kRaceType, winner.student->uid);
}

void CRacingDlg::TakeRunResource()
{
    m_runResource = m_context ? m_context->GetCurrentResource() : nullptr;
}

void CRacingDlg::SaveRaceRandom(const char* type, const std::string& uid)
{
    if (m_saved || !m_context)
        return;
    m_saved = true;
    RaceRandomInfo record;
    record.uid = uid;
    record.classid = m_context->GetClassId();
    record.kcid = m_context->GetCurrentCourseId();
    record.schoolid = m_context->GetSchoolId();
    record.type = type;
    if (const CourseResPtr& resource = m_runResource) {
        record.zyid = resource->zyid;
        if (IsExerciseResourceType(resource->zyid)) {
            record.kcid = kGroupLessonId;
            record.zytype = std::string(kGroupLessonId) + "-exercise";
        } else {
            // The lesson the resource belongs to, not the one the lesson window went to since: a
            // resource opened from a course tab runs while the window shows another lesson or day.
            record.kcid = AnswerLessonId(*resource);
            if (const std::shared_ptr<const CourseInfo> lesson = m_context->FindLesson(record.kcid))
                record.zytype = ResourceKind(*lesson, *resource);
        }
    }
    record.create_time = Utils::ToEpochSecondsString(Utils::Now());
    CDbManager* store = m_context->GetStore();
    if (!store || !store->AddRaceRandomRecord(record))
        return;
    if (m_context->IsOnline())
        m_context->UploadPendingResults();
}
