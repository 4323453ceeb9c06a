#pragma once

// The quick-answer race of a lesson (tool-bar button 2030): after the teacher presses start, the first
// student who buzzes in wins, by phone through the classroom server ("qiangda"), by a phone buzz-in or a
// card the web service kept (its polls), or by the "0" key of a radio card on a local receiver. The
// winner is shown large and recorded once (type "1"); the record is sent when online.
//
// Threads: buttons, display, timers, polls and receivers change on the UI thread only. A winner reported
// on a poll thread or the server thread is decided under the popup's lock (the first wins), and the UI
// thread is told with UWM_RACE_WINNER, posted to the overlay that shows the popup. Remote start and stop
// come as the buttons' posted commands (ClickStart, ClickStop).

#include "foundation/CriticalSection.h"
#include "interaction/HostPropTimer.h"
#include "interaction/PopupDlg.h"
#include "webclient/PollBlocks.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CImgButton;
class CRandomWidget;
class RaceContext;
class WebApiClient;
struct RaceWinner;

// Posted to the overlay: a race was won. wParam the race popup (compared, never followed until found
// among the lesson's popups), lParam an owned RaceWinner.
constexpr UINT UWM_RACE_WINNER = 0x83A0;

class CRacingDlg : public CPopupDlg {
public:
    static const int kStartId = 2033;
    static const int kStopId = 2034;
    static const UINT kBlinkMs = 500;
    static const int kPollIntervalMs = 500;
    // A stop waits this long for the polls it ended.
    static const DWORD kPollWaitMs = 500;
    // The banner text when the service's race cannot be started.
    static const wchar_t kPollFailedText[];
    // The record types of a race and of a random pick.
    static const char kRaceType[];
    static const char kRandomType[];

    CRacingDlg(CLWidgetContainer* parent, std::shared_ptr<RaceContext> context);
    // A running race is stopped, and every poll that may still call the popup is waited for.
    ~CRacingDlg() override;

    bool OnShowing() override;
    bool OnHiding() override;
    void OnSize(int x, int y, int w, int h) override;
    bool OnCommand(int id, LPARAM param) override;

    // Any thread: posts the start (stop) button's command to the overlay that shows the popup when that
    // button is visible; false otherwise.
    virtual bool ClickStart();
    virtual bool ClickStop();
    // UI thread.
    virtual void Start();
    virtual void Stop();
    // Poll threads: the service's buzz-in winner, the cards of one poll (the first wins).
    virtual void On4GWinner(const std::string& uid);
    virtual void OnCardList(const CardList& cards);
    // UI thread: a key of a student's card; the "0" key buzzes in.
    virtual void OnReceiverKey(const std::string& uid, const std::string& key);

    // Any thread: while the race runs, the student wins it and the race ends (the UI thread shows and
    // records it); false when no race runs or another student was first.
    bool SetWinner(const std::shared_ptr<StudentInfo>& student);
    // UI thread: UWM_RACE_WINNER's work.
    void OnWinnerPosted(const RaceWinner& winner);

    bool IsRunning() const { return m_running != 0; }
    CRandomWidget* GetDisplay() const { return m_display; }
    CImgButton* GetStartButton() const { return m_startButton; }
    CImgButton* GetStopButton() const { return m_stopButton; }

protected:
    // The record of this race or pick, written once, naming the resource it started on and that
    // resource's own lesson.
    void SaveRaceRandom(const char* type, const std::string& uid);
    // A start: the resource in front is the one the record names.
    void TakeRunResource();
    // Puts the buttons and the running flag in the idle or running state and repaints.
    void ShowRunning(bool running);
    HWND HostWnd() const { return m_hostWnd; }
    RaceContext* Context() const { return m_context.get(); }

    CRandomWidget* m_display = nullptr;
    std::atomic<int> m_running{0};
    bool m_saved = false;
    Utils::CriticalSection m_lock;
    // The resource in front when the race or pick started; UI thread.
    CourseResPtr m_runResource;

private:
    void DeclareWinner(const std::string& uid);
    void StartPolls();
    // Stop flags first, then one bounded wait for the current polls.
    void EndPolls();
    // Earlier blocks whose polls call the popup no more are let go.
    void ForgetEndedPolls();
    void Blink();
    void EndBlink();
    bool PostCommand(const CImgButton* button, int id) const;
    // Tells the overlay that the phones' buzz-ins cannot come through the service.
    void OnPollStartFailed(WebApiClient* client);

    std::shared_ptr<RaceContext> m_context;
    LOGFONTW m_font;
    CImgButton* m_startButton = nullptr;
    CImgButton* m_stopButton = nullptr;
    bool m_winnerArrived = false;
    // Counts the starts; under the lock.
    unsigned m_raceNumber = 0;
    HostPropTimer m_blinkTimer;
    std::atomic<HWND> m_hostWnd{nullptr};
    // The current race's poll blocks, which the polls share; the earlier ones stay until their polls call
    // the popup no more. Under the lock: a report counts only from the current blocks.
    std::shared_ptr<Query4GRaceParam> m_racePoll;
    std::shared_ptr<CardQueryParam> m_cardPoll;
    std::vector<std::shared_ptr<Query4GRaceParam>> m_oldRacePolls;
    std::vector<std::shared_ptr<CardQueryParam>> m_oldCardPolls;
};
