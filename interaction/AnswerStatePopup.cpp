/*
 * Runs the answering of one exercise, or of a group of them, from start to stop. A start holds the
 * lessons in the store, opens the run and turns on the polls and receivers; answers then arrive by
 * several routes, are scored where needed, stored, and announced by messages posted to the host
 * window. AddTile shows one tile per student and gathers repaints under a timer. A stop closes the
 * run, waits for the polls within a limit, then records and uploads the results. Since answers
 * also come on other threads, m_runLock guards the run's state and m_tilesLock the list of tiles.
 */
#include "interaction/AnswerStatePopup.h"

#include "datastore/AnswerLesson.h"
#include "datastore/DbManager.h"
#include "datastore/QuestionTypes.h"
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/OwnedMessage.h"
#include "foundation/StringUtils.h"
#include "foundation/WidgetIdCounter.h"
#include "interaction/AnswerContext.h"
#include "interaction/AnswerLetters.h"
#include "interaction/CommitPanel.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractionMessages.h"
#include "interaction/LayeredMsg.h"
#include "interaction/PopupFrame.h"
#include "interaction/StudentShow.h"
#include "interaction/WidgetHost.h"
#include "webclient/AnswerKeys.h"
#include "webclient/AnswerPolls.h"
#include "webclient/AnswerUpload.h"

#include <algorithm>
#include <cctype>

const wchar_t CAnswerStatePopup::kStoppingText[] = L"答题结束中...";
const wchar_t CAnswerStatePopup::kPhonePollRefusedText[] = L"\n无法通过4G网络进行答题\n";

namespace {

// The polls of a run ask the service twice a second.
const int kPollIntervalMs = 500;

// The poll is in the middle of a poll: it may still store answers and call its owner.
template<typename Block> bool IsPolling(const std::shared_ptr<Block>& block)
{
    // A wait of 0 ms only tests the event: not signalled means a poll is under way. A missing
    // block or event counts as not polling.
    return block && block->idle && ::WaitForSingleObject(block->idle.Get(), 0) == WAIT_TIMEOUT;
}

// Puts the last run's block among the outlived ones while its poll may still call this popup, and lets go
// of the outlived blocks whose polls are past that. A poll that only sends its end command holds its own
// share of its block.
template<typename Block> void SetAside(std::shared_ptr<Block>& block, std::vector<std::shared_ptr<Block>>& outlived)
{
    outlived.erase(std::remove_if(outlived.begin(), outlived.end(),
                                  [](const std::shared_ptr<Block>& old) { return !IsPolling(old); }),
                   outlived.end());
    if (IsPolling(block))
        outlived.push_back(block);
    // The member is emptied in either case, so the next run can put a new block there; the old one
    // lives on in the outlived list or through the poll's own share.
    block.reset();
}

template<typename Block>
void CollectIdleEvents(const std::vector<std::shared_ptr<Block>>& blocks, std::vector<HANDLE>& out)
{
    for (const auto& block : blocks)
        out.push_back(block->idle.Get());
}

} // namespace

CAnswerStatePopup::CAnswerStatePopup(CLWidgetContainer* parent, std::shared_ptr<AnswerContext> context)
    : CPopupDlg(parent), m_context(std::move(context))
{
}

CAnswerStatePopup::~CAnswerStatePopup()
{
    // A repaint still pending would tick on the host for good.
    if (m_repaintTimerId != 0)
        ::KillTimer(m_repaintHost, static_cast<UINT_PTR>(m_repaintTimerId));
    // A popup destroyed in the middle of a run goes through the whole stop, so that the answers
    // taken so far are recorded and the receivers and lessons are let go.
    if (m_running)
        StopAnswering();
    else
        EndPolls();
    // A poll that outlived the stop's bounded wait in the middle of a poll is waited for here, since it
    // calls this popup: once stopped, a poll gives up its request at once.
    SetAside(m_phonePoll, m_outlivedPhonePolls);
    SetAside(m_cardPoll, m_outlivedCardPolls);
    std::vector<HANDLE> polling;
    CollectIdleEvents(m_outlivedPhonePolls, polling);
    CollectIdleEvents(m_outlivedCardPolls, polling);
    // The outlived lists still own the blocks here, which keeps these handles valid for the wait.
    for (HANDLE idle : polling)
        ::WaitForSingleObject(idle, INFINITE);
}

void CAnswerStatePopup::Bind()
{
    // The binding happens once, on whichever entry point comes first. The mark is set before the
    // lookups, so a popup that found no host or resource does not look again.
    if (m_bound)
        return;
    m_bound = true;
    WidgetHost* host = GetWidgetHost();
    if (host)
        m_hostWnd = host->GetHwnd();
    PopupFrame* frame = ParentFrame(*this);
    if (frame && frame->IsGroup()) {
        // A group binds to its parser and takes the first entry's resource. m_exercise is not
        // loaded in that case; the exercises are read from the parser entry by entry.
        XtGrpParserPtr group = frame->GetGroupParser();
        std::shared_ptr<XTInfo> first;
        Utils::ScopedLock lock(m_runLock);
        m_group = group;
        m_inGroup = true;
        GroupEntry(0, m_resource, first);
        return;
    }
    m_resource = host ? host->GetResource() : nullptr;
    CDbManager* store = m_context ? m_context->GetStore() : nullptr;
    if (m_resource && store)
        store->LoadExercise(m_resource->zyid, m_exercise);
}

