// The routes the students' answer apps call, the heartbeat of every device and the teacher's photo
// upload. Answers are taken by the exercise window's answering popup, buzz-ins by the lesson's race
// popup of the current window's overlay; until the answering popup is reached from here a student's
// answer is never taken, and says so.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouteInputChecks.h"
#include "classroomserver/RouterReplies.h"
#include "foundation/JsonWriter.h"
#include "foundation/StringUtils.h"
#include "shell/MainWnd.h"

#include <windows.h>

#include <map>

namespace {

// How long a buzz-in waits for the class's students to be loaded.
const DWORD kStudentsWaitMs = 10000;

void WriteRefusalWithMsg(std::string& reply, const wchar_t* msg)
{
    Utils::JsonWriter writer(reply);
    writer.WriteString("msg", Utils::WideToAnsi(msg).c_str());
    writer.WriteString("status", "-1");
}

} // namespace

void RequestRouter::OnMyAnswer(RequestRouter& router, QueryMap& query, std::string& reply)
{
    if (!router.Owner().FindStudent(query["xsid"])) {
        WriteStatusJson(reply, "-1");
        return;
    }
    // A known student's answer is not taken: no window of this program runs an answering round yet.
    WriteStatusJson(reply, "0");
}

void RequestRouter::OnQiangda(RequestRouter& router, QueryMap& query, std::string& reply)
{
    CMainWnd& owner = router.Owner();
    if (query["classid"] != owner.GetCurClassId()) {
        WriteStatusJson(reply, "-2");
        return;
    }
    const std::shared_ptr<ResourceWindow> window = owner.FindCurrentWindow();
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    if (!overlay || !IsWindowVisible(window->GetHwnd())) {
        WriteRefusalWithMsg(reply, L"非交互环境模式！");
        return;
    }
    if (!overlay->IsRaceRunning()) {
        WriteRefusalWithMsg(reply, L"抢答未开始！");
        return;
    }
    // Waits for the class's students; the window may have changed meanwhile, so it is looked up again.
    std::map<std::string, std::shared_ptr<StudentInfo>> students;
    owner.GetStudentMap(students, kStudentsWaitMs);
    const auto student = students.find(query["xsid"]);
    const std::shared_ptr<ResourceWindow> current = student != students.end() ? owner.FindCurrentWindow() : nullptr;
    ResourceOverlay* racing = current ? current->GetOverlay() : nullptr;
    // The first buzz-in wins; later ones, and one that came after the race ended, get "0".
    WriteStatusJson(reply, racing && racing->SetRaceWinner(student->second) ? "1" : "0");
}

void RequestRouter::OnPulse(RequestRouter& router, QueryMap& query, std::string& reply)
{
    CMainWnd& owner = router.Owner();
    // The teacher is signed in before the server starts and stays so until it stops.
    if (query["uid"] == owner.m_teacher.uid)
        WriteStatusJson(reply, "-1");
    else
        WriteStatusJson(reply, query["classid"] == owner.GetCurClassId() ? "1" : "0");
}

void RequestRouter::OnPostWdtda(RequestRouter& router, PostPartList& parts, std::string& reply)
{
    CMainWnd& owner = router.Owner();
    // Every id below names a folder of the student's answer pictures: checked before anything is written.
    const std::string sksylx = FindPostPartText("sksylx", parts);
    const bool plain = IsPlainId(FindPostPartText("xtid", parts)) && IsPlainId(FindPostPartText("kcid", parts)) &&
        (sksylx.empty() || IsPlainId(sksylx));
    if (!plain || CountFileParts(parts) > kMaxPostFileParts || !owner.FindStudent(FindPostPartText("uid", parts))) {
        WriteStatusJson(reply, "0");
        return;
    }
    AnswerInfo answer;
    owner.OnWrittenAnswerPost(ToPostedParts(parts), answer);
    // The pictures are kept; the answer itself is not taken until an answering popup can take it.
    WriteStatusJson(reply, "0");
}

void RequestRouter::OnPostProject(RequestRouter& router, PostPartList& parts, std::string& reply)
{
    CMainWnd& owner = router.Owner();
    if (CountFileParts(parts) > kMaxPostFileParts || FindPostPartText("uid", parts) != owner.m_teacher.uid) {
        WriteStatusJson(reply, "0");
        return;
    }
    owner.OnProjectImagesPost(ToPostedParts(parts));
    // The photos are kept and queued; showing them needs the overlay's projection, not here yet.
    WriteStatusJson(reply, "0");
}
