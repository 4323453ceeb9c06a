// The routes the students' answer apps call, the heartbeat of every device and the teacher's photo
// upload. Answers are taken by the answering popup behind the current exercise window's overlay, only
// while it runs and only for its own exercise; buzz-ins by the lesson's race popup of the current
// window's overlay.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouteInputChecks.h"
#include "classroomserver/RouterReplies.h"
#include "foundation/JsonWriter.h"
#include "foundation/StringUtils.h"
#include "classroomserver/ServerMessages.h"
#include "classroomserver/ServerHost.h"

#include <windows.h>

#include <algorithm>

namespace {

// The overlay of `window` while it runs answering on an exercise; null otherwise.
ResourceOverlay* AnsweringOverlay(const std::shared_ptr<ResourceWindow>& window)
{
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    return overlay && window->IsExerciseWindow() && overlay->IsAnswering() ? overlay : nullptr;
}

// The window in front, found by `res`, shows exercise `xtid` of lesson `kcid`, as an open question or
// not. An exercise handed to the exercise group still names its own lesson.
bool ShowsExercise(const CourseResPtr& res, const std::string& xtid, const std::string& kcid, bool openQuestion)
{
    return res && !xtid.empty() && !kcid.empty() && res->zyid == xtid &&
        (res->kcid == kcid || res->savedKcid == kcid) && res->isOpenQuestion == openQuestion;
}

} // namespace

void RequestRouter::OnMyAnswer(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    const std::string& uid = query["xsid"];
    const std::string& xtid = query["xtid"];
    const std::string& kcid = query["kcid"];
    // Compared as a set: D, B, A is the answer A, B, D.
    std::string letters = query["xsda"];
    std::sort(letters.begin(), letters.end());
    // A class's first answers may come while its students are still loading: those wait for them, as a
    // buzz-in does, so that no answer is refused as a stranger's before the class is known.
    if (!AwaitClassStudents(router, uid)->FindStudent(uid)) {
        WriteStatusJson(reply, "-1");
        return;
    }
    // Only the running exercise's own letters are taken; an open question is answered with pictures,
    // never with a text that the popup would take for the paths of local files.
    CourseResPtr current;
    const std::shared_ptr<ResourceWindow> window = owner.FindCurrentWindow(current);
    ResourceOverlay* overlay = AnsweringOverlay(window);
    XTInfo exercise;
    const bool taken = overlay && ShowsExercise(current, xtid, kcid, false) && owner.LoadExercise(xtid, exercise) &&
        IsAnswerOfExercise(letters, exercise) && overlay->SubmitStudentAnswer(uid, letters, kcid, xtid);
    WriteStatusJson(reply, taken ? "1" : "0");
}

void RequestRouter::OnQiangda(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    if (query["classid"] != owner.ReadClassroomView()->classId) {
        WriteStatusJson(reply, "-2");
        return;
    }
    const std::shared_ptr<ResourceWindow> window = owner.FindCurrentWindow();
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    if (!overlay || !IsWindowVisible(window->GetHwnd())) {
        WriteMessageFirstJson(reply, L"非交互环境模式！", "-1");
        return;
    }
    if (!overlay->IsRaceRunning()) {
        WriteMessageFirstJson(reply, L"抢答未开始！", "-1");
        return;
    }
    // Waits for the class's students; the window may have changed meanwhile, so it is looked up again.
    const std::shared_ptr<StudentInfo> student = AwaitClassStudents(router, query["xsid"])->FindStudent(query["xsid"]);
    const std::shared_ptr<ResourceWindow> current = student ? owner.FindCurrentWindow() : nullptr;
    ResourceOverlay* racing = current ? current->GetOverlay() : nullptr;
    // The first buzz-in wins; later ones, and one that came after the race ended, get "0".
    WriteStatusJson(reply, racing && racing->SetRaceWinner(student) ? "1" : "0");
}

void RequestRouter::OnPulse(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    // The teacher is signed in before the server starts and stays so until it stops.
    if (query["uid"] == owner.ReadClassroomView()->teacherUid)
        WriteStatusJson(reply, "-1");
    else
        WriteStatusJson(reply, query["classid"] == owner.ReadClassroomView()->classId ? "1" : "0");
}

void RequestRouter::OnPostWdtda(RequestRouter& router, PostPartList& parts, std::string& reply)
{
    ServerHost& owner = router.Owner();
    // Every id below names a folder of the student's answer pictures: checked before anything is written.
    const std::string sksylx = FindPostPartText("sksylx", parts);
    const bool plain = IsPlainId(FindPostPartText("xtid", parts)) && IsPlainId(FindPostPartText("kcid", parts)) &&
        (sksylx.empty() || IsPlainId(sksylx));
    if (!plain || CountFileParts(parts) > kMaxPostFileParts) {
        WriteStatusJson(reply, "0");
        return;
    }
    // A phone's "0" is final and its answer lost: one that comes while the class's students are still
    // loading waits for them, as a chosen answer does.
    const std::string uid = FindPostPartText("uid", parts);
    if (!AwaitClassStudents(router, uid)->FindStudent(uid)) {
        WriteStatusJson(reply, "0");
        return;
    }
    AnswerInfo answer;
    if (!owner.OnWrittenAnswerPost(ToPostedParts(parts), answer) || answer.sxda.empty()) {
        WriteStatusJson(reply, "0");
        return;
    }
    // The pictures are kept whether or not a run takes them.
    CourseResPtr current;
    const std::shared_ptr<ResourceWindow> window = owner.FindCurrentWindow(current);
    ResourceOverlay* overlay = AnsweringOverlay(window);
    const bool taken = overlay && ShowsExercise(current, answer.xtid, answer.kcid, true) &&
        overlay->SubmitStudentAnswer(answer.uid, answer.sxda, answer.kcid, answer.xtid);
    WriteStatusJson(reply, taken ? "1" : "0");
}

void RequestRouter::OnPostProject(RequestRouter& router, PostPartList& parts, std::string& reply)
{
    ServerHost& owner = router.Owner();
    if (CountFileParts(parts) > kMaxPostFileParts ||
        FindPostPartText("uid", parts) != owner.ReadClassroomView()->teacherUid) {
        WriteStatusJson(reply, "0");
        return;
    }
    if (!owner.OnProjectImagesPost(ToPostedParts(parts))) {
        WriteStatusJson(reply, "0");
        return;
    }
    // The photos are kept and queued; the overlay in front shows them.
    const std::shared_ptr<ResourceWindow> window = owner.FindCurrentWindow();
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    const HWND overlayWindow = overlay ? overlay->GetOverlayHwnd() : nullptr;
    const bool posted = overlayWindow && PostMessageW(overlayWindow, UWM_HTTP_PROJECT, 0, 0);
    WriteStatusJson(reply, posted ? "1" : "0");
}