XtGrpParserPtr CAnswerStatePopup::GetGroupParser() const
{
    // The shared pointer is copied under the lock, so the caller can go on reading the group after
    // the lock is released.
    Utils::ScopedLock lock(m_runLock);
    return m_group;
}

XTInfoList CAnswerStatePopup::GetGroupExercises() const
{
    const XtGrpParserPtr group = GetGroupParser();
    return group ? group->GetExercises() : XTInfoList();
}

bool CAnswerStatePopup::GroupEntry(size_t index, CourseResPtr& res, std::shared_ptr<XTInfo>& exercise) const
{
    // The resources and the exercises are two lists, and an index must lie within both. This
    // method takes no lock itself, and the output arguments may have been changed even when it
    // returns false, so callers use them only after true.
    if (!m_group || index >= m_group->GetEntries().size() || index >= m_group->GetExercises().size())
        return false;
    const XtGroupInfoPtr& entry = m_group->GetEntries()[index];
    res = entry ? entry->res : nullptr;
    exercise = m_group->GetExercises()[index];
    return res && exercise;
}

void CAnswerStatePopup::LoadContent()
{
    // A zero size and no columns make the next AddTile measure the tiles afresh, against the area
    // set below.
    m_tileSize = SIZE{0, 0};
    m_columns = 0;
    Bind();
    // This can block: the controller's context waits up to kStudentsWaitMs (30 s) for the class's
    // students.
    m_classSize = m_context ? m_context->GetClassSize() : 0;
    if (CImgButton* close = GetCloseButton())
        close->Show(false);
    if (PopupFrame* frame = ParentFrame(*this)) {
        const RECT area = frame->GetPopupArea();
        SetRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
    }
    m_contentLoaded = true;
}

bool CAnswerStatePopup::OnHiding()
{
    // Another popup shown over the run (the projection of the phones' photos) hides this one: only the
    // run's stop stops its clock, or a timed run would never end.
    if (m_running)
        return true;
    if (CCommitPanel* clock = Clock())
        clock->Stop();
    return true;
}

bool CAnswerStatePopup::InGroupFrame() const
{
    // The value is set by Bind, so before the binding it says nothing about the frame.
    return m_inGroup;
}

CCommitPanel* CAnswerStatePopup::Clock() const
{
    PopupFrame* frame = ParentFrame(*this);
    return frame ? frame->GetClock() : nullptr;
}

bool CAnswerStatePopup::HasStoredAnswers()
{
    Bind();
    // Three states: below 0 is not known yet, 0 is none, 1 is some. The store is asked only in the
    // first, and a new run or a stop sets it back to -1.
    if (m_hasStoredAnswers < 0) {
        int answered = 0;
        m_storedAnswers.clear();
        // In a group, or without a resource, `answered` stays 0 and the result is remembered as
        // none.
        if (!InGroupFrame() && m_context && m_resource)
            m_context->CollectExerciseAnswers(m_resource->kcid, m_exercise.id, m_storedAnswers, answered);
        m_hasStoredAnswers = answered > 0 ? 1 : 0;
    }
    return m_hasStoredAnswers != 0;
}

std::shared_ptr<StudentInfo> CAnswerStatePopup::FindStudent(const std::string& uid) const
{
    return m_context ? m_context->FindStudent(uid) : nullptr;
}

std::vector<CStudentShow*> CAnswerStatePopup::GetTiles() const
{
    // The caller gets a copy of the list and can walk it without the lock. The copy does not keep
    // the tiles themselves alive.
    Utils::ScopedLock lock(m_tilesLock);
    return m_tiles;
}

std::vector<StudentInfo> CAnswerStatePopup::GetTileStudents() const
{
    Utils::ScopedLock lock(m_tilesLock);
    std::vector<StudentInfo> students;
    for (const CStudentShow* tile : m_tiles) {
        if (tile->m_student)
            students.push_back(*tile->m_student);
    }
    return students;
}

void CAnswerStatePopup::ResetTiles()
{
    std::vector<CStudentShow*> tiles;
    {
        // The list is emptied under the lock and the tiles are removed after it, so another thread
        // asking for the tiles meanwhile gets an empty list, not tiles that are on their way out.
        Utils::ScopedLock lock(m_tilesLock);
        tiles.swap(m_tiles);
    }
    for (CStudentShow* tile : tiles)
        RemoveChild(this, tile);
    m_tileSize = SIZE{0, 0};
    m_columns = 0;
    m_hasStoredAnswers = -1;
    if (CCommitPanel* clock = Clock()) {
        // The class size is the limit AddTile holds the number of answers to.
        clock->m_total = m_classSize;
        clock->Start();
        clock->Invalidate();
    }
}

