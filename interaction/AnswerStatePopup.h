#pragma once

// The answering popup of an exercise frame: while a run is on it takes the students' answers from
// phones (SubmitAnswer, the classroom server's thread), from the service's phone and card polls (their
// threads), and from the card receivers and the answer-device middleware (the UI thread); it scores and
// stores each answer and shows one tile per student who answered. Stopping the run ends the polls
// (bounded), records the run's upload state "1" and, online, sends the run's choice answers.
//
// Threads: tiles, the clock and the banner change on the UI thread only; other threads post
// UWM_ANSWERS_SAVED with a copy of the student. The run lock covers an answer from the running check to
// its save, and the end of the run: an answer that was accepted is in the saved run.

#include "datastore/XtGrpParser.h"
#include "foundation/CriticalSection.h"
#include "interaction/PopupDlg.h"
#include "webclient/PollBlocks.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AnswerContext;
class CCommitPanel;
class CDbManager;
class CStudentShow;
class WebApiClient;

class CAnswerStatePopup : public CPopupDlg {
public:
    // A stop repaints its banner at this pace while the polls end, and waits for them at most this long
    // (a poll gives up its request at once, then sends its end command with a limit of its own).
    static constexpr DWORD kStopBlinkMs = 500;
    static constexpr DWORD kStopWaitLimitMs = 15000;
    // The tiles that came within one frame of the display are drawn together.
    static constexpr UINT kRepaintFrameMs = 16;
    static const wchar_t kStoppingText[];
    // After the client's last error, when the service refused to start the phones' answering.
    static const wchar_t kPhonePollRefusedText[];

    CAnswerStatePopup(CLWidgetContainer* parent, std::shared_ptr<AnswerContext> context);
    // A run still on is stopped first: no poll thread outlives the blocks it reads.
    ~CAnswerStatePopup() override;

    void LoadContent() override;
    bool OnHiding() override;

    // Any thread. False (nothing stored) when no run is on, the exercise is not the run's or not stored,
    // or the student is not in the class.
    bool SubmitAnswer(const std::string& uid, const std::string& text, const std::string& kcid,
                      const std::string& xtid);
    // Poll threads.
    void OnCardList(const CardList& cards);
    // Only the newest answer of the poll (the last of its results) is new.
    void On4GAnswers(Query4GAnswerParam* block);
    // Any thread: the student's tile is added on the UI thread.
    void NotifyAnswerSaved(const StudentInfo& student);

    // UI thread.
    void OnCardKey(const std::string& uid, const std::string& key);
    void OnDeviceAnswer(const std::string& uid, const std::vector<std::string>& keys);
    // Keytype "0": an answer (in a group, to the student's current exercise); keytype "1" in a group moves
    // the student's current exercise: G back, H on, I to the first, J to the last.
    void OnCardJson(const std::string& uid, const std::string& keytype, const std::string& value);
    void OnStudentAnswer(const std::string& uid, const std::string& text);
    void UpdatePins(const AnswerInfo& answer);
    void AddTile(const StudentInfo& student);
    bool OnTimer(UINT_PTR id) override;
    // Stores and sends the teacher's mark of a written answer; false when the answer is not stored.
    bool FlagStudentAnswer(const StudentInfo& student, const std::string& flag);
    void StartAnswering();
    void StopAnswering();

    // The class's stored answers of the exercise, loaded once per run; false for a group or without any.
    bool HasStoredAnswers();
    // What HasStoredAnswers loaded.
    AnswerList GetStoredAnswers() const { return m_storedAnswers; }
    // Any thread: the class's student, or null.
    std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) const;
    // Any thread: the students of the tiles, in tile order.
    std::vector<StudentInfo> GetTileStudents() const;
    bool IsRunning() const { return m_running != 0; }
    // UI thread: tiles added (or changed) since the last repaint wait for the end of their frame.
    bool IsRepaintPending() const { return m_repaintTimerId != 0; }
    std::vector<CStudentShow*> GetTiles() const;
    const XTInfo& GetExercise() const { return m_exercise; }
    // Any thread: the group window's exercises; null for a single exercise.
    XtGrpParserPtr GetGroupParser() const;
    XTInfoList GetGroupExercises() const;

