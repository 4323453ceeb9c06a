// The routes of the teacher's remote control: the answering switch, the day's lessons, a lesson's
// resources, the teacher's name and paging. What is read comes from the view the UI thread publishes;
// waits for the UI thread to bring a day or a lesson are bounded: data that does not come in time gets
// the request refused, and the server answers the next one.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouteInputChecks.h"
#include "classroomserver/RouterReplies.h"
#include "foundation/JsonWriter.h"
#include "classroomserver/ServerHost.h"

#include <windows.h>

void RequestRouter::OnStartSet(RequestRouter& router, QueryMap& query, std::string& reply)
{
    const std::shared_ptr<ResourceWindow> window = router.Owner().FindCurrentWindow();
    if (!window) {
        WriteStatusJson(reply, "-1");
        return;
    }
    ResourceOverlay* overlay = window->GetOverlay();
    if (!overlay || !overlay->GetOverlayHwnd()) {
        WriteStatusJson(reply, "0");
        return;
    }
    const std::string& time = query["time"];
    if (!time.empty())
        overlay->SetAnswerTime(ReadAnswerMinutes(time));
    // The remote learns whether a run started: an exercise already answered refuses a second one.
    WriteStatusJson(reply, overlay->RunRemoteControl(ResourceOverlay::RemoteControl::kAnswering) ? "1" : "0");
}

void RequestRouter::OnGetCourse(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    const auto date = query.find("date");
    std::string day;
    if (date == query.end() || !ReadDay(date->second, day)) {
        Utils::JsonWriter writer(reply);
        writer.BeginNamedArray("dataList");
        writer.EndArray();
        return;
    }
    const std::shared_ptr<const ClassroomView> view = EnsureCourseData(router, std::string(), day);
    if (!view) {
        WriteStatusJson(reply, "-1");
        return;
    }
    const CourseList& courses = view->lessons->lessons;
    // Submissions are counted for homework lessons only, as the lesson window shows them.
    std::vector<std::string> ids;
    for (const auto& course : courses) {
        if (course->lx == "1")
            ids.push_back(course->id);
    }
    std::map<std::string, std::string> counts;
    owner.LoadSubmitCounts(ids, counts);
    Utils::JsonWriter writer(reply);
    writer.BeginNamedArray("dataList");
    for (const auto& course : courses) {
        const auto count = counts.find(course->id);
        WriteCourseItems(writer, *course, count != counts.end() ? count->second : std::string("-1"));
    }
    writer.EndArray();
    writer.WriteString("status", "1");
}

void RequestRouter::OnKcDetail(RequestRouter& router, QueryMap& query, std::string& reply)
{
    const std::string& kcid = query["kcid"];
    std::string day;
    // The day and the lesson are checked before the lesson window is asked to show them.
    std::shared_ptr<const ClassroomView> view;
    if (IsPlainId(kcid) && ReadDay(query["date"], day))
        view = ReadLessonRows(router, kcid, day);
    if (!view) {
        WriteStatusJson(reply, "-1");
        return;
    }
    Utils::JsonWriter writer(reply);
    writer.WriteString("tjrs", view->resources->resources.tjrs.c_str());
    writer.BeginNamedArray("datalist");
    for (const ShownRow& row : view->shown->rows)
        WriteCourseResInfoJson(writer, row.res);
    writer.EndArray();
    writer.WriteString("status", "1");
}

void RequestRouter::OnTchInfo(RequestRouter& router, QueryMap& query, std::string& reply)
{
    const std::shared_ptr<const ClassroomView> view = router.Owner().ReadClassroomView();
    if (query["classid"] != view->classId) {
        WriteStatusJson(reply, "0");
        return;
    }
    Utils::JsonWriter writer(reply);
    writer.BeginNamedArray("tch_info");
    writer.BeginObject();
    writer.WriteString("name", view->teacherName.c_str());
    writer.EndObject();
    writer.EndArray();
    writer.WriteString("status", "1");
}

void RequestRouter::OnPageCtrl(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    const std::string& type = query["type"];
    bool taken = false;
    if (type == "1" || type == "2")
        taken = owner.KeyCurrentWindow(type == "1" ? 12 : 13);
    else if (type == "3" || type == "4")
        taken = owner.PageCurrentWindow(type == "3");
    WriteStatusJson(reply, taken ? "1" : "0");
}