void CAnswerStatePopup::StartAnswering()
{
    if (!m_contentLoaded)
        LoadContent();
    Bind();
    ResetTiles();
    // The lessons are held and written out while m_running is still 0. An answer arriving in
    // between is refused, so none is taken before the exercise it names is secured.
    HoldRunLessons();
    SaveRunContentToFile();
    {
        // Start time, counter and running mark change together under the lock, so a thread that
        // sees the run open also sees this run's start time and not the last one's.
        Utils::ScopedLock lock(m_runLock);
        m_startTime = Utils::ToEpochSecondsString(Utils::Now());
        m_runAnswers = 0;
        m_running = 1;
    }
    // A single exercise counts as a group of one.
    m_groupSize = InGroupFrame() ? static_cast<int>(m_group ? m_group->GetEntries().size() : 0) : 1;
    if (!m_context)
        return;
    // The polls ask for one exercise: a group's run takes only the receivers.
    if (!InGroupFrame() && m_context->IsOnline())
        StartPolls();
    if (m_exercise.tx == QuestionType::kOpen)
        return;
    m_context->EnableReceivers(true);
}

void CAnswerStatePopup::StartPolls()
{
    WebApiClient* client = m_context->GetWebClient();
    const std::string classId = m_context->GetClassId();
    // A poll of the last run that outlived its stop keeps its own block; this run's polls get new ones.
    SetAside(m_phonePoll, m_outlivedPhonePolls);
    SetAside(m_cardPoll, m_outlivedCardPolls);
    StartPhonePoll(client, classId);
    // A written exercise is polled for phone answers only, just as its run leaves the receivers
    // off.
    if (m_exercise.tx != QuestionType::kOpen)
        StartCardPoll(client, classId);
}

void CAnswerStatePopup::StartPhonePoll(WebApiClient* client, const std::string& classId)
{
    m_phonePoll = std::make_shared<Query4GAnswerParam>();
    Query4GAnswerParam& block = *m_phonePoll;
    // The block holds a plain pointer to this popup and does not keep it alive. That is why the
    // destructor waits until no poll is in the middle of its work.
    block.owner = this;
    block.callback = [](Query4GAnswerParam* poll, void* owner) {
        static_cast<CAnswerStatePopup*>(owner)->On4GAnswers(poll);
    };
    block.startFailed = [](Query4GAnswerParam* poll, void* owner) {
        static_cast<CAnswerStatePopup*>(owner)->OnPhonePollRefused(poll->client);
    };
    block.classid = classId;
    block.xtid = m_exercise.id;
    block.kcid = m_resource ? m_resource->kcid : std::string();
    block.ytlx = m_resource ? m_resource->ytlx : std::string();
    block.questionType = m_exercise.tx;
    block.interval = kPollIntervalMs;
    // The poll is started last, once the block is filled in, since it runs alongside this thread
    // from here on.
    Poll4GAnswersAsync(client, m_phonePoll);
}

void CAnswerStatePopup::OnPhonePollRefused(WebApiClient* client)
{
    // Without a client there is no error text, and the message carries only the fixed sentence.
    const std::wstring error = client ? Utils::AnsiToWide(client->GetLastErrorText()) : std::wstring();
    if (const HWND host = m_hostWnd)
        Utils::PostOwned(host, UWM_ANSWER_POLL_FAILED, 0,
                         std::unique_ptr<std::wstring>(new std::wstring(error + kPhonePollRefusedText)));
}

void CAnswerStatePopup::StartCardPoll(WebApiClient* client, const std::string& classId)
{
    m_cardPoll = std::make_shared<CardQueryParam>();
    CardQueryParam& block = *m_cardPoll;
    block.owner = this;
    block.callback = [](CardQueryParam* poll, void* owner) {
        if (poll->cards)
            static_cast<CAnswerStatePopup*>(owner)->OnCardList(*poll->cards);
    };
    // Both pointers are borrowed, not shared: the resource and m_exercise must stay in place as
    // long as a card poll may use them.
    block.resource = m_resource.get();
    block.exercise = &m_exercise;
    block.jieid = m_context->GetLessonJieid(m_resource.get());
    block.classid = classId;
    block.interval = kPollIntervalMs;
    PollCardAnswersAsync(client, m_cardPoll);
}

void CAnswerStatePopup::EndPolls()
{
    // Only the poll under way is waited for, never the end command each poll then sends the service: under
    // load that took seconds, which the teacher saw as a stop that would not end.
    std::vector<HANDLE> polling;
    if (m_phonePoll) {
        // Both polls are told to stop before either is waited for, so they wind down side by side.
        // A poll that is idle at this moment needs no wait.
        m_phonePoll->stop = 1;
        if (IsPolling(m_phonePoll))
            polling.push_back(m_phonePoll->idle.Get());
    }
    if (m_cardPoll) {
        m_cardPoll->stop = 1;
        if (IsPolling(m_cardPoll))
            polling.push_back(m_cardPoll->idle.Get());
    }
    if (polling.empty())
        return;
    PopupFrame* frame = ParentFrame(*this);
    CLayeredMsg* banner = frame ? frame->GetBanner() : nullptr;
    if (banner) {
        banner->m_text = kStoppingText;
        banner->m_colourIndex = CLayeredMsg::kGreen;
        banner->m_tick = kStopBlinkMs;
        banner->m_countdown = -1;
        // Shown without the banner's own timer: the waits below pace the blinking.
        banner->CLayeredWidget::Show(true);
        banner->m_textOn = 1;
        banner->Invalidate();
    }
    const DWORD start = ::GetTickCount();
    // The wait is for all the handles together and gives up every kStopBlinkMs; each timeout is
    // one blink of the banner, and the loop ends as soon as the last poll is idle.
    while (::WaitForMultipleObjects(static_cast<DWORD>(polling.size()), polling.data(), TRUE, kStopBlinkMs) ==
           WAIT_TIMEOUT) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms. A poll still busy at the limit keeps its block, which SetAside later
        // puts among the outlived ones.
        if (::GetTickCount() - start >= kStopWaitLimitMs)
            break;
        if (banner) {
            banner->CLayeredWidget::Show(!banner->m_visible);
            banner->m_textOn = banner->m_visible;
            banner->Invalidate();
        }
    }
    if (banner) {
        banner->CLayeredWidget::Show(false);
        banner->m_textOn = 0;
        banner->Invalidate();
    }
}

