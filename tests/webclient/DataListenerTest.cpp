/*
 * Checks that the outcomes of web requests reach a window as posted messages carrying a heap
 * block. Each test creates a message-only window on its own thread and reads that thread's queue
 * directly with PeekMessageW, so no window procedure takes part. A block belongs to the sender
 * until the post succeeds, then to the queued message, and finally to whoever calls TakeOwned on
 * its lParam.
 */
#include "webclient/DataListener.h"

#include "foundation/OwnedMessage.h"
#include "webclient/WebClientMessages.h"

#include <gtest/gtest.h>

namespace {

// A message-only window on the test thread, whose queue the test reads.
class MessageWindow {
public:
    MessageWindow()
    {
        m_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~MessageWindow()
    {
        if (m_window)
            DestroyWindow(m_window);
    }
    HWND Handle() const { return m_window; }
    void Destroy()
    {
        // The handle is cleared afterwards so that the destructor does not destroy the window a
        // second time.
        DestroyWindow(m_window);
        m_window = nullptr;
    }

private:
    HWND m_window;
};

// Counts destructions in a variable outside the object, so a test can tell when a block is freed
// although it has given the pointer away.
struct Counted {
    explicit Counted(int* deleted) : deleted(deleted) { }
    ~Counted() { ++*deleted; }
    int* deleted;
};

} // namespace

TEST(DataListenerTest, EachReportIsPostedAsItsMessageWithTheBlock)
{
    MessageWindow window;
    ASSERT_NE(nullptr, window.Handle());
    MyDataListener listener(window.Handle());

    auto login = std::make_unique<LoginThreadParam>();
    login->error = "失败";
    // The raw address is noted before the move, which leaves the unique_ptr empty; it is compared
    // with lParam later.
    void* loginBlock = login.get();
    listener.OnLoginDone(0, "ignored", std::move(login));
    auto lesson = std::make_unique<StartLessonParam>();
    void* lessonBlock = lesson.get();
    listener.OnStartLessonDone(1, "", std::move(lesson));
    auto courses = std::make_unique<CourseListQueryParam>();
    void* coursesBlock = courses.get();
    listener.OnCourseListDone(1, "", std::move(courses));
    auto resources = std::make_unique<ClassResQueryParam>();
    void* resourcesBlock = resources.get();
    listener.OnClassResDone(0, "", std::move(resources));

    const struct {
        UINT message;
        WPARAM result;
        void* block;
    } expected[] = {
        {UWM_LOGIN_RESULT, 0, loginBlock},
        {UWM_START_LESSON_RESULT, 1, lessonBlock},
        {UWM_COURSE_LIST_RESULT, 1, coursesBlock},
        {UWM_CLASS_RES_RESULT, 0, resourcesBlock},
    };
    // Posted messages come out in the order they were posted, so the table must list them in the
    // order of the calls above.
    for (const auto& e : expected) {
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, window.Handle(), 0, 0, PM_REMOVE));
        EXPECT_EQ(e.message, msg.message);
        EXPECT_EQ(e.result, msg.wParam);
        EXPECT_EQ(e.block, reinterpret_cast<void*>(msg.lParam));
    }
    EXPECT_EQ(0x828Au, UWM_LOGIN_RESULT);
    EXPECT_EQ(0x8292u, UWM_START_LESSON_RESULT);
    EXPECT_EQ(0x8291u, UWM_COURSE_LIST_RESULT);
    EXPECT_EQ(0x8296u, UWM_CLASS_RES_RESULT);
    // The receiver takes each block and frees it.
    Utils::TakeOwned<LoginThreadParam>(reinterpret_cast<LPARAM>(loginBlock));
    Utils::TakeOwned<StartLessonParam>(reinterpret_cast<LPARAM>(lessonBlock));
    Utils::TakeOwned<CourseListQueryParam>(reinterpret_cast<LPARAM>(coursesBlock));
    Utils::TakeOwned<ClassResQueryParam>(reinterpret_cast<LPARAM>(resourcesBlock));
}

TEST(DataListenerTest, BlockPostedToAGoneWindowIsFreedNotLost)
{
    MessageWindow window;
    // Copied first, because Destroy() clears the member and the post needs the stale handle.
    const HWND gone = window.Handle();
    window.Destroy();
    int deleted = 0;
    EXPECT_FALSE(Utils::PostOwned(gone, UWM_COURSE_LIST_RESULT, 1, std::make_unique<Counted>(&deleted)));
    EXPECT_EQ(1, deleted);

    MessageWindow live;
    EXPECT_TRUE(Utils::PostOwned(live.Handle(), UWM_COURSE_LIST_RESULT, 1, std::make_unique<Counted>(&deleted)));
    // Still 1 from the failed post: a block waiting in the queue is alive until TakeOwned takes it
    // below.
    EXPECT_EQ(1, deleted);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, live.Handle(), 0, 0, PM_REMOVE));
    Utils::TakeOwned<Counted>(msg.lParam);
    EXPECT_EQ(2, deleted);
}
