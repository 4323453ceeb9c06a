#include "InteractionTestSupport.h"

#include "interaction/DocViewer.h"
#include "interaction/SlideShowWatcher.h"
#include "interaction/zOffice.h"

#include <gtest/gtest.h>

#include <process.h>

using InteractionTest::PumpUntil;

namespace {

const wchar_t kShowTitle[] = L"WPS\u6f14\u793a \u5e7b\u706f\u7247\u653e\u6620 - lesson.pptx";

// A top-level window of the test's own that stands for a show window.
HWND CreateTopLevel(const wchar_t* title, DWORD exStyle, bool visible)
{
    HWND wnd = ::CreateWindowExW(exStyle, L"STATIC", title, WS_POPUP | (visible ? WS_VISIBLE : 0), 900, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    InteractionTest::PumpMessages();
    return wnd;
}

TEST(SlideShowTest, OnlyAVisibleOrdinaryWindowWithTheShowTitleIsTaken)
{
    ASSERT_EQ(FindSlideShowWindow(), nullptr);
    const struct {
        const wchar_t* title;
        DWORD exStyle;
        bool visible;
        bool taken;
    } cases[] = {
        {kShowTitle, 0, true, true},
        {L"WPS\u6f14\u793a \u5e7b\u706f\u7247\u653e\u6620", 0, true, true},
        {kShowTitle, WS_EX_TOOLWINDOW, true, false},
        {kShowTitle, 0, false, false},
        {L"WPS\u6f14\u793a \u5e7b\u706f\u7247", 0, true, false},
        {L"lesson.pptx - WPS\u6f14\u793a \u5e7b\u706f\u7247\u653e\u6620", 0, true, false},
    };
    for (const auto& c : cases) {
        const HWND wnd = CreateTopLevel(c.title, c.exStyle, c.visible);
        ASSERT_NE(wnd, nullptr);
        EXPECT_EQ(FindSlideShowWindow() == wnd, c.taken) << c.exStyle << c.visible;
        ::DestroyWindow(wnd);
    }
}

TEST(SlideShowTest, TheWatcherFindsTheShowAndEndingItClosesTheWindow)
{
    EmbeddedViewer record;
    record.type = kDocPresentation;
    ASSERT_TRUE(StartSlideShowWatcher(record));
    ::Sleep(100);
    const HWND show = CreateTopLevel(kShowTitle, 0, true);
    ASSERT_TRUE(PumpUntil([&] { return record.slideShow.load() == show; }));
    EXPECT_TRUE(PumpUntil([&] { return record.watcherDone.load(); }));
    // The watcher is in its foreground loop for seconds more, past the join's own limit: it is stopped and
    // has ended when the end returns.
    HANDLE watcher = nullptr;
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), record.watcher, ::GetCurrentProcess(), &watcher, SYNCHRONIZE,
                                  FALSE, 0));
    EXPECT_TRUE(EndSlideShow(record));
    EXPECT_EQ(::WaitForSingleObject(watcher, 0), WAIT_OBJECT_0);
    ::CloseHandle(watcher);
    EXPECT_EQ(record.watcher, nullptr);
    EXPECT_EQ(record.slideShow.load(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(show); }));
}

TEST(SlideShowTest, StartingAgainReplacesTheEarlierWatcher)
{
    EmbeddedViewer record;
    ASSERT_TRUE(StartSlideShowWatcher(record));
    HANDLE first = nullptr;
    ASSERT_TRUE(
        ::DuplicateHandle(::GetCurrentProcess(), record.watcher, ::GetCurrentProcess(), &first, SYNCHRONIZE, FALSE, 0));
    ASSERT_TRUE(StartSlideShowWatcher(record));
    EXPECT_EQ(::WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(record.stop.load());
    EXPECT_TRUE(StopSlideShowWatcher(record, 2000));
    ::CloseHandle(first);
}

// The window thread that stops the watcher is not pumping while it waits: a watcher that asked one of its
// windows for its title would wait for it, and the stop would time out.
TEST(SlideShowTest, AWindowThreadThatIsNotPumpingStopsTheWatcherAtOnce)
{
    const HWND own = CreateTopLevel(L"lesson notes", 0, true);
    EmbeddedViewer record;
    ASSERT_TRUE(StartSlideShowWatcher(record));
    ::Sleep(200); // the watcher is in its search, which looks at every top-level window
    // A watcher waiting for this thread would wait for good: a stop that ends within its bound did not.
    EXPECT_TRUE(StopSlideShowWatcher(record, 30000));
    ::DestroyWindow(own);
}

unsigned __stdcall WaitForRelease(void* release)
{
    ::WaitForSingleObject(static_cast<HANDLE>(release), INFINITE);
    return 0;
}

TEST(SlideShowTest, AWatcherThatDoesNotStopKeepsTheRecordAlive)
{
    // A thread that stands for a watcher hanging inside a window call.
    const HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ViewerHandle* handle = new ViewerHandle;
    handle->viewer.reset(new EmbeddedViewer);
    EmbeddedViewer* record = handle->viewer.get();
    record->type = kDocPresentation;
    record->viewer = new zOffice;
    const LONG sites = zOffice::LiveCount();
    record->watcher = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitForRelease, release, 0, nullptr));
    ASSERT_NE(record->watcher, nullptr);

    EXPECT_FALSE(CloseDocViewer(handle));
    // Nothing was freed or closed under the thread.
    EXPECT_TRUE(record->stop.load());
    EXPECT_NE(record->watcher, nullptr);
    EXPECT_NE(record->viewer, nullptr);
    EXPECT_EQ(zOffice::LiveCount(), sites);

    ::SetEvent(release);
    EXPECT_TRUE(CloseViewer(*record));
    EXPECT_EQ(record->watcher, nullptr);
    EXPECT_EQ(record->viewer, nullptr);
    EXPECT_EQ(zOffice::LiveCount(), sites - 1);
    delete record;
    ::CloseHandle(release);
}

} // namespace