void CAnswerStatePopup::StopAnswering()
{
    // The order of the stop matters: no new input first, then the run is closed, then the polls
    // end, and only then are the results counted. The lessons are released last, because the steps
    // before still need them.
    if (m_context && m_exercise.tx != QuestionType::kOpen)
        m_context->EnableReceivers(false);
    {
        // An answer being saved holds this lock, so it is finished and counted before the run
        // closes; those that come after find m_running at 0 and are refused.
        Utils::ScopedLock lock(m_runLock);
        m_running = 0;
    }
    EndPolls();
    // CountPolledAnswer does not look at m_running, so a poll finishing its work can still add
    // answers until EndPolls returns. Recording any earlier would miss them.
    SaveRunStates();
    SaveRunToFile();
    ReleaseRunLessons();
    // Whatever was read during the run, the result popups read the run's answers as the stop left them.
    m_hasStoredAnswers = -1;
}

// The run's lessons stay in the store while it is on, whatever their day and whichever lesson the lesson
// window shows: the run takes each answer against the stored exercise, and the upload needs it with its
// options. Once the run is recorded, its answers keep them until they are sent.
void CAnswerStatePopup::HoldRunLessons()
{
    CDbManager* store = m_context ? m_context->GetStore() : nullptr;
    if (!store)
        return;
    // Holds left from an earlier run are given back first, so that each hold is matched by one
    // release.
    ReleaseRunLessons();
    std::vector<std::string> lessons;
    if (InGroupFrame()) {
        CourseResPtr res;
        std::shared_ptr<XTInfo> exercise;
        for (size_t i = 0; GroupEntry(i, res, exercise); ++i)
            lessons.push_back(AnswerLessonId(*res));
    } else if (m_resource) {
        lessons.push_back(AnswerLessonId(*m_resource));
    }
    for (const std::string& lesson : lessons)
        store->HoldLesson(lesson);
    // The store is remembered along with the lessons, so the release goes to the very store that
    // holds them.
    m_heldStore = store;
    m_heldLessons = std::move(lessons);
}

void CAnswerStatePopup::ReleaseRunLessons()
{
    for (const std::string& lesson : m_heldLessons)
        m_heldStore->ReleaseLesson(lesson);
    // With the list empty, a second call does nothing and does not touch the null store.
    m_heldLessons.clear();
    m_heldStore = nullptr;
}

void CAnswerStatePopup::SaveRunStates()
{
    {
        Utils::ScopedLock lock(m_runLock);
        // A run that took no answer leaves the state recorded by earlier runs as it was.
        if (m_runAnswers == 0)
            return;
    }
    if (!InGroupFrame()) {
        if (m_resource && !IsExerciseResourceType(m_resource->zyid))
            SaveRunState(m_resource, m_exercise);
        return;
    }
    CourseResPtr res;
    std::shared_ptr<XTInfo> exercise;
    // An entry without a resource or an exercise is passed over, and the ones after it are still
    // recorded.
    for (size_t i = 0; i < static_cast<size_t>(m_groupSize); ++i) {
        if (GroupEntry(i, res, exercise))
            SaveRunState(res, *exercise);
    }
}

// The lesson and the exercise that the run's answers name are in the file before the first answer is
// taken: the answers themselves go to the store's journal as they come, and a program killed during
// the run sends them after its restart with the options they name.
void CAnswerStatePopup::SaveRunContentToFile()
{
    CDbManager* store = m_context ? m_context->GetStore() : nullptr;
    if (store && store->IsInMemory())
        store->Save();
}

// Every answer the run took is in the file before the run is seen to have ended: a program killed right
// after the stop keeps them all (during the run, the store's saver keeps all but the last seconds').
void CAnswerStatePopup::SaveRunToFile()
{
    {
        Utils::ScopedLock lock(m_runLock);
        if (m_runAnswers == 0)
            return;
    }
    CDbManager* store = m_context ? m_context->GetStore() : nullptr;
    if (store && store->IsInMemory())
        store->Save();
}

