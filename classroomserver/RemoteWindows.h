#pragma once

// The windows as the classroom server's routes drive them: a request's query and post parts, the open
// resource window and its overlay. The interaction implements the windows, the controller finds them,
// the routes call them on the server's thread.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <windows.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CXtGrpParser;
class CXtParser;
class LayeredResList;

// The decoded query of a classroom-server request (name -> value).
using QueryMap = std::map<std::string, std::string>;

// One part of a multipart post that the classroom server received: a text field, or a file whose name
// is the sender's. The data stays the server's and is valid during the call only.
struct PostedPart {
    std::string name;
    const char* data = nullptr;
    size_t length = 0;
    bool isText = true;
};
using PostedParts = std::vector<PostedPart>;

// The overlay of a resource window.
class ResourceOverlay {
public:
    virtual ~ResourceOverlay() = default;
    virtual bool IsAnswering() = 0;
    virtual void OnCardKey(const std::string& uid, const std::string& key) = 0;
    virtual void OnDeviceAnswer(const std::string& uid, const std::vector<std::string>& letters) = 0;
    virtual void ShowStudentAnswers(int show) = 0;
    virtual void ToggleAnswerChart() = 0;
    // What the classroom server's thread asks of the overlay. An overlay without them takes nothing.
    // The overlay's own window, which is posted what it does on the UI thread (answering switched,
    // photos projected); null when it has none.
    virtual HWND GetOverlayHwnd() { return nullptr; }
    // A phone's answer to the running exercise (its letters, or the ';'-joined picture paths of a
    // written answer), scored and kept by the answering popup; false when no run takes it.
    virtual bool SubmitStudentAnswer(const std::string& /*uid*/, const std::string& /*answer*/,
                                     const std::string& /*kcid*/, const std::string& /*xtid*/)
    {
        return false;
    }
    // The classroom server's thread. The lesson's quick-answer race shown by this overlay: whether it
    // runs, and a student's buzz-in, true when it won the race. An overlay without one runs no race.
    virtual bool IsRaceRunning() { return false; }
    virtual bool SetRaceWinner(const std::shared_ptr<StudentInfo>&) { return false; }
    // The classroom server's thread: the next run's answering time in minutes; false without one.
    virtual bool SetAnswerTime(int) { return false; }
    // UI thread: the overlay's resource list; null while it has none.
    virtual LayeredResList* GetResList() { return nullptr; }

    // The classroom server's thread: the remote's controls of the overlay's activities and popups.
    // Each answers true when it clicked a tool bar button or a popup's start or stop, or asked for a
    // shown popup to hide; the UI thread carries that out later. False when there was nothing to act
    // on (no such popup, a disabled button) or the UI thread did not answer in time.
    enum class RemoteControl {
        kRaceStartStop, // the lesson's race started when its start button shows, else stopped
        kRandomStartStop,
        kRaceButton, // tool bar buttons
        kRandomButton,
        kRaceClose, // the lesson's race or pick popup hidden when this frame shows it
        kRandomClose,
        kStatistic, // popups toggled: a shown one hidden, a hidden one opened by its button
        kAnswerResult,
        kAnswerChart,
        kWdtDajx,
        kWdtZqda,
        kStudentAnswers,
        kAnswerState, // only while a run is on
        kAnswering, // the run that is on stopped, else one started; false when the frame refuses
    };
    virtual bool RunRemoteControl(RemoteControl) { return false; }
    // The classroom server's thread: a student's open answer shown on the students'-answers popup, or
    // the teacher's mark ("0" or "1") of it stored; false when there is nothing to show or mark.
    virtual bool ShowStudentAnswer(const std::string& /*uid*/) { return false; }
    virtual bool FlagStudentAnswer(const std::string& /*uid*/, const std::string& /*flag*/) { return false; }
    // The classroom server's thread: the answering state the remote shows for the exercise in front,
    // the overlay's own part of it: 2 when no run is shown (for the exercise group: its result page is
    // shown), 1 while answers are collected or a run is shown that may not start, 0 when one may start.
    // `group` says the overlay shows the exercise group.
    virtual int GetAnsweringState(bool /*group*/) { return 0; }
    // Any thread: the overlay's previous (next) button is there and enabled, read on the UI thread; an
    // overlay without the buttons has none.
    virtual bool IsStepEnabled(bool /*previous*/) { return false; }
    // Any thread: the answering clock of an exercise frame as "m:s"; empty without one.
    virtual std::string GetAnswerClockText() { return std::string(); }
    // Any thread: copies of what the exercise group's answering popup shows (its tiles' students in
    // tile order, the group's page model and exercises); false without that popup.
    virtual bool GetGroupAnswerState(std::vector<StudentInfo>& /*tiles*/, std::shared_ptr<CXtGrpParser>& /*group*/,
                                     XTInfoList& /*exercises*/)
    {
        return false;
    }
    // The classroom server's thread: the photo projection and the lesson's resource-list popup of this
    // overlay's frame. Each only reads the widget tree and posts to the overlay; false when there is
    // nothing to act on (no projection popup, no such popup, the button disabled).
    virtual bool ShowProjectedImage(const std::string& /*order*/) { return false; }
    virtual bool ApplyImageOp(const std::string& /*word*/) { return false; }
    virtual bool CloseResList() { return false; }
    virtual bool ToggleResListPopup() { return false; }
    virtual bool ClickResListButton() { return false; }
};

// One open resource window.
class ResourceWindow {
public:
    virtual ~ResourceWindow() = default;
    virtual HWND GetHwnd() = 0;
    virtual CourseResPtr GetResource() = 0;
    // Null when the window has no overlay.
    virtual ResourceOverlay* GetOverlay() = 0;
    virtual bool IsExerciseWindow() = 0;
    virtual void Hide() = 0;
    // 14 pages backwards, 15 forwards.
    virtual bool KeyCommand(int code) = 0;
    virtual void ActivateCentreWindow() = 0;
    // Any thread: the page model of an exercise window, or of the exercise-group window, shared with the
    // window; null for every other window.
    virtual std::shared_ptr<CXtParser> GetXtParser() { return nullptr; }
    virtual std::shared_ptr<CXtGrpParser> GetXtGrpParser() { return nullptr; }
};
