#pragma once

// ServerHost: what the classroom server's routes need of the program that runs the server, and nothing
// more. The controller implements it; a route's test may stand a small host in for the controller.
//
// Reads come from the view the UI thread publishes (classroomserver/ClassroomView.h), never from the
// host's own state. Actions either post to the host's window or take the UI thread within a bounded
// wait; none of them is called on the UI thread.

#include "classroomserver/ClassroomView.h"
#include "classroomserver/RemoteWindows.h"
#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDbManager;

class ServerHost {
public:
    virtual ~ServerHost() = default;

    // The window the server's posts to the host go to.
    virtual HWND GetHwnd() const = 0;
    // The store the host works on.
    virtual CDbManager& Store() const = 0;

    // The view the UI thread published last; and the first published view for which `reached` holds,
    // waiting at most `ms`, after that the view of that moment.
    virtual std::shared_ptr<const ClassroomView> ReadClassroomView() const = 0;
    virtual std::shared_ptr<const ClassroomView>
    AwaitClassroomView(const std::function<bool(const ClassroomView&)>& reached, DWORD ms) const = 0;
    // A lesson window whose dialog is up, and the server enabled.
    virtual bool IsLessonWindowReady() const = 0;
    // The class guard of a request.
    virtual bool IsGetForCurrentClass(const QueryMap& query) = 0;
    virtual bool IsPostForCurrentClass(const PostedParts& parts) = 0;

    // The current resource's window, by the published current resource or by that of `view`; the
    // exercise group's window. Null when there is none; the window is released on the UI thread.
    virtual std::shared_ptr<ResourceWindow> FindCurrentWindow() = 0;
    virtual std::shared_ptr<ResourceWindow> FindCurrentWindow(const ClassroomView& view) = 0;
    // As the first, with the current resource it was found by in `current` (null without a window). A
    // request reads the resource from there, never from the window: the copy the UI thread published,
    // where the window's own record is one the UI thread rewrites in place.
    virtual std::shared_ptr<ResourceWindow> FindCurrentWindow(CourseResPtr& current) = 0;
    virtual std::shared_ptr<ResourceWindow> FindXtGroupWindow() = 0;

    // The stored exercise with its options; false when it is not stored.
    virtual bool LoadExercise(const std::string& exerciseId, XTInfo& exercise) = 0;
    // The stored submission counts of the signed-in teacher's lessons, by lesson id.
    virtual void LoadSubmitCounts(const std::vector<std::string>& lessonIds,
                                  std::map<std::string, std::string>& counts) = 0;
    // One entry per student of the view's class (their answer, or an empty one), then answers of former
    // students; false when the exercise is unknown or the list stays empty.
    virtual bool CollectExerciseAnswers(const ClassroomView& view, const std::string& lessonId,
                                        const std::string& exerciseId, AnswerList& answers, int& answered) const = 0;

    // A phone's written answer and the teacher's projected photos, taken from their posts.
    virtual bool OnWrittenAnswerPost(const PostedParts& parts, AnswerInfo& answer) = 0;
    virtual bool OnProjectImagesPost(const PostedParts& parts) = 0;
    // The remote's choice of day ("year-month-day") or lesson, handed to the UI thread.
    virtual void PostSelectDate(const std::string& date) = 0;
    virtual void PostSelectCourse(const std::string& courseId) = 0;
    // The current window paged, or given key command `code`; false without a lesson window.
    virtual bool PageCurrentWindow(bool backwards) = 0;
    virtual bool KeyCurrentWindow(int code) = 0;
    // The remote's tab control: "restore" of an existing tab is true with a copy of its current resource
    // in `info`.
    virtual bool OnTabControlRequest(const QueryMap& query, std::vector<CourseResInfo>& info) = 0;
    // The remote's "open"; `listed`: the lesson's shown rows list the resource.
    virtual bool OpenRemoteResource(const QueryMap& query, bool inGroup, bool listed) = 0;
    // The lesson tab of `courseId` closed with its windows; false without that tab.
    virtual bool CloseCourseTabOf(const std::string& courseId) = 0;
};
