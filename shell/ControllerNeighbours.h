#pragma once

// What the controller uses of the lesson workspace, the classroom interaction and the classroom server:
// abstract classes that those folders implement, and the factories through which the controller gets
// them. The controller includes nothing of those folders but their seams: the hosts it implements
// (workspace/LessonHost.h, interaction/OverlayHost.h) and the classroom server's (the server, the
// windows its routes drive and the host it sees, all in classroomserver/); the program's one
// composition file fills the factories. An absent factory, or one that returns nothing, is an absent neighbour: the step that needs
// it fails (false) or does nothing. Callbacks run on the devices' own threads; the record they get is
// valid during the call only.

#include "datastore/CourseResInfo.h"
#include "classroomserver/ClassroomServer.h"
#include "classroomserver/RemoteWindows.h"
#include "datastore/DbRecords.h"
#include "shell/ChildDlg.h"
#include "classroomserver/LessonWindowState.h"
#include "webclient/RequestBlocks.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CMainWnd;
class CXtGrpParser;
class CXtParser;

namespace Utils {
class CThreadBase;
class JsonWriter;
} // namespace Utils

// A course tab of the lesson window.
class CourseTab {
public:
    virtual ~CourseTab() = default;
    virtual CourseResPtr GetCurrentRes() = 0;
    virtual void SetCurrentRes(const CourseResPtr& res) = 0;
    // The following / preceding openable resource of the tab; empty at the end.
    virtual CourseResPtr GetNextRes(const CourseResPtr& res) = 0;
    virtual CourseResPtr GetPrevRes(const CourseResPtr& res) = 0;
    // What the open-resource windows read of a tab to number, limit and close its windows. A tab that
    // does not tell has no course id and no resources.
    virtual std::string GetCourseId() { return std::string(); }
    virtual std::vector<CourseResPtr> GetResList() { return {}; }
    // The resource's 1-based position in the tab's list (0 when absent) and the list's length.
    virtual int GetResIndex(const CourseResPtr& res)
    {
        const std::vector<CourseResPtr> list = GetResList();
        for (size_t i = 0; res && i < list.size(); ++i) {
            if (list[i] && CourseResInfo::IsSameResource(*list[i], *res))
                return static_cast<int>(i) + 1;
        }
        return 0;
    }
    virtual int GetResCount() { return static_cast<int>(GetResList().size()); }
    // The tab's lesson record, which the phone remote lists; a tab that does not tell has none.
    virtual std::shared_ptr<CourseInfo> GetCourse() const { return nullptr; }
};

// The resource list an overlay shows of its lesson: filled from the lesson window, and given back the
// exercises that leave the exercise group. UI thread.
class LayeredResList {
public:
    virtual ~LayeredResList() = default;
    virtual void AddResource(const Win32xx::CString& groupTitle, const Win32xx::CString& categoryName,
                             const CourseResPtr& res, bool showHeader) = 0;
    // Orders that category's items by their resources' order numbers.
    virtual void SortCategory(const Win32xx::CString& groupTitle, const Win32xx::CString& categoryName) = 0;
};

// The lesson window.
class LessonWindow : public CChildDlg {
public:
    // The end code with which the teacher leaves the lesson window for the sign-in (a token the service
    // no longer takes).
    static constexpr int kCloseToSignIn = 4;

    explicit LessonWindow(UINT templateId) : CChildDlg(templateId) { }
    explicit LessonWindow(LPCDLGTEMPLATEW dialogTemplate) : CChildDlg(dialogTemplate) { }

