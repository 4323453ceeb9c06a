#pragma once

// The overlay of one opened resource: a full-screen per-pixel-alpha window over the resource window that
// holds the widget tree of the classroom overlay. Its frame (the root widget) comes by kind from the
// overlay frame factory. It turns the window's mouse, command and timer messages into widget events,
// draws the frame into its layered surface, and offers the entry points through which the classroom
// server and the card handlers reach the frame. Its widgets and popups see it as their WidgetHost, its
// frame as its FrameHost, and it sees the resource window under it as an OverlaidWindow.
//
// Threads: the window, its tree and its timers belong to the UI thread. Entry points marked "any thread"
// hand their work to the UI thread: they post it, or run it there and wait for the answer at most
// kEntryPointWaitMs (0 when the UI thread does not take it in time).

#include "datastore/CourseResInfo.h"
#include "foundation/CriticalSection.h"
#include "foundation/LayeredWnd.h"
#include "datastore/DbRecords.h"
#include "interaction/FrameHost.h"

#include <functional>
#include <memory>
#include <string>

class CAnswerChartPopup;
class LayeredResList;
class CAnswerStatePopup;
class CLayeredFrame;
class CLayeredWidget;
class OverlaidWindow;
class OverlayHost;
class CWdtXsdaDlg;
class CRacingDlg;
class CTimerSettingPopup;
enum class CoursePopupKind;

class CInteractWnd : public Utils::CLayeredWnd, public FrameHost {
public:
    enum Kind { kDocument = 0, kExercise = 1, kExerciseGroup = 2 };
    // How long an entry point called from another thread waits for the UI thread.
    static constexpr DWORD kEntryPointWaitMs = 5000;
    // Waiting for the class's students to finish loading.
    static constexpr DWORD kStudentsWaitMs = 30000;

    using FrameFactory = std::function<std::unique_ptr<CLayeredFrame>(CInteractWnd* host, int kind)>;
    // Makes the frames of new overlays; without one an overlay gets the base frame.
    static void SetOverlayFrameFactory(FrameFactory factory);

    CInteractWnd(OverlaidWindow* owner, int kind, CourseResPtr resource);
    ~CInteractWnd() override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    void OnInitialUpdate() override;
    void PreCreate(CREATESTRUCT& cs) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Draw(Win32xx::CDC* dc) override;
    BOOL OnLButtonDown(UINT flags, int x, int y) override;
    BOOL OnLButtonUp(UINT flags, POINT point) override;
    BOOL OnRButtonUp(UINT flags, POINT point) override;
    BOOL OnLButtonDblClk(UINT flags, int x, int y) override;
    BOOL OnMouseMove(UINT flags, int x, int y) override;
    BOOL OnMouseHover(UINT flags, int x, int y) override;
    BOOL OnMouseLeave() override;
    BOOL OnMouseWheel(UINT flags, int x, int y) override;
    BOOL OnTimer(UINT_PTR id) override;

    // The widgets' and the frame's window (WidgetHost, FrameHost), answered by the layered window.
    HWND GetHwnd() const override { return CLayeredWnd::GetHwnd(); }
    RECT GetClientRect() const override { return CLayeredWnd::GetClientRect(); }
    bool WaitsForShow() const override { return CLayeredWnd::WaitsForShow(); }
    BOOL RedrawRects(const std::vector<RECT>& areas, HDC source) override
    {
        return CLayeredWnd::RedrawRects(areas, source);
    }
    CourseResPtr GetResource() const override { return m_resource; }
    // The page model of the exercise window under the overlay; null over any other window.
    XtParserPtr GetExerciseParser() const override;

