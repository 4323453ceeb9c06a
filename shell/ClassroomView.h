#pragma once

// ClassroomView: what the classroom server's thread reads of the controller, as the UI thread last
// published it. The UI thread owns the controller's state and rewrites it at any moment; the server never
// reads that state in place and never waits on the UI thread to read it. Instead the UI thread publishes
// a whole new view each time something in it changes, and a request takes the view of that moment: a
// busy UI thread leaves the last view readable, and one request never sees half of one state and half
// of another.
//
// A view is immutable once published; its records are copies that no other thread writes.

#include "datastore/CacheFolders.h"
#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// A day's lessons as the controller stored them for the lesson window: copies, with the class and the
// day they are of.
struct LessonsOfDay {
    std::string classId;
    std::string day;
    CourseList lessons;
};

// A lesson's resources as the controller stored them, with the lesson they are of.
struct ResourcesOfLesson {
    std::string lessonId;
    ClassResInfo resources;
};

struct ClassroomView {
    // A lesson window whose dialog is up, and the server enabled.
    bool lessonWindowReady = false;
    std::string classId;
    // The signed-in teacher: uid, and the name the remote shows (UTF-8).
    std::string teacherUid;
    std::string teacherName;
    // The signed-in teacher's cache folders; null before a sign-in.
    std::shared_ptr<CCacheUtil> userCache;
    // A copy of the current resource; null when none was opened.
    CourseResPtr curRes;
    // A resource window is being opened: curRes is still the one before, and the window in front
    // changes once the new one is listed among the open windows.
    bool resourceWindowOpening = false;
    // The day the lesson window shows ("year-month-day") and the chosen lesson (empty: none).
    std::string day;
    std::string lessonId;
    // The lessons and the resources stored last; null while they are fetched. Each names what it is of,
    // which a request compares with the day and the lesson above.
    std::shared_ptr<const LessonsOfDay> lessons;
    std::shared_ptr<const ResourcesOfLesson> resources;
};

// The one published view. Publish and Read are short and may be called from any thread; the controller
// publishes from the UI thread only, and never waits for a settled view itself.
class ClassroomViewBoard {
public:
    ClassroomViewBoard() : m_view(std::make_shared<const ClassroomView>()) { }

    void Publish(ClassroomView view)
    {
        auto published = std::make_shared<const ClassroomView>(std::move(view));
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_view.swap(published);
        }
        m_published.notify_all();
    }

    std::shared_ptr<const ClassroomView> Read() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_view;
    }

    // The first view for which `reached` holds, waiting at most `ms` for it; after that, the view of that
    // moment. `reached` runs under the board's lock: it only looks at the view.
    std::shared_ptr<const ClassroomView> ReadWhen(const std::function<bool(const ClassroomView&)>& reached,
                                                  DWORD ms) const
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_published.wait_for(lock, std::chrono::milliseconds(ms), [&] { return reached(*m_view); });
        return m_view;
    }
    // The view once no resource window is being opened, waiting at most `ms` for the opening to end.
    std::shared_ptr<const ClassroomView> ReadSettled(DWORD ms) const
    {
        return ReadWhen([](const ClassroomView& view) { return !view.resourceWindowOpening; }, ms);
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_published;
    std::shared_ptr<const ClassroomView> m_view;
};
