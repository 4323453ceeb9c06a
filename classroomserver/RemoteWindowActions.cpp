// The teacher's remote steers the resource windows and the lesson window's course tabs. What changes a
// window is posted to the UI thread, or taken there as the controller's remote action ("open", "close"); what
// is read of the windows comes from the view the UI thread published. A query that a posted message carries is a heap
// copy, which the receiver frees, and which is freed here when the post fails.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouteInputChecks.h"
#include "classroomserver/RouterReplies.h"
#include "foundation/JsonWriter.h"
#include "foundation/OwnedMessage.h"
#include "foundation/StringUtils.h"
#include "classroomserver/ServerMessages.h"
#include "classroomserver/ServerHost.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The value of `key`; empty when the query lacks it (the query itself is left as it is).
std::string QueryValue(const QueryMap& query, const char* key)
{
    const auto found = query.find(key);
    return found != query.end() ? found->second : std::string();
}

void WriteTabItem(Utils::JsonWriter& writer, const CourseInfo& course)
{
    writer.BeginObject();
    writer.WriteString("bjid", course.bjid.c_str());
    writer.WriteString("title", course.title.c_str());
    writer.WriteString("jieid", course.jieid.c_str());
    writer.WriteString("kcid", course.id.c_str());
    writer.WriteString("ksname", course.ksname.c_str());
    writer.WriteString("kclx", course.lx.c_str());
    writer.WriteString("dyname", course.dyname.c_str());
    writer.WriteString("bbname", course.bbname.c_str());
    writer.WriteString("jiename", course.jiename.c_str());
    writer.EndObject();
}

void WriteNeighbourRes(Utils::JsonWriter& writer, const CourseResInfo& res)
{
    writer.BeginNamedObject("data");
    writer.WriteString("id", res.zyid.c_str());
    writer.WriteString("kcid", res.kcid.c_str());
    writer.WriteString("type", res.groupKind.c_str());
    writer.WriteString("zyqf", res.zyqf.c_str());
    writer.WriteString("ytlx", res.ytlx.c_str());
    writer.WriteString("title", Utils::WideToUtf8(res.title.c_str()).c_str());
    writer.WriteString("content", res.content.c_str());
    writer.WriteString("correct_answers", std::to_string(res.correct).c_str());
    writer.WriteString("total_answers", std::to_string(res.submitted).c_str());
    writer.WriteString("total_flags", std::to_string(res.marked).c_str());
    writer.WriteString("wendt", res.isOpenQuestion ? "1" : "0");
    writer.EndObject();
}

// The lesson `kcid` of `day`, once shown, lists resource `zyid`; both only compared.
bool LessonListsResource(RequestRouter& router, const std::string& kcid, const std::string& day,
                         const std::string& zyid)
{
    const std::shared_ptr<const ClassroomView> view =
        zyid.empty() ? nullptr : RequestRouter::ReadLessonRows(router, kcid, day);
    if (!view)
        return false;
    const std::vector<ShownRow>& rows = view->shown->rows;
    return std::any_of(rows.begin(), rows.end(),
                       [&](const ShownRow& row) { return row.res.kcid == kcid && row.res.zyid == zyid; });
}

} // namespace

void RequestRouter::OnActOpen(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    const std::string kcid = QueryValue(query, "kcid");
    // The exercise group opens by "order"; one that is no count would open nothing there, so it is refused here.
    const auto order = query.find("order");
    int position = 0;
    if (kcid.empty() || (order != query.end() && !Utils::ReadDecimalCount(order->second, position))) {
        WriteStatusJson(reply, "0");
        return;
    }
    const bool inGroup = IsExerciseGroupType(kcid);
    bool listed = false;
    if (inGroup) {
        const std::shared_ptr<const LessonWindowState> shown = owner.ReadClassroomView()->shown;
        listed = shown && position < static_cast<int>(shown->group.size());
    } else {
        std::string day;
        if (!ReadDay(QueryValue(query, "date"), day) ||
            !LessonListsResource(router, kcid, day, QueryValue(query, "zyid"))) {
            WriteStatusJson(reply, "0");
            return;
        }
        listed = true;
    }
    WriteStatusJson(reply, owner.OpenRemoteResource(query, inGroup, listed) ? "1" : "0");
}