    virtual void OnHostHidden();
    virtual void OnHostRestored();
    virtual void OnAnswerTimeUp(WPARAM wParam, LPARAM lParam);
    virtual void OnAnswerDone(WPARAM wParam, LPARAM lParam);
    virtual void OnAnswerTimeWarning(WPARAM wParam, LPARAM lParam);
    virtual void OnItemProgress(WPARAM wParam, ResProgressInfo* progress);
    // UWM_OPEN_RESOURCE from a row of the resource list: the list hides, the controller hides the
    // current resource window and the lesson window gets the resource to open.
    virtual void OnOpenResource(WPARAM wParam, std::unique_ptr<CourseResPtr> res);
    // UI thread; under the answering lock.
    bool StartAnswering() override;
    bool StopAnswering() override;
    // UI thread, before the window hides: the answering run, race and random pick this overlay shows end,
    // each saved as its stop saves it. Hidden, nobody sees them count, and another window's run would
    // share the class's phones and receivers with them.
    void EndRunsBeforeHiding();

    // Any thread: posts WM_COMMAND (id, button) when the frame has that button and it is enabled.
    bool ClickButton(int id);
    // Any thread: the frame has that button and it is enabled.
    bool IsButtonEnabled(int id);
    // Any thread: posts the projection popup's image index (the text's leading digits, 0 without).
    bool ShowProjectedImage(const std::string& order);
    // Any thread: posts the projection popup's operation (ParseImageOp of the word).
    bool ApplyImageOp(const std::string& word);
    // Any thread: the teacher's mark of a student's written answer, stored and sent by the answering
    // popup; false when there is none, the student is unknown or the answer is not stored.
    bool FlagStudentAnswer(const std::string& uid, const std::string& flag);
    // Any thread: the answer-state popup shown or hidden while a run is on.
    bool ToggleAnswerStatePopup();
    // Any thread: stops the run that is on, else starts one; false when the frame refused (an exercise
    // already answered, a preview) or the UI thread did not take it in time.
    bool ToggleAnswering();
    // UI thread: one key press of a student's card, an answer while a run is on, else a buzz-in of the
    // lesson's race.
    void OnCardKey(const std::string& uid, const std::string& key);
    // Any thread: the start (stop) button of the lesson's race or random pick shown by this overlay is
    // clicked when visible; false when the popup is not this frame's or the button is not shown.
    bool ToggleRace();
    bool ToggleRandomPick();
    // UI thread: the lesson's race popup while this frame holds it, else null.
    CRacingDlg* GetRacingDlg() const;
    // Any thread: the lesson's race runs in this overlay (its stop button shown).
    bool IsRaceRunning() const;
    // Any thread: the student wins the race this overlay runs; false when none runs or another was first.
    bool SetRaceWinner(const std::shared_ptr<StudentInfo>& student);
    // Any thread: the next run's answering time in minutes (kept within 0..99), set on the exercise
    // frame's answer-time popup before the call returns; false without one, or when the UI thread did
    // not take it within kEntryPointWaitMs.
    bool SetAnswerTime(int minutes);
    // The answer-time popup of an exercise frame, else null.
    CTimerSettingPopup* GetAnswerTimePopup() const;
    // The class's stored answers of an exercise frame's exercise, loaded once per run; empty otherwise.
    AnswerList GetStoredAnswers();
    // The answering popup of an exercise frame, else null.
    CAnswerStatePopup* GetAnswerStatePopup() const;
    // The open question's students' answers of an exercise frame, else null.
    CWdtXsdaDlg* GetStudentAnswersPopup() const;
    // Any thread: a shown students' answers popup is hidden; a hidden one opens on its tab with its grid
    // shown or not (`shown`). False without the popup, or when the tab cannot be pressed.
    bool ShowStudentAnswers(int shown);
    // Any thread: opens the students' answers popup when it is hidden, then shows the student's answer
    // when the popup has the student's tile.
    bool ShowStudentAnswer(const std::string& uid);
    // The chart popup of an exercise frame, else null.
    CAnswerChartPopup* GetAnswerChartPopup() const;
    // Any thread: a hidden chart popup opens through its tab, a shown one is hidden; false without one.
    bool ToggleAnswerChart();
    // Any thread: hides the lesson's resource list when it is shown.
    bool CloseResList();
    // UI thread: the list of the lesson's resource-list popup, whichever frame shows it; null without one.
    LayeredResList* GetResList() const;
    // The controller's students of the current class, once their loading has ended.
    StudentList GetClassStudents();
    std::string GetCurrentClassId() const override;
    bool HasPhotosToProject() const override;
    // The controller, through the list that holds the resource window; null for an overlay of its own.
    OverlayHost* GetOverlayHost() const override;