void CAnswerStatePopup::SaveRunState(const CourseResPtr& res, const XTInfo& exercise)
{
    CDbManager* store = m_context ? m_context->GetStore() : nullptr;
    if (!store)
        return;
    XtAnswerState state;
    state.xtid = res->zyid;
    state.bjid = m_context->GetClassId();
    state.kcid = AnswerLessonId(*res);
    state.sksylx = res->ytlx;
    int counted = 0;
    int total = 0;
    // A written exercise has no correct answers to count, so `counted` is then the number of
    // marked ones. With 18 correct among 30 stored answers, the lesson window's row gets 18 and
    // 30.
    const bool written = exercise.tx == QuestionType::kOpen;
    const bool ok = written
        ? store->CountFlaggedAnswers(state.xtid, state.bjid, state.kcid, state.sksylx, counted, total)
        : store->CountCorrectAnswers(state.xtid, state.bjid, state.kcid, state.sksylx, counted, total);
    // A failed count or a class without stored answers records nothing, so no empty state is
    // written.
    if (!ok || total == 0)
        return;
    // The date is the start of the day, not the moment of the stop: runs ended at 9:00 and at
    // 14:20 of one day carry the same value.
    state.date = Utils::ToDayStartEpochString(Utils::Now());
    state.status = "1";
    store->SaveAnswerUploadState(state, true);
    m_context->SetResAnswerStats(res, counted, total);
    // Written answers are not uploaded from here; SubmitAnswer sends each one as it is taken while
    // the lesson is online.
    if (written || !m_context->IsOnline())
        return;
    // The list is shared because the upload goes on after this method has returned.
    auto answers = std::make_shared<AnswerList>();
    if (store->LoadAnswersForState(state, *answers) && !answers->empty())
        UploadAnswersAsync(answers, m_context->GetWebClient());
}

void CAnswerStatePopup::FillKeys(AnswerInfo& answer, const XTInfo& exercise, const CourseResInfo* res) const
{
    // Together with the uid, which the caller sets, these fields are what OnCardKey looks a stored
    // answer up by. Filling them in one place makes a later press find the answer an earlier one
    // stored.
    answer.xtid = exercise.id;
    answer.bjid = m_context->GetClassId();
    if (res) {
        answer.kcid = AnswerLessonId(*res);
        answer.sksylx = res->ytlx;
    }
    answer.start_time = m_startTime;
    answer.date = Utils::ToEpochSecondsString(Utils::Now());
}

bool CAnswerStatePopup::SaveRunAnswer(AnswerInfo& answer)
{
    CDbManager* store = m_context ? m_context->GetStore() : nullptr;
    if (!store)
        return false;
    // A student outside the class keeps the answer but gets no tile.
    std::shared_ptr<StudentInfo> student = m_context->FindStudent(answer.uid);
    {
        Utils::ScopedLock lock(m_runLock);
        // The check and the save happen under the one lock StopAnswering closes the run with, so
        // no answer gets in once the stop has passed that point.
        if (!m_running || !store->SaveTakenAnswer(answer))
            return false;
        // The count decides at the stop whether there is anything to record and write out. It
        // counts saves, not students: one who answers twice adds 2.
        ++m_runAnswers;
    }
    if (student)
        NotifyAnswerSaved(*student);
    return true;
}

bool CAnswerStatePopup::SubmitAnswer(const std::string& uid, const std::string& text, const std::string& kcid,
                                     const std::string& xtid)
{
    // A quick refusal without the lock; the check that counts is repeated below under it. An empty
    // id is refused explicitly, since it would match an exercise that has none.
    if (!m_running || !m_context || xtid.empty() || xtid != m_exercise.id)
        return false;
    CDbManager* store = m_context->GetStore();
    XTInfo exercise;
    if (!store || !store->LoadExercise(xtid, exercise))
        return false;
    std::shared_ptr<StudentInfo> student = m_context->FindStudent(uid);
    // Unlike SaveRunAnswer, this refuses a student outside the class, because the record takes its
    // class and name from the student.
    if (!student)
        return false;
    auto answer = std::make_shared<AnswerInfo>();
    answer->uid = uid;
    answer->xtid = xtid;
    answer->bjid = student->classid;
    answer->sxda = text;
    answer->xtlx = exercise.tx;
    answer->sksylx = m_resource ? m_resource->ytlx : std::string();
    answer->jieid = m_context->GetLessonJieid(m_resource.get());
    answer->kcid = kcid;
    // A written answer is stored as "0" here, as there is nothing to compare it with.
    answer->is_true = exercise.tx != QuestionType::kOpen && IsAnswerCorrect(exercise, text) ? "1" : "0";
    answer->date = Utils::ToEpochSecondsString(Utils::Now());
    answer->submitted = "1";
    answer->flag = "0";
    answer->realname = student->realname;
    {
        Utils::ScopedLock lock(m_runLock);
        // The start time is read under the same lock as the running check, so the answer gets the
        // time of the run that takes it.
        answer->start_time = m_startTime;
        if (!m_running || !store->SaveTakenAnswer(*answer))
            return false;
        ++m_runAnswers;
    }
    // Sent only after the answer is stored and the lock released, so a slow network cannot hold up
    // the other answers. The upload shares the record.
    if (exercise.tx == QuestionType::kOpen && m_context->IsOnline())
        UploadWendtImagesCopyAsync(m_context->GetWebClient(), answer);
    NotifyAnswerSaved(*student);
    return true;
}

