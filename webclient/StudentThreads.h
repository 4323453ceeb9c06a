#pragma once

// The two student workers of the web service client. When the teacher chooses a class online, the
// information thread refreshes the class's students from the service into the store and hands over to
// the picture thread, which makes sure every student's picture is in the cache and then tells the
// controller window (UWM_CLASS_STUDENTS_UPDATED with a heap copy of the class id) to reload the
// class's students. A failed query tells the window the same, so that it reloads what the store
// holds. Both workers belong to the thread registry once started; a stop ends them at their next
// check without telling anyone.

#include "datastore/DbRecords.h"
#include "foundation/SharedHandle.h"
#include "foundation/ThreadBase.h"

#include <windows.h>

#include <memory>
#include <string>

class CDbManager;
class WebApiClient;

// Posts UWM_CLASS_STUDENTS_UPDATED with a heap copy of the class id to `window`.
void NotifyClassStudentsUpdated(HWND window, const std::string& classid);

class CStuInfoQryThread : public Utils::CThreadBase {
public:
    explicit CStuInfoQryThread(WebApiClient* client);

    // Set before each start; the lists are made new for each run, since the previous run's picture
    // thread may still read the old ones. `ended` is an event the run sets as its last step, once it
    // no longer uses the client.
    void Prepare(const std::string& classid, const SharedHandle& ended);
    const std::string& ClassId() const { return m_classid; }

    unsigned Run() override;

private:
    WebApiClient* m_client;
    std::string m_classid;
    std::shared_ptr<StudentList> m_stored;
    std::shared_ptr<StudentList> m_fetched;
    SharedHandle m_ended;
};

class CStuPicCacheThread : public Utils::CThreadBase {
public:
    CStuPicCacheThread();

    // The pictures' paths are recorded in `store`, which outlives the run.
    void Prepare(CDbManager& store, const std::string& classid, const std::string& userId,
                 const std::shared_ptr<StudentList>& stored, const std::shared_ptr<StudentList>& fetched, HWND window);

    unsigned Run() override;

private:
    CDbManager* m_store = nullptr;
    std::string m_classid;
    std::string m_userId;
    std::shared_ptr<StudentList> m_fetched;
    std::shared_ptr<StudentList> m_stored;
    HWND m_window = nullptr;
};