void RequestRouter::OnActTabCtrl(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    // Posted whatever the query holds: the UI thread decides what the words mean for the tab.
    Utils::PostOwned(owner.GetHwnd(), UWM_HTTP_TAB_CTRL, 0, std::make_unique<QueryMap>(query));
    std::vector<CourseResInfo> info;
    const bool restored = owner.OnTabControlRequest(query, info);
    Utils::JsonWriter writer(reply);
    if (restored) {
        writer.BeginNamedArray("info");
        for (const CourseResInfo& res : info)
            WriteCourseResInfoJson(writer, res);
        writer.EndArray();
    }
    writer.WriteString("status", "1");
}

void RequestRouter::OnActClose(RequestRouter& router, QueryMap& query, std::string& reply)
{
    const std::string kcid = QueryValue(query, "kcid");
    WriteStatusJson(reply, !kcid.empty() && router.Owner().CloseCourseTabOf(kcid) ? "1" : "0");
}

void RequestRouter::OnActMinimize(RequestRouter& router, QueryMap&, std::string& reply)
{
    const bool posted = PostMessageW(router.Owner().GetHwnd(), UWM_HIDE_CURRENT_RESWND, 0, 0) != FALSE;
    WriteStatusJson(reply, posted ? "1" : "0");
}

void RequestRouter::OnActNavigate(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    const std::string prev = QueryValue(query, "prev");
    if (prev != "1" && prev != "0") {
        WriteStatusJson(reply, "-1");
        return;
    }
    const bool previous = prev == "1";
    // The window in front and its neighbours, of one published view. Held to the end of the request: the
    // UI thread may close the window meanwhile.
    const std::shared_ptr<const ClassroomView> view = owner.ReadClassroomView();
    const std::shared_ptr<ResourceWindow> window = owner.FindCurrentWindow(*view);
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    if (overlay && window->IsExerciseWindow() && overlay->IsAnswering()) {
        WriteStatusJson(reply, "0");
        return;
    }
    if (!window) {
        WriteStatusJson(reply, "-1");
        return;
    }
    const CourseResPtr neighbour = previous ? view->previousRes : view->nextRes;
    if (!overlay || !overlay->IsStepEnabled(previous) || !neighbour ||
        !PostMessageW(owner.GetHwnd(), UWM_HTTP_NAVIGATE, previous ? 1 : 0, 0)) {
        WriteStatusJson(reply, "0");
        return;
    }
    Utils::JsonWriter writer(reply);
    WriteNeighbourRes(writer, *neighbour);
    writer.WriteString("status", "1");
}

void RequestRouter::OnActShowHide(RequestRouter& router, QueryMap&, std::string& reply)
{
    const std::shared_ptr<ResourceWindow> window = router.Owner().FindCurrentWindow();
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    const HWND overlayWindow = overlay ? overlay->GetOverlayHwnd() : nullptr;
    if (!overlayWindow) {
        WriteStatusJson(reply, "0");
        return;
    }
    // The overlay hides its buttons when they show and shows them otherwise, visible or not.
    PostMessageW(overlayWindow, UWM_TOGGLE_TOOLBARS, 0, 0);
    WriteStatusJson(reply, "1");
}

void RequestRouter::OnActTabList(RequestRouter& router, QueryMap&, std::string& reply)
{
    const std::shared_ptr<const ClassroomView> view = router.Owner().ReadClassroomView();
    const std::vector<std::shared_ptr<const CourseInfo>>& courses = view->openedTabLessons;
    Utils::JsonWriter writer(reply);
    if (courses.empty()) {
        writer.WriteString("status", "0");
        return;
    }
    writer.BeginNamedArray("datalist");
    for (const std::shared_ptr<const CourseInfo>& course : courses) {
        if (course)
            WriteTabItem(writer, *course);
    }
    writer.EndArray();
    writer.WriteString("status", "1");
}

void RequestRouter::OnActGetDate(RequestRouter& router, QueryMap&, std::string& reply)
{
    const std::shared_ptr<const ClassroomView> view = router.Owner().ReadClassroomView();
    // The day is there while a lesson window is.
    const bool shown = view->shown != nullptr;
    Utils::JsonWriter writer(reply);
    writer.BeginNamedObject("datalist");
    writer.WriteString("date", shown ? view->lessonWindowDay.c_str() : "");
    writer.EndObject();
    writer.WriteString("status", shown ? "1" : "0");
}