void CAnswerStatePopup::NotifyAnswerSaved(const StudentInfo& student)
{
    const HWND host = m_hostWnd;
    // Posted and not sent, because this also runs on the polls' threads: EndPolls handles no
    // messages while it waits for them, and a sent message would leave both sides waiting. The
    // message carries its own copy of the student.
    if (host)
        Utils::PostOwned(host, UWM_ANSWERS_SAVED, reinterpret_cast<WPARAM>(this),
                         std::unique_ptr<StudentInfo>(new StudentInfo(student)));
}

void CAnswerStatePopup::CountPolledAnswer()
{
    Utils::ScopedLock lock(m_runLock);
    // The running mark is not tested, as the poll brings these answers in itself and they belong
    // to the run even when it is just being stopped.
    ++m_runAnswers;
}

void CAnswerStatePopup::OnCardList(const CardList& cards)
{
    for (const auto& card : cards) {
        if (!card)
            continue;
        // Counted before the student is looked up: an answer from outside the class still makes
        // the run worth recording, though it gets no tile.
        CountPolledAnswer();
        if (std::shared_ptr<StudentInfo> student = m_context->FindStudent(card->uid))
            NotifyAnswerSaved(*student);
    }
}

void CAnswerStatePopup::On4GAnswers(Query4GAnswerParam* block)
{
    if (!block || !block->results || block->results->empty() || !block->results->back())
        return;
    // Only the last result is handled, and it is copied so that the steps below do not depend on
    // the block's list.
    const AnswerInfo answer = *block->results->back();
    CountPolledAnswer();
    std::shared_ptr<StudentInfo> student = m_context->FindStudent(answer.uid);
    if (!student)
        return;
    NotifyAnswerSaved(*student);
    // The mark is stored here; the tile's pin follows on the UI thread.
    if (!answer.flag.empty())
        FlagStudentAnswer(*student, answer.flag);
}

void CAnswerStatePopup::RecordAnswer(const XTInfo& exercise, const CourseResInfo* res, const std::string& uid,
                                     const std::string& letters)
{
    if (!m_context)
        return;
    std::string kept;
    for (char c : letters) {
        if (!IsOptionLetter(c, exercise))
            continue;
        // A multiple-choice answer gathers its letters, any other keeps only the last one: "AC"
        // stays "AC" for the first and becomes "C" for the second.
        if (exercise.tx == QuestionType::kMultipleChoice)
            kept += c;
        else
            kept = std::string(1, c);
    }
    // Input without a single option letter is dropped here, so it cannot overwrite an answer
    // stored before.
    if (kept.empty())
        return;
    AnswerInfo answer;
    answer.uid = uid;
    FillKeys(answer, exercise, res);
    answer.jieid = m_context->GetLessonJieid(res);
    answer.xtlx = exercise.tx;
    answer.sxda = kept;
    answer.is_true = IsAnswerCorrect(exercise, kept) ? "1" : "0";
    answer.submitted = "1";
    answer.flag = "0";
    SaveRunAnswer(answer);
}

void CAnswerStatePopup::OnStudentAnswer(const std::string& uid, const std::string& text)
{
    // The running state is not tested here; SaveRunAnswer refuses the answer when no run is on.
    RecordAnswer(m_exercise, m_resource.get(), uid, FilterAnswerLetters(m_exercise, text));
}

void CAnswerStatePopup::OnDeviceAnswer(const std::string& uid, const std::vector<std::string>& keys)
{
    if (m_running)
        RecordAnswer(m_exercise, m_resource.get(), uid, MapDeviceKeys(m_exercise, keys));
}

void CAnswerStatePopup::OnCardJson(const std::string& uid, const std::string& keytype, const std::string& value)
{
    if (!m_running)
        return;
    // For a single exercise only key type "0", an answer, means something. A group also takes "1",
    // which moves the student between its exercises.
    if (!InGroupFrame()) {
        if (keytype == "0")
            OnStudentAnswer(uid, value);
        return;
    }
    if (keytype == "0")
        OnGroupAnswer(uid, value);
    else if (keytype == "1")
        OnGroupNavigate(uid, value);
}

void CAnswerStatePopup::OnGroupAnswer(const std::string& uid, const std::string& value)
{
    CourseResPtr res;
    std::shared_ptr<XTInfo> exercise;
    // A student seen for the first time gets position 0 from the map, so the answer goes to the
    // first exercise until they move on.
    if (GroupEntry(static_cast<size_t>(m_groupPositions[uid]), res, exercise))
        RecordAnswer(*exercise, res.get(), uid, FilterAnswerLetters(*exercise, value));
}

void CAnswerStatePopup::OnGroupNavigate(const std::string& uid, const std::string& value)
{
    // A group size of 0 would make the last position -1, so nothing is moved then.
    if (value.empty() || m_groupSize <= 0)
        return;
    const int last = m_groupSize - 1;
    int& position = m_groupPositions[uid];
    // Only the first character counts, in either case. In a group of 5 the positions run from 0 to
    // 4: H at 4 stays at 4, G at 0 stays at 0, and J goes straight to 4.
    switch (std::toupper(static_cast<unsigned char>(value[0]))) {
    case 'G':
        position = std::max(0, position - 1);
        break;
    case 'H':
        position = std::min(last, position + 1);
        break;
    case 'I':
        position = 0;
        break;
    case 'J':
        position = last;
        break;
    default:
        break;
    }
}