    virtual void ShowCourse(const ClassResInfo& resources, const std::shared_ptr<CourseInfo>& course) = 0;
    virtual void ShowBlankPage(bool blank) = 0;
    // Told before each list of a day: why the list is the store's though the service was asked for it
    // (kNone when the service gave it, or was not asked), with the service's own words. A window that
    // cannot tell shows the list alone.
    virtual void SetDayNotice(RequestFailure /*failure*/, const std::wstring& /*serviceText*/) { }
    // Told before each lesson's resources are shown, likewise: why they are the store's though the service
    // was asked for them.
    virtual void SetResourcesNotice(RequestFailure /*failure*/, const std::wstring& /*serviceText*/) { }
    virtual void HideCourseViews() = 0;
    virtual void ShowLoading() = 0;
    virtual void HideLoading() = 0;
    // The window shows as soon as a class is chosen, while the service is still asked to start the lesson:
    // it keeps its loading mark up until told that the start is over, whatever the lesson's own loads do.
    // A window that cannot show a mark is shown as it is.
    virtual void SetLessonStarting(bool /*starting*/) { }
    virtual void SetCourseList(const CourseList& courses) = 0;
    // Lesson id -> submitted count of its homework.
    virtual void SetFinishCounts(const std::map<std::string, std::string>& counts) = 0;
    // The shown day as "year-month-day".
    virtual std::string GetCurDate() = 0;
    virtual void SelectDate(const std::string& date) = 0;
    virtual void SelectCourseById(const std::string& courseId) = 0;
    virtual void MarkCourseShown() = 0;
    // The lesson's tab, made when missing; null when none could be made.
    virtual CourseTab* OpenCourseTab(const std::shared_ptr<CourseInfo>& course) = 0;
    virtual CourseTab* FindCourseTab(const std::string& courseId) = 0;
    virtual std::shared_ptr<CourseInfo> FindTabCourse(const CourseResPtr& res) = 0;
    virtual bool RemoveTab(CourseTab* tab) = 0;
    virtual std::vector<XtGroupInfoPtr> GetXtGroupInfos() = 0;
    virtual void SetXtGroupOpened(bool opened) = 0;
    virtual void UpdateXtCheckboxes() = 0;
    virtual void SetResAnswerStats(const CourseResPtr& res, int correct, int total) = 0;
    // The open course tabs and the strip's limit of them; a window that does not tell has none.
    virtual int GetCourseTabCount() { return 0; }
    virtual int GetMaxTabCount() { return 0; }
    // The resource at that order number of the shown lesson (or position in the exercise group); empty
    // when there is none, and from a window that cannot tell.
    virtual CourseResPtr GetCourseResAt(int /*order*/, bool /*inGroup*/) { return nullptr; }
    // Copies of the resource rows the window shows, in display order; false when it cannot list them.
    virtual bool GetShownResources(std::vector<CourseResInfo>& /*rows*/) { return false; }
    // Fills an overlay's resource list: with `group`, the exercise group's exercises; otherwise the shown
    // lesson's resources that are not in the group. A window that cannot tell adds nothing.
    virtual void FillLayeredResView(LayeredResList& /*list*/, bool /*group*/) { }
    // Whether the shown lesson's answer statistics have arrived; a window that cannot tell says no.
    virtual bool IsAnswersLoaded() const { return false; }
    // The exercise group as the classroom server's group actions read it: a copy of the group's records
    // in group order, the group mode, the shown lesson's resource of that lesson and id (empty when none),
    // whether it may join the group now, and the shown lesson. A window that cannot tell has no group.
    virtual std::vector<CourseResPtr> GetXtGroupResList() { return {}; }
    virtual bool IsXtGroupMode() { return false; }
    // The group's window and tab are open: its exercises stay as they are until the tab closes.
    virtual bool IsXtGroupOpened() { return false; }
    virtual CourseResPtr FindCourseRes(const std::string& /*kcid*/, const std::string& /*zyid*/) const
    {
        return nullptr;
    }
    virtual bool CanAddToXtGroup(const std::string& /*kcid*/, const std::string& /*zyid*/) { return false; }
    virtual std::shared_ptr<CourseInfo> GetCurCourse() const { return nullptr; }
    // UI thread: copies of what the window shows, which the controller publishes to the classroom server
    // (classroomserver/LessonWindowState.h). This one copies what the reads above tell, anew on each call: the rows
    // are of GetCurCourse's lesson.
    virtual std::shared_ptr<const LessonWindowState> CopyShownState();

