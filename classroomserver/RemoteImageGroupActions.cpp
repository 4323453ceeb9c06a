// The teacher's remote drives the projected photos, the resource list and the exercise group. Every
// change is posted to the window that owns it (overlay, lesson window, controller, group window); the
// replies are built from the view the UI thread published, so the server thread never waits on the UI.

#include "classroomserver/PendingGroupChanges.h"
#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouterReplies.h"
#include "datastore/DbRecords.h"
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

// Far beyond the photos any projection holds: a larger number means the same, the last photo.
const int kMaxPhotoNumber = 99999;

// The photo number of "chgimage": its leading digits (0 when it starts with none), kept within
// kMaxPhotoNumber however long the text. False for a negative number, which shows nothing.
bool ReadPhotoNumber(const std::string& text, int& number)
{
    if (!text.empty() && text[0] == '-')
        return false;
    number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        number = std::min(number * 10 + (c - '0'), kMaxPhotoNumber);
    }
    return true;
}

// The overlay of the current window, with the window kept for as long as the caller holds `window`, and
// its resource as published in `res`.
ResourceOverlay* CurrentOverlay(RequestRouter& router, std::shared_ptr<ResourceWindow>& window, CourseResPtr& res)
{
    window = router.Owner().FindCurrentWindow(res);
    return window ? window->GetOverlay() : nullptr;
}

ResourceOverlay* CurrentOverlay(RequestRouter& router, std::shared_ptr<ResourceWindow>& window)
{
    CourseResPtr res;
    return CurrentOverlay(router, window, res);
}

// The member array "datalist": one object per exercise of the group, in group order, with the stored
// exercise's texts (empty when the store does not hold it).
void WriteXtGroupList(Utils::JsonWriter& writer, const std::vector<CourseResPtr>& group, ServerHost& owner)
{
    writer.BeginNamedArray("datalist");
    for (const CourseResPtr& res : group) {
        if (!res)
            continue;
        XTInfo exercise;
        if (!owner.LoadExercise(res->zyid, exercise))
            exercise = XTInfo();
        writer.BeginObject();
        writer.WriteString("kcid", res->kcid.c_str());
        writer.WriteString("resid", res->zyid.c_str());
        writer.WriteString("zyqf", res->zyqf.c_str());
        writer.WriteString("type", res->groupKind.c_str());
        writer.WriteString("jieid", res->groupKind.c_str());
        writer.WriteString("order", std::to_string(res->order).c_str());
        writer.WriteString("tg", exercise.tg.c_str());
        writer.WriteString("tx", exercise.tx.c_str());
        writer.WriteString("title", exercise.title.c_str());
        writer.WriteString("dastr", exercise.dastr.c_str());
        writer.WriteString("kcidsaved", res->savedKcid.c_str());
        writer.EndObject();
    }
    writer.EndArray();
}

void WriteGroupReply(std::string& reply, const std::vector<CourseResPtr>& group, ServerHost& owner, bool posted)
{
    Utils::JsonWriter writer(reply);
    WriteXtGroupList(writer, group, owner);
    writer.WriteString("status", posted ? "1" : "0");
}

// The group actions need a lesson window and refuse while the lesson is held online.
bool IsGroupUsable(const ClassroomView& view)
{
    return view.lessonWindow != nullptr && view.shown && !view.lessonOnline;
}

// The shown lesson's row of that lesson and exercise; null when it shows none.
const ShownRow* FindShownRow(const LessonWindowState& shown, const std::string& kcid, const std::string& zyid)
{
    for (const ShownRow& row : shown.rows) {
        if (row.res.kcid == kcid && row.res.zyid == zyid)
            return &row;
    }
    return nullptr;
}

} // namespace