int CAnswerStatePopup::CountStoredGroupAnswers(const std::string& uid) const
{
    CDbManager* store = m_context ? m_context->GetStore() : nullptr;
    if (!store)
        return 0;
    const std::string classId = m_context->GetClassId();
    int answered = 0;
    CourseResPtr res;
    std::shared_ptr<XTInfo> exercise;
    for (size_t i = 0; i < static_cast<size_t>(m_groupSize); ++i) {
        // Asked of the store and not tallied on arrival, so an exercise answered twice by the
        // student still counts once.
        if (GroupEntry(i, res, exercise) &&
            store->HasStudentAnswer(uid, exercise->id, classId, AnswerLessonId(*res), res->ytlx))
            ++answered;
    }
    return answered;
}

void CAnswerStatePopup::OnCardKey(const std::string& uid, const std::string& pressed)
{
    if (!m_running || !m_context || !IsValidAnswerKey(m_exercise, pressed))
        return;
    const std::string key = NormalizeAnswerKey(m_exercise, pressed);
    CDbManager* store = m_context->GetStore();
    if (!store)
        return;
    AnswerInfo answer;
    answer.uid = uid;
    FillKeys(answer, m_exercise, m_resource.get());
    // A stored answer brings back the date of its first key press.
    if (store->LoadStudentAnswer(answer)) {
        // Each press is merged into the stored answer. For multiple choice, "A" followed by C
        // gives "AC" and a further B gives "ABC"; a letter already there changes nothing. Other
        // types replace the letter.
        if (m_exercise.tx == QuestionType::kMultipleChoice) {
            if (answer.sxda.find(key) != std::string::npos)
                return;
            answer.sxda += key;
            // Sorting makes the stored text independent of the order of the presses: C then A is
            // stored as "AC" too.
            std::sort(answer.sxda.begin(), answer.sxda.end());
        } else {
            if (answer.sxda == key)
                return;
            answer.sxda = key;
        }
    } else {
        // The first press of a student finds no stored record, so the fields a loaded one would
        // bring are filled in here.
        answer.jieid = m_context->GetLessonJieid(m_resource.get());
        answer.xtlx = m_exercise.tx;
        answer.sxda = key;
    }
    // Scored again after each press, since the letters have just changed.
    answer.is_true = IsAnswerCorrect(m_exercise, answer.sxda) ? "1" : "0";
    answer.submitted = "1";
    SaveRunAnswer(answer);
}

bool CAnswerStatePopup::FlagStudentAnswer(const StudentInfo& student, const std::string& flag)
{
    Bind();
    CDbManager* store = m_context ? m_context->GetStore() : nullptr;
    if (!store)
        return false;
    auto record = std::make_shared<AnswerInfo>();
    record->uid = student.uid;
    record->xtid = m_exercise.id;
    record->bjid = student.classid;
    if (m_resource) {
        record->kcid = m_resource->kcid;
        record->sksylx = m_resource->ytlx;
    }
    // The type is fixed to the written one, which UpdatePins requires before it shows a pin.
    record->xtlx = QuestionType::kOpen;
    record->flag = flag;
    // The store comes first: if it does not take the mark, nothing is sent to the service and no
    // tile is told.
    if (!store->SetAnswerFlag(*record))
        return false;
    if (m_context->IsOnline())
        UpdateWendtFlagAsync(m_context->GetWebClient(), record);
    // The window gets a copy of its own, because the upload started above may still be using the
    // shared record.
    if (const HWND host = m_hostWnd)
        Utils::PostOwned(host, UWM_WDT_ANSWER_RECORD, 0, std::unique_ptr<AnswerInfo>(new AnswerInfo(*record)));
    return true;
}

void CAnswerStatePopup::UpdatePins(const AnswerInfo& answer)
{
    for (CStudentShow* tile : GetTiles()) {
        if (!tile->m_student || tile->m_student->uid != answer.uid)
            continue;
        if (answer.xtlx == QuestionType::kOpen && answer.flag != "0")
            tile->AddPin();
        else
            tile->RemovePin();
        // The pin itself is set in any case; only the repaint is spared while the tile or the
        // popup is hidden.
        if (tile->m_visible && m_visible)
            tile->Invalidate();
    }
}

void CAnswerStatePopup::RefreshTileFaces()
{
    if (!m_context)
        return;
    // An image of width 0 counts as no face, so the tile is tried again the next time.
    const auto hasFace = [](const StudentInfo& student) {
        return student.face_image && student.face_image->GetWidth() > 0;
    };
    for (CStudentShow* tile : GetTiles()) {
        if (!tile->m_student || hasFace(*tile->m_student))
            continue;
        const std::shared_ptr<StudentInfo> now = m_context->FindStudent(tile->m_student->uid);
        if (!now || !hasFace(*now))
            continue;
        // The tile has its own copy of the student, made when it was added, so a face that arrives
        // later has to be carried over.
        tile->m_student->face_image = now->face_image;
        QueueRepaint(tile->GetRect());
    }
}

