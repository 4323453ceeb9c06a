#pragma once

// What the controller gives an exercise's answering, stood in for by tests and benches that run the
// overlay without one: a signed-in class of 60 online, and an exercise frame that takes the answering
// context it is given instead of asking the controller for one.

#include "datastore/DbManager.h"
#include "interaction/AnswerContext.h"
#include "interaction/OpenXtFrame.h"
#include "webclient/WebApiClient.h"

#include <memory>
#include <string>

namespace AnswerTesting {

// Class 7001 of 60 students ("学生" and the uid), online with a signed-in client; every uid of the class
// is one of its students. No answers are collected from elsewhere and no receivers run.
class OnlineClassContext : public AnswerContext {
public:
    OnlineClassContext(CDbManager* store, WebApiClient* client) : m_store(store), m_client(client) { }
    std::string GetClassId() override { return "7001"; }
    std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) override
    {
        if (uid.compare(0, 4, "7001") != 0)
            return nullptr;
        auto student = std::make_shared<StudentInfo>();
        student->uid = uid;
        student->realname = "学生" + uid;
        student->classid = "7001";
        return student;
    }
    int GetClassSize() override { return 60; }
    std::string GetLessonJieid(const CourseResInfo*) override { return "330"; }
    CourseResPtr GetCurrentResource() override { return nullptr; }
    bool IsOnline() override { return true; }
    WebApiClient* GetWebClient() override { return m_client; }
    CDbManager* GetStore() override { return m_store; }
    bool CollectExerciseAnswers(const std::string&, const std::string&, AnswerList&, int&) override { return false; }
    void SetResAnswerStats(const CourseResPtr&, int, int) override { }
    void EnableReceivers(bool) override { }

private:
    CDbManager* m_store;
    WebApiClient* m_client;
};

// The exercise frame of a lesson in class, answering through `context`.
class ContextXtFrame : public COpenXtFrame {
public:
    ContextXtFrame(CInteractWnd* host, bool openQuestion, std::shared_ptr<AnswerContext> context)
        : COpenXtFrame(host, openQuestion, false), m_context(std::move(context))
    {
    }

protected:
    bool IsPreviewOnly() const override { return false; }
    std::string GetClassId() const override { return m_context->GetClassId(); }
    CDbManager* GetStore() const override { return m_context->GetStore(); }
    std::shared_ptr<AnswerContext> MakeAnswerContext() const override { return m_context; }

private:
    std::shared_ptr<AnswerContext> m_context;
};

} // namespace AnswerTesting
