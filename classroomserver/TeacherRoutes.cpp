// The routes of the teacher's remote control: the answering switch, the day's lessons, a lesson's
// resources, the teacher's name and paging. Waits for the UI thread are bounded: a UI thread that does
// not bring the data in time gets the request refused, and the server answers the next one.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouteInputChecks.h"
#include "classroomserver/RouterReplies.h"
#include "foundation/DateUtils.h"
#include "foundation/JsonWriter.h"
#include "foundation/WindowThreadCall.h"
#include "shell/MainWnd.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// How long a remote request may wait for the UI thread to load a day: long enough for the web
// service's reply, short enough that the classroom's phones are not left without answers for long.
const DWORD kDayLoadWaitMs = 10000;
const DWORD kDayPollMs = 20;

// Brings the controller to `day` and waits until its lessons are in; false when that did not happen
// within the bound. The day counts as shown once the UI thread holds it, which it sets in the same
// step that empties the lesson cache: a set cache then holds that day's lessons.
bool ShowDay(CMainWnd& owner, const std::string& day)
{
    const ULONGLONG deadline = GetTickCount64() + kDayLoadWaitMs;
    auto remaining = [&] {
        const ULONGLONG now = GetTickCount64();
        return now >= deadline ? DWORD(0) : static_cast<DWORD>(deadline - now);
    };
    if (Utils::FormatDate(owner.GetCurDate()) != day) {
        owner.PostSelectDate(day);
        bool shown = false;
        while (!shown) {
            Utils::CallOnWindowThread(
                owner.GetHwnd(), [&] { shown = Utils::FormatDate(owner.GetCurDate()) == day; }, remaining());
            if (shown || remaining() == 0)
                break;
            Sleep(kDayPollMs);
        }
        if (!shown)
            return false;
    }
    return owner.m_courseListCache.Wait(remaining()) && owner.m_classResCache.Wait(remaining());
}

// The leading decimal digits of `text` (0 without), kept within int.
int ReadMinutes(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

} // namespace

void RequestRouter::OnStartSet(RequestRouter& router, QueryMap& query, std::string& reply)
{
    const std::shared_ptr<ResourceWindow> window = router.Owner().FindCurrentWindow();
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    const std::string& time = query["time"];
    // The overlay keeps the minutes within its range; a text that is no number sets 0.
    if (overlay && !time.empty())
        overlay->SetAnswerTime(ReadMinutes(time));
    // Answering is switched by the overlay's own window, which the program does not reach yet: a
    // window with an overlay is not switched either.
    WriteStatusJson(reply, window ? "0" : "-1");
}

void RequestRouter::OnGetCourse(RequestRouter& router, QueryMap& query, std::string& reply)
{
    CMainWnd& owner = router.Owner();
    const auto date = query.find("date");
    std::string day;
    if (date == query.end() || !ReadDay(date->second, day)) {
        Utils::JsonWriter writer(reply);
        writer.BeginNamedArray("dataList");
        writer.EndArray();
        return;
    }
    if (!ShowDay(owner, day)) {
        WriteStatusJson(reply, "-1");
        return;
    }
    const CourseList courses = owner.m_courseListCache.Get();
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

void RequestRouter::OnKcDetail(RequestRouter&, QueryMap&, std::string& reply)
{
    // A lesson's resources are listed as the lesson window shows them, which the program cannot read yet.
    WriteStatusJson(reply, "-1");
}

void RequestRouter::OnTchInfo(RequestRouter& router, QueryMap& query, std::string& reply)
{
    CMainWnd& owner = router.Owner();
    if (query["classid"] != owner.GetCurClassId()) {
        WriteStatusJson(reply, "0");
        return;
    }
    Utils::JsonWriter writer(reply);
    writer.BeginNamedArray("tch_info");
    writer.BeginObject();
    writer.WriteString("name", owner.m_teacher.realname.c_str());
    writer.EndObject();
    writer.EndArray();
    writer.WriteString("status", "1");
}

void RequestRouter::OnPageCtrl(RequestRouter& router, QueryMap& query, std::string& reply)
{
    CMainWnd& owner = router.Owner();
    const std::string& type = query["type"];
    bool taken = false;
    if (type == "1" || type == "2")
        taken = owner.KeyCurrentWindow(type == "1" ? 12 : 13);
    else if (type == "3" || type == "4")
        taken = owner.PageCurrentWindow(type == "3");
    WriteStatusJson(reply, taken ? "1" : "0");
}