    // "in" 0, "out" 1, "fitwidth" 2, "fitpage" 3, "scale" 4, "90" 5, "-90" 6, "180" 7; else -1.
    static int ParseImageOp(const std::string& word);

    void FocusWindowAtCentre() const override;
    CLayeredFrame* GetFrame() const { return m_frame.get(); }
    OverlaidWindow* GetOwner() const override { return m_owner; }
    int GetKind() const { return m_kind; }
    bool IsAnswering() const { return m_answering != 0; }

protected:
    // Where the resource list's choice goes; null without a controller or lesson window.
    virtual HWND GetControllerHwnd() const;
    virtual HWND GetLessonWindowHwnd() const;

private:
    // A message posted to the overlay (by downloads, the frame and its popups, the answer polls, the race,
    // the projection and the entry points above) and handled on the UI thread; the window answers 0.
    using OwnMessageHandler = void (CInteractWnd::*)(WPARAM wParam, LPARAM lParam);
    // The overlay's message table: the handler of `message`, null when it is not one of the overlay's.
    static OwnMessageHandler FindOwnMessageHandler(UINT message);
    void OnResourceProgress(WPARAM wParam, LPARAM lParam);
    void OnResourceChosen(WPARAM wParam, LPARAM lParam);
    void OnProjectRequested(WPARAM wParam, LPARAM lParam);
    // 1 opens the projection, -1 closes it, 0 toggles it.
    void OnPhotoProjection(WPARAM wParam, LPARAM lParam);
    void OnInvalidateWidget(WPARAM wParam, LPARAM lParam);
    void OnToggleToolbars(WPARAM wParam, LPARAM lParam);
    void OnAnswersSaved(WPARAM wParam, LPARAM lParam);
    void OnAnswerRecord(WPARAM wParam, LPARAM lParam);
    void OnAnswerPollFailed(WPARAM wParam, LPARAM lParam);
    void OnHidePopup(WPARAM wParam, LPARAM lParam);
    void OnStudentTileClicked(WPARAM wParam, LPARAM lParam);
    // A remote request for one student's answer in the students' answers popup.
    void OnShowStudentAnswer(WPARAM wParam, LPARAM lParam);
    void OnRaceWinner(WPARAM wParam, LPARAM lParam);
    void OnSetAnswerTime(WPARAM wParam, LPARAM lParam);
    void OnShowProjectedImage(WPARAM wParam, LPARAM lParam);
    void OnApplyImageOp(WPARAM wParam, LPARAM lParam);

    // The photo projection, opened, closed or toggled by UWM_PHOTO_PROJECTION.
    bool OpenProjection();
    bool CloseProjection();
    bool ToggleProjection();
    // The projection popup when it is a child of this overlay's frame.
    CLayeredWidget* ProjectionChild(int* id) const;
    void ShowBanner(const wchar_t* text, int colour, int countdown);
    // The lesson's race or random-pick popup while this frame holds it.
    std::shared_ptr<CRacingDlg> LessonRacePopup(CoursePopupKind kind) const;
    // UI thread: the run that is on stopped, else one started.
    bool SwitchAnswering();
    // Runs `fn` on the UI thread (at once when called there) and answers its result, or false when the
    // UI thread did not take it within kEntryPointWaitMs.
    bool OnWindowThread(const std::function<bool()>& fn) const;

    OverlaidWindow* m_owner;
    std::unique_ptr<CLayeredFrame> m_frame;
    int m_kind;
    Utils::CriticalSection m_lock;
    int m_answering = 0;
    CourseResPtr m_resource;
};