private:
    void Bind();
    void ResetTiles();
    CCommitPanel* Clock() const;
    // A class answers in a burst. Each answer's tile takes its place at once, but only the tiles that
    // changed within a frame (kRepaintFrameMs) are drawn, with the clock's count, at the frame's end and
    // once the UI thread's queue is empty (a timer's message comes only then): one small repaint and one
    // update of the window per frame, instead of the popup's and the whole overlay's per answer keeping
    // the teacher's next command, and the last tiles, waiting behind them all. Tiles side by side in a row
    // are drawn as one area; a burst that wraps a row draws its tiles, not the whole rows.
    void QueueRepaint(const RECT& changed);
    // Tiles made before the class's faces were loaded take them once the class has them.
    void RefreshTileFaces();
    // Draws what QueueRepaint gathered.
    void RepaintChanges();
    bool InGroupFrame() const;
    void HoldRunLessons();
    void ReleaseRunLessons();
    // Stores a record built from the run's keys, when the run is on; then tells the UI thread.
    bool SaveRunAnswer(AnswerInfo& answer);
    // Poll threads: the poll stored the answer itself; the run that ends records it.
    void CountPolledAnswer();
    // Keeps the exercise's option letters (all of a multiple choice's in their order, else the last one)
    // and stores them as the student's answer to the exercise in the resource's lesson and usage.
    void RecordAnswer(const XTInfo& exercise, const CourseResInfo* res, const std::string& uid,
                      const std::string& letters);
    void OnGroupAnswer(const std::string& uid, const std::string& value);
    void OnGroupNavigate(const std::string& uid, const std::string& value);
    // The group's exercises the student has a stored answer to, under each exercise's own lesson.
    int CountStoredGroupAnswers(const std::string& uid) const;
    // The group's entry `index` with its exercise; false when the group has none there.
    bool GroupEntry(size_t index, CourseResPtr& res, std::shared_ptr<XTInfo>& exercise) const;
    void StartPolls();
    // Poll thread: tells the overlay that the phones' answers cannot come through the service.
    void OnPhonePollRefused(WebApiClient* client);
    void StartPhonePoll(WebApiClient* client, const std::string& classId);
    void StartCardPoll(WebApiClient* client, const std::string& classId);
    // Ends both polls: stop flags first, then bounded waits with the banner blinking.
    void EndPolls();
    // A run that saved answers records, per exercise (each of a group's), its counts and upload state.
    void SaveRunStates();
    void SaveRunContentToFile();
    void SaveRunToFile();
    void SaveRunState(const CourseResPtr& res, const XTInfo& exercise);
    void FillKeys(AnswerInfo& answer, const XTInfo& exercise, const CourseResInfo* res) const;

    std::shared_ptr<AnswerContext> m_context;
    XTInfo m_exercise;
    CourseResPtr m_resource;
    // Set once by Bind, under the run lock.
    XtGrpParserPtr m_group;
    // The frame shows the exercise group; decided once by Bind, since a frame that is going (its window
    // closed during a run) no longer says what it is when the run is stopped and saved.
    bool m_inGroup = false;
    // The group's exercises (1 for a single exercise), counted at each start.
    int m_groupSize = 1;
    // Each student's current exercise of the group; UI thread.
    std::map<std::string, int> m_groupPositions;
    bool m_bound = false;
    int m_classSize = 0;
    SIZE m_tileSize = {0, 0};
    int m_columns = 0;
    // The pending QueueRepaint's timer, on the host window; 0 when none is pending.
    int m_repaintTimerId = 0;
    HWND m_repaintHost = nullptr;
    // What the pending repaint draws: the changed tiles' areas and whether the count changed.
    std::vector<RECT> m_changedTiles;
    bool m_countChanged = false;
    std::atomic<int> m_running{0};
    // Answers saved in this run, the polls' included; under the run lock. The run is recorded when there
    // is one, whether or not its tiles were shown yet.
    int m_runAnswers = 0;
    std::string m_startTime;
    std::atomic<HWND> m_hostWnd{nullptr};
    mutable Utils::CriticalSection m_runLock;
    mutable Utils::CriticalSection m_tilesLock;
    std::vector<CStudentShow*> m_tiles;
    AnswerList m_storedAnswers;
    // HasStoredAnswers' result: -1 until loaded in this run.
    int m_hasStoredAnswers = -1;
    // The polls of the current run; UI thread. A poll that outlived its stop's bounded wait in the middle
    // of a poll may still call this popup: its block is kept among the outlived ones until that poll is
    // over, and the next run polls anew.
    std::shared_ptr<Query4GAnswerParam> m_phonePoll;
    std::shared_ptr<CardQueryParam> m_cardPoll;
    std::vector<std::shared_ptr<Query4GAnswerParam>> m_outlivedPhonePolls;
    std::vector<std::shared_ptr<CardQueryParam>> m_outlivedCardPolls;
    // The lessons the run holds in the store that held them, from its start to its stop; UI thread.
    CDbManager* m_heldStore = nullptr;
    std::vector<std::string> m_heldLessons;
};