void RequestRouter::OnActShowImage(RequestRouter& router, QueryMap& query, std::string& reply)
{
    const std::string& action = query["action"];
    WPARAM how = 0;
    if (action == "switch")
        how = 0;
    else if (action == "open")
        how = 1;
    else if (action == "close")
        how = static_cast<WPARAM>(-1);
    else {
        WriteStatusJson(reply, "0");
        return;
    }
    std::shared_ptr<ResourceWindow> window;
    ResourceOverlay* overlay = CurrentOverlay(router, window);
    const HWND overlayWindow = overlay ? overlay->GetOverlayHwnd() : nullptr;
    const bool posted = overlayWindow && PostMessageW(overlayWindow, UWM_PHOTO_PROJECTION, how, 0);
    WriteStatusJson(reply, posted ? "1" : "0");
}

void RequestRouter::OnActChgImage(RequestRouter& router, QueryMap& query, std::string& reply)
{
    int number = 0;
    if (!ReadPhotoNumber(query["order"], number)) {
        WriteStatusJson(reply, "0");
        return;
    }
    std::shared_ptr<ResourceWindow> window;
    ResourceOverlay* overlay = CurrentOverlay(router, window);
    // The overlay reads the number again: it gets it in the plain form that cannot overflow.
    WriteStatusJson(reply, overlay && overlay->ShowProjectedImage(std::to_string(number)) ? "1" : "0");
}

void RequestRouter::OnActZoomImage(RequestRouter& router, QueryMap& query, std::string& reply)
{
    std::shared_ptr<ResourceWindow> window;
    ResourceOverlay* overlay = CurrentOverlay(router, window);
    // An unknown word still goes to the projection, which ignores its operation -1.
    WriteStatusJson(reply, overlay && overlay->ApplyImageOp(query["action"]) ? "1" : "0");
}

void RequestRouter::OnActResList(RequestRouter& router, QueryMap& query, std::string& reply)
{
    const std::string& action = query["action"];
    std::shared_ptr<ResourceWindow> window;
    ResourceOverlay* overlay = CurrentOverlay(router, window);
    bool done = false;
    if (overlay && action == "switch")
        done = overlay->ToggleResListPopup();
    else if (overlay && action == "open")
        done = overlay->ClickResListButton();
    else if (overlay && action == "close")
        done = overlay->CloseResList();
    WriteStatusJson(reply, done ? "1" : "0");
}

void RequestRouter::OnActXtGroupCmd(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    const std::shared_ptr<const ClassroomView> view = owner.ReadClassroomView();
    if (!IsGroupUsable(*view)) {
        WriteStatusJson(reply, "0");
        return;
    }
    const LessonWindowState& shown = *view->shown;
    const std::string& action = query["action"];
    bool posted = false;
    // While the group's window is open its exercises stay: no reset, and no remove below.
    if ((action == "open" && !shown.groupMode) || (action == "close" && shown.groupMode))
        posted = PostMessageW(view->lessonWindow, UWM_XTGROUP_PANEL_TOGGLE, 0, 0) != FALSE;
    else if (action == "reset" && !shown.groupOpened)
        posted = PostMessageW(view->lessonWindow, UWM_XTGROUP_RESET, 0, 0) != FALSE;
    // The list as it was: the lesson window applies the change after this reply.
    WriteGroupReply(reply, shown.group, owner, posted);
}

