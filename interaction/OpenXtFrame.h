#pragma once

// The frame over one exercise: the exercise's side tabs, the start and stop buttons with the answering
// clock, and the popups of an answering run. A run may start when the program is not in preview-only
// mode, no answers of the class are stored for the exercise in its lesson and usage, and the exercise is
// one of the lesson's own resources. Running: the clock and the stop button show, the start button
// hides, every bar button is disabled and the answer-state popup is the current popup (shown only when
// the teacher last chose to see it, a choice kept across runs).
//
// Threads: the UI thread, except SubmitStudentAnswer (the classroom server's thread). Start and stop
// come only through CInteractWnd, which holds its lock around them.

#include "interaction/OpenDocFrame.h"

#include <string>

class AnswerContext;
class CAnswerStatePopup;
class CCommitPanel;
class CDbManager;
class CWdtXsdaDlg;
class CTimerSettingPopup;

class COpenXtFrame : public COpenDocFrame {
public:
    // `openQuestion`: the exercise is a written one; `homeworkReq`: the window shows a homework requirement.
    COpenXtFrame(FrameHost* host, bool openQuestion, bool homeworkReq);
    ~COpenXtFrame() override;

    void BuildExtraButtons() override;
    void CreatePopups() override;
    void OnAnswersSaved(WPARAM sender, const StudentInfo& student) override;
    void OnAnswerRecord(const std::shared_ptr<AnswerInfo>& record) override;
    void OnTileClick(WPARAM wParam, CStudentShow* tile) override;
    bool HasStoredAnswers() const override;
    void RefreshButtons() override;
    void UpdateStartButton() override;
    bool CanStartAnswering() const override;
    bool IsGroupAnswered() const override;
    bool OnToolbarCommand(int id) override;
    void BuildSideTabs() override;
    bool StartAnswering() override;
    bool StopAnswering() override;
    // A popup shown over a run (the projection of the phones' photos) leaves the run as it was when it
    // goes: the bar buttons and the hide-all toggle stay disabled, and the answer-state popup is current
    // again, until the run ends.
    bool ShowPopup(int id, int anchor, bool modal, bool visible) override;
    bool HidePopup(int id) override;

    bool IsOpenQuestion() const { return m_openQuestion; }
    bool IsHomeworkReq() const { return m_homeworkReq; }
    // The classroom server's thread: a phone's answer, for the answer-state popup.
    bool SubmitStudentAnswer(const std::string& uid, const std::string& answer, const std::string& kcid,
                             const std::string& xtid);
    CAnswerStatePopup* GetAnswerStatePopup() const override;
    CCommitPanel* GetClock() const override { return m_clock; }
    // The open question's students' answers, else null.
    CWdtXsdaDlg* GetStudentAnswersPopup() const { return m_studentAnswersPopup; }
    CTimerSettingPopup* GetAnswerTimePopup() const;
    // While a run is on, shows or hides the answer-state popup and remembers the choice; false otherwise.
    bool ToggleAnswerStatePopup();

    int m_statisticPopupId = 0;
    int m_resultPopupId = 0;
    int m_chartPopupId = 0;
    int m_answerStatePopupId = 0;
    int m_answerTimePopupId = 0;
    int m_explanationPopupId = 0;
    int m_correctAnswerPopupId = 0;
    int m_studentAnswersPopupId = 0;
    int m_startId = 0;
    int m_stopId = 0;
    int m_clockId = 0;
    CCommitPanel* m_clock = nullptr;
    int m_answerStatePopupShown = 0;

protected:
    // What the frame asks of the program: the controller's preview-only mode and current class, and the
    // process's store.
    virtual bool IsPreviewOnly() const;
    virtual std::string GetClassId() const;
    virtual CDbManager* GetStore() const;
    virtual std::shared_ptr<AnswerContext> MakeAnswerContext() const;
    // Shows the statistics tabs (or, for an open question, the explanation tabs), enabled exactly when
    // answers are stored, and the answer-time button exactly when a run may start.
    void SetExerciseTabsState(bool canStart, bool stored);
    // The explanation, students' answers and correct answer popups, sized to the popup area.
    void CreateOpenQuestionPopups();

private:
    // Set once by CreatePopups: the server thread reads it.
    CAnswerStatePopup* m_answerStatePopup = nullptr;
    CWdtXsdaDlg* m_studentAnswersPopup = nullptr;
    CTimerSettingPopup* m_answerTimePopup = nullptr;
    // A popup is being shown: one it hides makes way for it, not for the run's popup.
    bool m_showingPopup = false;
    bool m_openQuestion;
    bool m_homeworkReq;
};