    // UI thread: the window took one of the exercise-group changes the classroom server posts it
    // (UWM_XTGROUP_ADD or UWM_XTGROUP_REMOVE with wParam 1), whatever it changed. The count goes out
    // with what the window shows, so that the server knows which of its changes are still queued.
    void CountRemoteGroupChange() { ++m_remoteGroupChanges; }
    unsigned GetRemoteGroupChanges() const { return m_remoteGroupChanges; }

private:
    unsigned m_remoteGroupChanges = 0;
};

// The unsent-lessons reminder.
class ReminderPopup {
public:
    virtual ~ReminderPopup() = default;
    virtual void SetClassName(const std::string& utf8Name) = 0;
    virtual bool Popup() = 0;
    virtual void Destroy() = 0;
};

// The open resource windows.
class OpenResources {
public:
    virtual ~OpenResources() = default;
    virtual std::shared_ptr<ResourceWindow> FindByResource(const CourseResPtr& res) = 0;
    virtual std::shared_ptr<ResourceWindow> FindByKcid(const std::string& kcid) = 0;
    virtual bool Open(const CourseResPtr& res) = 0;
    virtual bool OpenXtGroup(const std::shared_ptr<XtGroupData>& group) = 0;
    // The resource at that order number of the shown lesson (or position of the exercise group).
    virtual bool OpenAt(int order, bool inGroup) = 0;
    virtual bool OpenPrevious() = 0;
    virtual void CloseCourseTab(CourseTab* tab) = 0;
    virtual void CloseAll() = 0;
    virtual void OnTabCtrl(const QueryMap& query) = 0;
    // The record stays the caller's.
    virtual void FanOutProgress(const ResProgressInfo& progress) = 0;
    // Any thread: the exercise group's window; null while the group is not open.
    virtual std::shared_ptr<ResourceWindow> FindXtGroupWindow() { return nullptr; }
};

// The card base-station service.
class CardService {
public:
    // status, the service's event record (valid during the call), the user value.
    using Callback = void (*)(int status, const void* record, void* user);
    virtual ~CardService() = default;
    virtual bool Start(const std::string& address, int port, Callback callback, void* user) = 0;
    virtual void Stop(DWORD ms) = 0;
};

// The answer-device middleware.
class DeviceReceiver {
public:
    virtual ~DeviceReceiver() = default;
    virtual bool Init() = 0;
    virtual bool OpenAndStart() = 0;
    virtual void CloseDevice() = 0;
};

// The factories the program fills; each may be empty.
struct ControllerNeighbours {
    // Called by the controller's constructor.
    std::function<std::unique_ptr<OpenResources>(CMainWnd&)> openResources;
    std::function<std::unique_ptr<ClassroomServer>(CMainWnd&)> classroomServer;
    // The reminder shows and sends the controller's unsent-lesson list.
    std::function<std::unique_ptr<ReminderPopup>(CMainWnd&, LessonList&)> reminder;
    // Called on use.
    std::function<std::unique_ptr<CChildDlg>(UserInfo&)> clientDialog;
    std::function<std::unique_ptr<LessonWindow>()> lessonWindow;
    std::function<std::unique_ptr<CardService>()> cardService;
    // An unstarted worker that calls back with card number and key.
    std::function<std::unique_ptr<Utils::CThreadBase>(void (*callback)(unsigned card, int key, void* user), void* user)>
        usbReceiver;
    std::function<std::unique_ptr<DeviceReceiver>(void (*callback)(int type, const char* json, void* user), void* user)>
        deviceReceiver;
    // The key index of a base-station key code.
    std::function<int(int)> getKey;
};
