// The teacher's remote starts and stops the overlay's activities and shows or hides its popups. The
// overlay in front is asked, never changed here: it posts the clicks and the requests to hide that its
// UI thread carries out, or runs its answer-state and students'-answers entry points there, each bounded.
// The current window is held for the whole request, so its overlay outlives a close meanwhile.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouterReplies.h"
#include "classroomserver/ServerHost.h"

#include <windows.h>

#include <memory>
#include <string>

namespace {

using RemoteControl = ResourceOverlay::RemoteControl;

const wchar_t kNoInteraction[] = L"非交互环境模式！";

// The window in front, held by the request, its resource as published and its overlay (null when it has
// none).
struct CurrentOverlay {
    explicit CurrentOverlay(RequestRouter& router) : window(router.Owner().FindCurrentWindow(res))
    {
        overlay = window ? window->GetOverlay() : nullptr;
    }
    CourseResPtr res;
    std::shared_ptr<ResourceWindow> window;
    ResourceOverlay* overlay = nullptr;
};

void WriteResult(std::string& reply, bool done)
{
    WriteStatusJson(reply, done ? "1" : "0");
}

// The activities the teacher sees: only on an overlay that is shown, not one hidden behind the lesson
// window.
void ControlShownOverlay(RequestRouter& router, RemoteControl control, std::string& reply)
{
    const CurrentOverlay current(router);
    if (!current.overlay || !IsWindowVisible(current.overlay->GetOverlayHwnd())) {
        WriteMessageFirstJson(reply, kNoInteraction, "0");
        return;
    }
    WriteResult(reply, current.overlay->RunRemoteControl(control));
}

// The controls of one of the lesson's activities (the race, the random pick).
struct ActivityControls {
    RemoteControl startStop;
    RemoteControl button;
    RemoteControl close;
};
const ActivityControls kRaceControls = {RemoteControl::kRaceStartStop, RemoteControl::kRaceButton,
                                        RemoteControl::kRaceClose};
const ActivityControls kRandomControls = {RemoteControl::kRandomStartStop, RemoteControl::kRandomButton,
                                          RemoteControl::kRandomClose};

// "start" presses the popup's start or stop, "open" the tool bar button; any other word closes the
// popup, which changes nothing when this frame does not show it.
void ControlActivity(RequestRouter& router, QueryMap& query, const ActivityControls& controls, std::string& reply)
{
    const std::string& action = query["action"];
    if (action == "start")
        ControlShownOverlay(router, controls.startStop, reply);
    else
        ControlShownOverlay(router, action == "open" ? controls.button : controls.close, reply);
}

void SwitchShownOverlay(RequestRouter& router, QueryMap& query, RemoteControl control, std::string& reply)
{
    if (query["action"] != "switch") {
        WriteStatusJson(reply, "0");
        return;
    }
    ControlShownOverlay(router, control, reply);
}

// The open question's popups, on an overlay whether shown or not.
void SwitchOverlay(RequestRouter& router, QueryMap& query, RemoteControl control, std::string& reply)
{
    const CurrentOverlay current(router);
    WriteResult(reply, query["action"] == "switch" && current.overlay && current.overlay->RunRemoteControl(control));
}

// The answers are those of the class's students; another uid is never looked for in the overlay.
bool IsClassStudent(RequestRouter& router, const std::string& uid)
{
    return !uid.empty() && RequestRouter::AwaitClassStudents(router, uid)->FindStudent(uid) != nullptr;
}

} // namespace

void RequestRouter::OnActRaceCtrl(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ControlActivity(router, query, kRaceControls, reply);
}

void RequestRouter::OnActRandomCtrl(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ControlActivity(router, query, kRandomControls, reply);
}

void RequestRouter::OnActShowStat(RequestRouter& router, QueryMap& query, std::string& reply)
{
    SwitchShownOverlay(router, query, RemoteControl::kStatistic, reply);
}

void RequestRouter::OnActShowChart(RequestRouter& router, QueryMap& query, std::string& reply)
{
    SwitchShownOverlay(router, query, RemoteControl::kAnswerChart, reply);
}

void RequestRouter::OnActShowDetail(RequestRouter& router, QueryMap& query, std::string& reply)
{
    SwitchShownOverlay(router, query, RemoteControl::kAnswerResult, reply);
}

void RequestRouter::OnActWdtXsda(RequestRouter& router, QueryMap& query, std::string& reply)
{
    SwitchOverlay(router, query, RemoteControl::kStudentAnswers, reply);
}

void RequestRouter::OnActWdtZqda(RequestRouter& router, QueryMap& query, std::string& reply)
{
    SwitchOverlay(router, query, RemoteControl::kWdtZqda, reply);
}

void RequestRouter::OnActWdtDajx(RequestRouter& router, QueryMap& query, std::string& reply)
{
    SwitchOverlay(router, query, RemoteControl::kWdtDajx, reply);
}

void RequestRouter::OnActWdtDanr(RequestRouter& router, QueryMap& query, std::string& reply)
{
    const std::string& uid = query["xsid"];
    if (!IsClassStudent(router, uid)) {
        WriteStatusJson(reply, "0");
        return;
    }
    const CurrentOverlay current(router);
    WriteResult(reply, current.overlay && current.overlay->ShowStudentAnswer(uid));
}

void RequestRouter::OnActWdtFlag(RequestRouter& router, QueryMap& query, std::string& reply)
{
    const std::string& uid = query["xsid"];
    const std::string& flag = query["flag"];
    // The mark is stored and uploaded as it is: only the two marks there are.
    if ((flag != "0" && flag != "1") || !IsClassStudent(router, uid)) {
        WriteStatusJson(reply, "0");
        return;
    }
    const CurrentOverlay current(router);
    WriteResult(reply, current.overlay && current.overlay->FlagStudentAnswer(uid, flag));
}

void RequestRouter::OnActAnsState(RequestRouter& router, QueryMap&, std::string& reply)
{
    const CurrentOverlay current(router);
    WriteResult(reply, current.overlay && current.overlay->RunRemoteControl(RemoteControl::kAnswerState));
}

void RequestRouter::OnActDtState(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    if (query["stu"] == "1" && query["classid"] != owner.ReadClassroomView()->classId) {
        WriteStatusJson(reply, "-2");
        return;
    }
    const CurrentOverlay current(router);
    const CourseResPtr& res = current.res;
    if (!res) {
        WriteStatusJson(reply, "-1");
        return;
    }
    // Only an exercise of the lesson's own resources is answered.
    if (res->groupKind != "1" || res->zyqf != "2" || !current.overlay) {
        WriteStatusJson(reply, "0");
        return;
    }
    static const char* const kStates[] = {"0", "1", "2"};
    const int state = current.overlay->GetAnsweringState(res->zyid == GetXtGroupResId());
    WriteStatusJson(reply, kStates[state >= 0 && state <= 2 ? state : 1]);
}
