#pragma once

// What the answering popup asks of the program around it: the current class, its students, lesson and
// resource, whether the lesson runs online, the web client, the store and the card receivers. The
// program's context reads the controller; tests give their own. Called from the UI thread, the
// classroom server's thread and the poll threads.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <memory>
#include <string>

class CDbManager;
class OverlayHost;
class WebApiClient;

class AnswerContext {
public:
    virtual ~AnswerContext() = default;

    virtual std::string GetClassId() = 0;
    // Null for a student who is not in the class.
    virtual std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) = 0;
    // Waits for the class's students to be loaded.
    virtual int GetClassSize() = 0;
    // The section of the resource's own lesson, which the lesson window may have left since; without a
    // resource, or its lesson not known, the section the resource was listed with.
    virtual std::string GetLessonJieid(const CourseResInfo* res) = 0;
    // The resource the controller has current; its lesson and usage type key the answers.
    virtual CourseResPtr GetCurrentResource() = 0;
    // The controller and the lesson are online: polls run and answers are sent.
    virtual bool IsOnline() = 0;
    virtual WebApiClient* GetWebClient() = 0;
    virtual CDbManager* GetStore() = 0;
    // One record per student of the class for the exercise of the lesson (their answer, or an empty one
    // with the answered mark "0"); `answered` counts the real answers. False for an unknown exercise.
    virtual bool CollectExerciseAnswers(const std::string& lessonId, const std::string& exerciseId, AnswerList& answers,
                                        int& answered) = 0;
    // A finished run's counts for the resource's row in the lesson window.
    virtual void SetResAnswerStats(const CourseResPtr& res, int correct, int total) = 0;
    // The USB card receiver and the answer-device middleware.
    virtual void EnableReceivers(bool on) = 0;
};

// The context of `controller`, which outlives the popups given it; null without one.
std::shared_ptr<AnswerContext> MakeControllerAnswerContext(OverlayHost* controller);
