#pragma once

// LessonHost: what the lesson workspace's windows (the client dialog, the lesson window and its panels,
// the unsent-lessons reminder) need of the controller that owns them, and nothing more. The controller
// implements it; a dialog sees it as its owner (CChildDlg::GetHost), the reminder is given it. UI thread,
// unless a call says otherwise.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class CCacheUtil;
class CDbManager;
class CourseTab;
class OpenResources;
class ResourceWindow;
class WebApiClient;
class WebAppLinks;

class LessonHost {
public:
    virtual ~LessonHost() = default;

    // The window the workspace's messages to the controller go to.
    virtual HWND GetHwnd() const = 0;
    // The teacher signed in online, and may work with the service; the lesson window only previews.
    virtual bool IsOnline() const = 0;
    virtual bool IsPreviewOnly() const = 0;
    // The controller has the class's students, maybe only as the store held them.
    virtual bool AreStudentsLoaded() const = 0;

    // The selection: the school (its name), the class and the lesson; any thread.
    virtual std::string GetCurSchoolKey() const = 0;
    virtual void SetCurSchoolKey(const std::string& schoolKey) = 0;
    virtual std::string GetCurClassId() const = 0;
    virtual std::string GetCurCourseId() const = 0;
    // Makes the class at `classIndex` of the current school's list current; false when it is not chosen.
    virtual bool SelectClass(int classIndex) = 0;

    // The web client, its token and the store; the folder cache of the signed-in user (null before one).
    virtual WebApiClient& GetWebClient() = 0;
    virtual std::string GetAccessToken() const = 0;
    virtual CDbManager& Store() const = 0;
    virtual std::shared_ptr<CCacheUtil> GetUserCache() const = 0;

    // The launcher's links into the web application, rebuilt for the user's type and duty mark over the
    // web client's link base and token; the addresses of the lesson window's tray menu.
    virtual const WebAppLinks& GetWebAppLinks() const = 0;
    virtual void BuildWebAppLinks(int userType, int dutyMark) = 0;
    virtual const std::vector<std::string>& GetAppLinks() const = 0;

    // What the lesson window shows changed: the classroom server gets a new copy.
    virtual void PublishClassroomView() = 0;
    // Lessons not yet sent to the class, asked of the service; the reminder's send of the chosen ones.
    virtual void CheckUnsentLessons() = 0;
    virtual void SendLessons(const LessonList& chosen) = 0;

    // The open resource windows (null without them) and the current resource's window (null without one).
    virtual OpenResources* GetOpenResources() const = 0;
    virtual std::shared_ptr<ResourceWindow> FindCurrentWindow() = 0;
    // The exercise group as the group's window opens it; a tab gone from the lesson window.
    virtual std::shared_ptr<XtGroupData> BuildXtGroupData() = 0;
    virtual void RemoveOpenedTab(CourseTab* tab) = 0;
};
