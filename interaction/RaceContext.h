#pragma once

// What the race and random-pick popups ask of the program around them: the current class and its
// students, the current lesson and resource that a result names, the web client, the store and the card
// receivers. The program's context reads the controller; tests give their own. Called from the UI
// thread, the classroom server's thread and the poll threads.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <memory>
#include <string>

class CDbManager;
class OverlayHost;
class WebApiClient;

class RaceContext {
public:
    virtual ~RaceContext() = default;

    virtual std::string GetClassId() = 0;
    // Null for a student who is not in the class.
    virtual std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) = 0;
    // A copy of the class's students, once they are loaded.
    virtual StudentList GetStudents() = 0;
    // The controller is online: results are sent as soon as they are stored.
    virtual bool IsOnline() = 0;
    virtual WebApiClient* GetWebClient() = 0;
    virtual CDbManager* GetStore() = 0;
    // The controller's current lesson's id (empty without one), its school and its current resource.
    virtual std::string GetCurrentCourseId() = 0;
    virtual std::string GetSchoolId() = 0;
    virtual CourseResPtr GetCurrentResource() = 0;
    // A lesson of an open course tab or of the day shown, by id; null when neither holds it. A result
    // names the lesson of the resource it ran on, which the lesson window may no longer show.
    virtual std::shared_ptr<const CourseInfo> FindLesson(const std::string& lessonId) = 0;
    // The USB card receiver and the answer-device middleware.
    virtual void EnableReceivers(bool on) = 0;
    // Sends the stored results that wait for the service.
    virtual void UploadPendingResults() = 0;
};

// The context of `controller`, which outlives the popups given it; null without one.
std::shared_ptr<RaceContext> MakeControllerRaceContext(OverlayHost* controller);
