#include "interaction/AnswerContext.h"

#include "datastore/AnswerLesson.h"
#include "datastore/DbManager.h"
#include "interaction/OverlayHost.h"

namespace {

// How long the class size waits for the class's students.
const DWORD kStudentsWaitMs = 30000;

class ControllerAnswerContext : public AnswerContext {
public:
    explicit ControllerAnswerContext(OverlayHost* controller) : m_controller(controller) { }

    std::string GetClassId() override { return m_controller->GetCurClassId(); }
    // Also asked on the classroom server's thread: the published students.
    std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) override
    {
        return m_controller->FindPublishedStudent(uid);
    }
    int GetClassSize() override { return static_cast<int>(m_controller->GetStudents(kStudentsWaitMs).size()); }
    std::string GetLessonJieid(const CourseResInfo* res) override
    {
        if (!res)
            return std::string();
        const std::shared_ptr<const CourseInfo> lesson = m_controller->FindPublishedLesson(AnswerLessonId(*res));
        return lesson ? lesson->jieid : res->jieid;
    }
    CourseResPtr GetCurrentResource() override { return m_controller->GetPublishedCurRes(); }
    bool IsOnline() override { return m_controller->IsOnline() && m_controller->IsLessonOnline(); }
    WebApiClient* GetWebClient() override { return &m_controller->GetWebClient(); }
    // The store the controller keeps the class's answers in.
    CDbManager* GetStore() override { return &m_controller->Store(); }
    bool CollectExerciseAnswers(const std::string& lessonId, const std::string& exerciseId, AnswerList& answers,
                                int& answered) override
    {
        return m_controller->CollectExerciseAnswers(lessonId, exerciseId, answers, answered);
    }
    void SetResAnswerStats(const CourseResPtr& res, int correct, int total) override
    {
        m_controller->SetResAnswerStats(res, correct, total);
    }
    // This popup's runs hold the receivers: another popup's run keeps them on after this one's end.
    void EnableReceivers(bool on) override { m_controller->HoldReceivers(this, on); }

private:
    OverlayHost* m_controller;
};

} // namespace

std::shared_ptr<AnswerContext> MakeControllerAnswerContext(OverlayHost* controller)
{
    if (!controller)
        return nullptr;
    return std::make_shared<ControllerAnswerContext>(controller);
}
