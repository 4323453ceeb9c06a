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
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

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

    // The view once no resource window is being opened, waiting at most `ms` for the opening to end;
    // after that, the view of that moment.
    std::shared_ptr<const ClassroomView> ReadSettled(DWORD ms) const
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_published.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_view->resourceWindowOpening; });
        return m_view;
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_published;
    std::shared_ptr<const ClassroomView> m_view;
};
