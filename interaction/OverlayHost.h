#pragma once

// OverlayHost: what the classroom interaction (the open-resource windows and their manager, the
// overlays, their frames and popups, the answering and race contexts) needs of the controller, and
// nothing more. The controller implements it; the program hands it to the open-resource window manager,
// and a window reaches it through that manager (ResWndOwner::GetOverlayHost). UI thread, unless a call
// says otherwise.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class CDbManager;
class CourseTab;
class LessonWindow;
class ResourceWindow;
class WebApiClient;

class OverlayHost {
public:
    virtual ~OverlayHost() = default;

    // The window the interaction's messages to the controller go to.
    virtual HWND GetHwnd() const = 0;
    // The lesson window, null while there is none.
    virtual LessonWindow* GetLessonWindow() const = 0;

    // The resource windows' coordination with the lesson window: a window became current (its tab
    // too), its resource current; the exercise group as its window opens it.
    virtual void ActivateResourceTab(ResourceWindow& window) = 0;
    virtual void SetCurRes(const CourseResPtr& res) = 0;
    virtual std::shared_ptr<XtGroupData> BuildXtGroupData() = 0;
    // Any thread: the neighbour of `res` in its lesson's course tab, and the lesson a resource belongs to
    // (the group's pseudo lesson for the group); empty when none.
    virtual CourseResPtr GetNextResource(const CourseResPtr& res) = 0;
    virtual CourseResPtr GetPrevResource(const CourseResPtr& res) = 0;
    virtual std::shared_ptr<CourseInfo> FindCourseEntry(const CourseResPtr& res) = 0;
    // A course tab whose windows the manager closed.
    virtual int OnCourseTabClosed(CourseTab* tab) = 0;
    // Around the opening of a resource window: its resource becomes current before the window is
    // listed, and meanwhile the classroom server still finds the window before. ResourceOpening pairs them.
    virtual void BeginResourceOpening() = 0;
    virtual void EndResourceOpening() = 0;

    // The online state: signed in online; the lesson runs online too (polls run, answers are sent); the
    // lesson window only previews.
    virtual bool IsOnline() const = 0;
    virtual bool IsLessonOnline() const = 0;
    virtual bool IsPreviewOnly() const = 0;

    // Any thread: the selection, the class's students (waiting up to `milliseconds` while they are still
    // to be loaded) and the published copies the classroom server reads too.
    virtual std::string GetCurClassId() const = 0;
    virtual std::string GetCurCourseId() const = 0;
    virtual std::string GetCurSchoolId() const = 0;
    virtual StudentList GetStudents(DWORD milliseconds) = 0;
    virtual std::shared_ptr<StudentInfo> FindPublishedStudent(const std::string& uid) const = 0;
    virtual std::shared_ptr<const CourseInfo> FindPublishedLesson(const std::string& lessonId) const = 0;
    virtual CourseResPtr GetPublishedCurRes() const = 0;

    // The web client and the store.
    virtual WebApiClient& GetWebClient() = 0;
    virtual CDbManager& Store() const = 0;
    // Any thread: one entry per student of the class for the exercise (their answer, or an empty one);
    // false when the exercise is unknown or the list stays empty.
    virtual bool CollectExerciseAnswers(const std::string& lessonId, const std::string& exerciseId, AnswerList& answers,
                                        int& answered) = 0;
    // A finished answering run's counts on the resource's row of the lesson window.
    virtual void SetResAnswerStats(const CourseResPtr& res, int correct, int total) = 0;
    // A run or race (`holder`) needs the card receivers, or no longer does.
    virtual void HoldReceivers(const void* holder, bool on) = 0;
    // Sends the stored race and random-pick results; false when none was started.
    virtual bool UploadPendingRaceRandom() = 0;

    // The photos the teacher's phone posted to project: whether there are any, and the list with
    // whether it is new since the last look.
    virtual bool HasProjectionImages() = 0;
    virtual std::vector<std::wstring> TakeProjectionList(bool& newPictures) = 0;
};

// The scope of a resource window's opening (BeginResourceOpening to EndResourceOpening).
class ResourceOpening {
public:
    explicit ResourceOpening(OverlayHost& host) : m_host(host) { m_host.BeginResourceOpening(); }
    ~ResourceOpening() { m_host.EndResourceOpening(); }
    ResourceOpening(const ResourceOpening&) = delete;
    ResourceOpening& operator=(const ResourceOpening&) = delete;

private:
    OverlayHost& m_host;
};
