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
#include "classroomserver/LessonWindowState.h"
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// A class's students as the controller loaded them: copies, in the class's order and by uid.
struct StudentsOfClass {
    std::string classId;
    StudentList list;
    std::map<std::string, std::shared_ptr<StudentInfo>> byUid;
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
    // The chosen lesson's section id; empty without a lesson.
    std::string jieid;
    // The lesson is held online: the exercise group's remote actions are refused meanwhile.
    bool lessonOnline = false;

    // The lesson window, to post its actions to; null while there is none. The day it shows
    // ("year-month-day"), and what it shows; null without a lesson window.
    HWND lessonWindow = nullptr;
    std::string lessonWindowDay;
    std::shared_ptr<const LessonWindowState> shown;
    // Copies of the opened course tabs' lessons, in the order the tabs were first made current; null for
    // a tab without one.
    std::vector<std::shared_ptr<const CourseInfo>> openedTabLessons;
    // The current resource's neighbours in its course tab; null at that end of the tab, or without a
    // current resource or its tab.
    CourseResPtr previousRes;
    CourseResPtr nextRes;

    // The class's students, of the class named (which may be one left since); null before any were
    // loaded. `studentsSettled`: no load of the current class's students is to come any more (they are
    // loaded, or their load ended without them).
    std::shared_ptr<const StudentsOfClass> students;
    bool studentsSettled = true;

    // The current class's student of that uid; null when the class has none (as far as loaded).
    std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) const
    {
        if (!students || students->classId != classId)
            return nullptr;
        const auto found = students->byUid.find(uid);
        return found != students->byUid.end() ? found->second : nullptr;
    }
    // The current class's students, in the class's order (as far as loaded).
    StudentList ClassStudents() const
    {
        return students && students->classId == classId ? students->list : StudentList();
    }
    // The lesson of that id among the opened course tabs' and the stored day's; null when neither holds
    // it. A resource's own lesson, which the lesson window may have left for another lesson or day.
    std::shared_ptr<const CourseInfo> FindLesson(const std::string& lessonId) const
    {
        if (lessonId.empty())
            return nullptr;
        for (const auto& lesson : openedTabLessons) {
            if (lesson && lesson->id == lessonId)
                return lesson;
        }
        if (lessons && lessons->classId == classId) {
            for (const auto& lesson : lessons->lessons) {
                if (lesson && lesson->id == lessonId)
                    return lesson;
            }
        }
        return nullptr;
    }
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

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_published;
    std::shared_ptr<const ClassroomView> m_view;
};
