#include "interaction/RaceContext.h"

#include "datastore/DbManager.h"
#include "interaction/OverlayHost.h"

namespace {

// How long a random pick waits for the class's students.
const DWORD kStudentsWaitMs = 30000;

class ControllerRaceContext : public RaceContext {
public:
    explicit ControllerRaceContext(OverlayHost* controller) : m_controller(controller) { }

    std::string GetClassId() override { return m_controller->GetCurClassId(); }
    // Also asked on the classroom server's thread: the published students.
    std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) override
    {
        return m_controller->FindPublishedStudent(uid);
    }
    StudentList GetStudents() override { return m_controller->GetStudents(kStudentsWaitMs); }
    bool IsOnline() override { return m_controller->IsOnline(); }
    WebApiClient* GetWebClient() override { return &m_controller->GetWebClient(); }
    // The store the controller sends the pending results from.
    CDbManager* GetStore() override { return &m_controller->Store(); }
    std::string GetCurrentCourseId() override { return m_controller->GetCurCourseId(); }
    std::string GetSchoolId() override { return m_controller->GetCurSchoolId(); }
    CourseResPtr GetCurrentResource() override { return m_controller->GetPublishedCurRes(); }
    std::shared_ptr<const CourseInfo> FindLesson(const std::string& lessonId) override
    {
        return m_controller->FindPublishedLesson(lessonId);
    }
    // This popup's runs hold the receivers: another popup's run keeps them on after this one's end.
    void EnableReceivers(bool on) override { m_controller->HoldReceivers(this, on); }
    void UploadPendingResults() override { m_controller->UploadPendingRaceRandom(); }

private:
    OverlayHost* m_controller;
};

} // namespace

std::shared_ptr<RaceContext> MakeControllerRaceContext(OverlayHost* controller)
{
    if (!controller)
        return nullptr;
    return std::make_shared<ControllerRaceContext>(controller);
}