void CAnswerStatePopup::AddTile(const StudentInfo& student)
{
    RefreshTileFaces();
    const bool group = InGroupFrame();
    // One tile per student: a repeated answer finds the tile and returns without raising the
    // clock's count. In a group it also refreshes the number of exercises answered.
    for (CStudentShow* tile : GetTiles()) {
        if (!tile->m_student || tile->m_student->uid != student.uid)
            continue;
        if (group) {
            tile->m_counterValue = CountStoredGroupAnswers(student.uid);
            QueueRepaint(tile->GetRect());
        }
        return;
    }
    if (CCommitPanel* clock = Clock()) {
        // The count is held to the class size: at 30 of 30, one more tile leaves it at 30 and does
        // not mark the clock for a repaint.
        const int answered = std::min(clock->m_answered + 1, clock->m_total);
        m_countChanged = m_countChanged || answered != clock->m_answered;
        clock->m_answered = answered;
    }
    auto* tile = new CStudentShow(this, group ? m_groupSize : 1);
    if (group)
        tile->m_counterValue = CountStoredGroupAnswers(student.uid);
    tile->m_student = std::make_shared<StudentInfo>(student);
    tile->m_clickable = 0;
    const RECT body = BodyRect();
    size_t index = 0;
    {
        Utils::ScopedLock lock(m_tilesLock);
        m_tiles.push_back(tile);
        index = m_tiles.size() - 1;
    }
    // Measured for the first tile only, with the size of the whole class and not the tiles
    // present, so the tiles already placed need not move as more arrive. At least one student and
    // one column are assumed.
    if (m_tileSize.cx <= 0 || m_columns <= 0) {
        m_tileSize = ComputeTileSize(body, *tile, std::max(1, m_classSize));
        m_columns = std::max(1, static_cast<int>((body.right - body.left) / m_tileSize.cx));
    }
    const int n = static_cast<int>(index);
    // Tiles fill the rows from left to right. With 6 columns, index 8 lands in column 2 (8 % 6) of
    // row 1 (8 / 6), both counted from 0.
    tile->SetRect(body.left + m_tileSize.cx * (n % m_columns), body.top + m_tileSize.cy * (n / m_columns),
                  m_tileSize.cx, m_tileSize.cy);
    QueueRepaint(tile->GetRect());
}

void CAnswerStatePopup::QueueRepaint(const RECT& changed)
{
    const auto holds = [&changed](const RECT& area) {
        RECT both;
        // An area contains the changed one exactly when joining the two leaves it as it was. Such
        // a change is already covered and is not queued again.
        return ::UnionRect(&both, &area, &changed) && ::EqualRect(&both, &area);
    };
    if (std::none_of(m_changedTiles.begin(), m_changedTiles.end(), holds)) {
        // The next tile of a row extends the area of the one before it.
        RECT* last = m_changedTiles.empty() ? nullptr : &m_changedTiles.back();
        // Two neighbours of the same height, one from x 0 to 100 and the next from 100 to 200,
        // become a single area from 0 to 200.
        if (last && last->top == changed.top && last->bottom == changed.bottom && last->right == changed.left)
            last->right = changed.right;
        else
            m_changedTiles.push_back(changed);
    }
    // A timer already running is not restarted, so a steady flow of answers cannot keep pushing
    // the repaint back.
    if (m_repaintTimerId != 0)
        return;
    WidgetHost* host = GetWidgetHost();
    // Without a window there is nothing to set a timer on, so the changes are handled at once.
    if (!host || !::IsWindow(host->GetHwnd())) {
        RepaintChanges();
        return;
    }
    m_repaintTimerId = Utils::WidgetIdCounter::Next();
    // The window is remembered because the timer must be killed on the same one it was set on, in
    // OnTimer or in the destructor.
    m_repaintHost = host->GetHwnd();
    ::SetTimer(m_repaintHost, static_cast<UINT_PTR>(m_repaintTimerId), kRepaintFrameMs, nullptr);
}

void CAnswerStatePopup::RepaintChanges()
{
    std::vector<RECT> areas;
    // The queue is emptied before anything is painted, so a change that arrives from now on starts
    // a new list.
    areas.swap(m_changedTiles);
    const bool count = m_countChanged;
    m_countChanged = false;
    // A hidden popup drops its tiles' areas, but the clock belongs to the frame and may still be
    // on view, so its new count is painted regardless.
    if (!m_visible)
        areas.clear();
    CCommitPanel* clock = Clock();
    if (count && clock && clock->m_visible)
        areas.push_back(clock->GetRect());
    InvalidateAreas(areas);
}

bool CAnswerStatePopup::OnTimer(UINT_PTR id)
{
    if (m_repaintTimerId == 0 || id != static_cast<UINT_PTR>(m_repaintTimerId))
        return CPopupDlg::OnTimer(id);
    ::KillTimer(m_repaintHost, id);
    // A window timer repeats until killed, so it is ended after one tick. The id is cleared before
    // the repaint, so a change queued during it sets a new timer.
    m_repaintTimerId = 0;
    RepaintChanges();
    return true;
}