void RequestRouter::OnActAddXt2Group(RequestRouter& router, QueryMap& query, std::string& reply)
{
    ServerHost& owner = router.Owner();
    const std::string& action = query["action"];
    const std::string& kcid = query["kcid"];
    const std::string& xtid = query["xtid"];
    const std::shared_ptr<const ClassroomView> view = owner.ReadClassroomView();
    if (!IsGroupUsable(*view)) {
        WriteStatusJson(reply, "0");
        return;
    }
    const LessonWindowState& shown = *view->shown;
    // The group as the lesson window will hold it: earlier changes may still wait in its queue.
    PendingGroupChanges& pending = router.GroupChanges();
    std::vector<CourseResPtr> list = pending.Apply(view->lessonWindow, shown);
    const ShownRow* row = FindShownRow(shown, kcid, xtid);
    bool posted = false;
    // Nothing is built for an exercise the shown lesson does not have.
    if (row && action == "add") {
        const CourseResInfo& res = row->res;
        const bool inGroup = std::any_of(list.begin(), list.end(), [&](const CourseResPtr& entry) {
            return entry && CourseResInfo::IsSameResource(*entry, res);
        });
        if (!inGroup && row->canAddToGroup) {
            // A copy that names the exercise: the lesson window adds its own record of it.
            auto info = std::make_unique<XtGroupInfo>();
            info->res = std::make_shared<CourseResInfo>(res);
            info->courseTitle = Utils::Utf8ToWide(shown.lessonTitle).c_str();
            info->categoryName = GetResCategoryName(res.category);
            posted = Utils::PostOwned(view->lessonWindow, UWM_XTGROUP_ADD, 1, std::move(info));
            if (posted) {
                list.push_back(std::make_shared<CourseResInfo>(res));
                pending.Added(view->lessonWindow, shown, res);
            }
        }
    } else if (row && action == "remove" && !shown.groupOpened) {
        posted = Utils::PostOwned(view->lessonWindow, UWM_XTGROUP_REMOVE, 1,
                                  std::unique_ptr<Kcid_Xtid>(new Kcid_Xtid{kcid, xtid}));
        if (posted) {
            // The record itself leaves, not another one that merely names the same exercise; a row not in
            // the published group leaves as the add still queued for it.
            const bool published = row->groupIndex >= 0 && row->groupIndex < static_cast<int>(shown.group.size());
            const auto leaving = published
                ? std::find(list.begin(), list.end(), shown.group[row->groupIndex])
                : std::find_if(list.begin(), list.end(), [&](const CourseResPtr& entry) {
                      return entry && std::find(shown.group.begin(), shown.group.end(), entry) == shown.group.end() &&
                          CourseResInfo::IsSameResource(*entry, row->res);
                  });
            if (leaving != list.end())
                list.erase(leaving);
            pending.Removed(view->lessonWindow, shown, row->res);
        }
    }
    WriteGroupReply(reply, list, owner, posted);
}

void RequestRouter::OnActOpenXtGroup(RequestRouter& router, QueryMap&, std::string& reply)
{
    ServerHost& owner = router.Owner();
    const std::shared_ptr<const ClassroomView> view = owner.ReadClassroomView();
    if (!IsGroupUsable(*view) || !PostMessageW(owner.GetHwnd(), UWM_XTGROUP_OPEN, 0, 0)) {
        WriteStatusJson(reply, "0");
        return;
    }
    Utils::JsonWriter writer(reply);
    writer.WriteString("kcid", ExerciseGroupType().c_str());
    WriteXtGroupList(writer, view->shown->group, owner);
    writer.WriteString("status", "1");
}

void RequestRouter::OnActRet2XtGroup(RequestRouter& router, QueryMap&, std::string& reply)
{
    ServerHost& owner = router.Owner();
    std::shared_ptr<ResourceWindow> window;
    CourseResPtr current;
    ResourceOverlay* overlay = CurrentOverlay(router, window, current);
    const CourseResPtr res = overlay ? current : nullptr;
    const bool posted = res && IsExerciseGroup(*res) && !owner.ReadClassroomView()->lessonOnline &&
        PostMessageW(owner.GetHwnd(), UWM_XTGROUP_OPEN, 0, 0);
    WriteStatusJson(reply, posted ? "1" : "0");
}

void RequestRouter::OnActXtZoom(RequestRouter& router, QueryMap& query, std::string& reply)
{
    std::shared_ptr<ResourceWindow> window;
    CourseResPtr current;
    ResourceOverlay* overlay = CurrentOverlay(router, window, current);
    const CourseResPtr res = overlay ? current : nullptr;
    const HWND groupWindow = res && res->zyid == GetXtGroupResId() ? window->GetHwnd() : nullptr;
    const WPARAM zoom = query["action"] == "1" ? 1 : static_cast<WPARAM>(-1);
    const bool posted = groupWindow && PostMessageW(groupWindow, UWM_XTGROUP_ZOOM, zoom, 0);
    WriteStatusJson(reply, posted ? "1" : "0");
}
