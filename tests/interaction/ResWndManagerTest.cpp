// The open-resource list over real windows: which window a resource gets, the rules that refuse or
// reuse, the window limit, previous and next, closing a course tab (by the overlay's button and from the
// classroom server's thread), the remote tab control, browser materials, and lookups that outlive a close.

#include "datastore/BrowserMaterials.h"
#include "datastore/CachedFiles.h"
#include "datastore/DbManager.h"
#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractWnd.h"
#include "interaction/LayeredFrame.h"
#include "interaction/OpenDocWnd.h"
#include "interaction/OpenImgWnd.h"
#include "interaction/OpenResWndLimits.h"
#include "interaction/OpenXtFrame.h"
#include "interaction/OpenXtWnd.h"
#include "interaction/OverlayFrames.h"
#include "interaction/RacingDlg.h"
#include "shell/AppMessages.h"

#include "tests/interaction/InteractionTestSupport.h"
#include "tests/interaction/ResWndManagerSupport.h"
#include "tests/interaction/ResWndTestSupport.h"
#include "tests/interaction/WidgetTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/AnswerContexts.h"
#include "tests/support/TempFolder.h"
#include "tests/vqpdf/PdfFixtures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

using namespace ResWndManagerTest;

namespace {

const std::string kOfficePages = "page one\fpage two\fpage three";

// The stored bytes have to suit the viewer that will load them: a real two-page PDF or a real
// picture, and the plain text with form feeds for any other type.
std::string BytesFor(const std::wstring& fileType)
{
    if (fileType == L".pdf")
        return PdfFixture::Make(PdfFixture::ColouredPages(2, 200, 150));
    if (fileType == L".png" || fileType == L".jpg")
        return ResWndTest::MakePng(64, 48, [](int, int) { return 0xFF3366CCu; });
    return kOfficePages;
}

// A material of the course with its cached file (none when `cached` is false).
CourseResPtr Material(const std::string& id, const std::string& course, const std::wstring& fileType,
                      bool cached = true)
{
    CourseResPtr res = ResWndTest::StoreMaterial(id, L"资料" + Utils::Utf8ToWide(id), fileType,
                                                 cached ? BytesFor(fileType) : std::string());
    // A failed store gives null, which is passed on so that the test can assert on it. The course
    // id is put on the returned record after the store call.
    if (res)
        res->kcid = course;
    return res;
}

// With `stored` false this call saves no row, so opening the record has to fail at the store
// lookup. The returned record itself looks the same either way; the caller may still change its
// title or group before opening it.
CourseResPtr Exercise(const std::string& id, const std::string& course, bool stored = true)
{
    if (stored) {
        XTInfo xt;
        xt.id = id;
        xt.tg = "<p>一加一等于几？</p>";
        xt.tx = "danxt";
        xt.title = xt.tg;
        // The tick count alone could repeat for two exercises saved within one tick, so the id is
        // appended to keep their stamps different.
        xt.update_time = std::to_string(GetTickCount()) + id;
        EXPECT_TRUE(CDbManager::GetInstance()->SaveExercise(xt));
    }
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = id;
    res->kcid = course;
    res->zyqf = "2";
    res->tx = "danxt";
    res->title = L"习题";
    return res;
}

// A null pointer or a destroyed window counts as not visible. A false result therefore does not
// show that the window still exists; tests that care about that also check the window count or the
// handle.
bool Visible(const std::shared_ptr<COPenResWnd>& wnd)
{
    return wnd && wnd->IsWindow() && IsWindowVisible(wnd->GetHwnd());
}

// Each test gets its own data root, controller, fake lesson window and list. Members are destroyed
// in reverse order, so the list declared last goes before the controller it refers to, and the
// data root goes after both.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WidgetTest::EnsureGdiplus();
        ASSERT_TRUE(m_root.Ok());
        // The overlay factory is in place before a test can open a window. Tests that need other
        // frames replace it at the start of their body, before their first Open, because a
        // window's overlay frame is built as the window is made.
        InstallOverlayFrames();
        m_lesson = &m_controller.GiveLesson();
        m_manager = std::make_unique<Manager>(m_controller);
    }

    void TearDown() override
    {
        // The order matters: windows close first, then the messages those closes posted run while
        // the list still exists, and then the list goes. The factory is cleared last. One test's
        // factory holds a reference to a local of its body, so no window may be opened during the
        // teardown.
        m_manager->CloseAll();
        InteractionTest::PumpMessages();
        m_manager.reset();
        CInteractWnd::SetOverlayFrameFactory(nullptr);
    }

    // Opens the resources one after another (each must open) with no limit in the way.
    void OpenAll(const std::vector<CourseResPtr>& resources)
    {
        // The setup may need more windows than the limit under test. From the second round of the
        // window-limit test the saved value is 2 while up to five windows open here, so the limit
        // is lifted to 30 and then put back.
        const int limit = m_manager->limit;
        m_manager->limit = 30;
        for (const CourseResPtr& res : resources)
            ASSERT_TRUE(m_manager->Open(res)) << res->zyid;
        m_manager->limit = limit;
    }

    // The ids come in the order of the list's snapshot. The window-limit test compares that order
    // too, expecting the windows that remain in the order they were opened, with the newest last.
    std::vector<std::string> OpenIds()
    {
        std::vector<std::string> ids;
        for (const CourseResPtr& res : m_manager->SnapshotResources())
            ids.push_back(res->zyid);
        return ids;
    }

    // Returns null when the resource has no window or the window has no overlay. The local shared
    // reference ends with this call, so the frame pointer may be used only while the window stays
    // in the list.
    CLayeredFrame* FrameOf(const CourseResPtr& res)
    {
        const std::shared_ptr<COPenResWnd> wnd = m_manager->FindWindow(res);
        return wnd && wnd->GetOverlay() ? wnd->GetOverlay()->GetFrame() : nullptr;
    }

    ResWndTest::DataRootScope m_root;
    InteractionTest::OleScope m_ole;
    // Catches the message boxes that are really shown on screen, such as those of a document
    // window that fails to load. The list's own messages go through the overridden ShowMessage and
    // end up in m_manager->boxes instead, so a test has to look in the right one of the two.
    ShellTest::MessageBoxWatcher m_windowBoxes;
    Controller m_controller;
    // Not owned: the controller holds the lesson window, and this is the typed pointer to it.
    FakeLesson* m_lesson = nullptr;
    std::unique_ptr<Manager> m_manager;
};

TEST(OpenResWndLimitTest, TheLimitFollowsTheFreeMemoryBetweenOneAndThirty)
{
    // The rows agree with whole hundreds of megabytes minus one, held between 1 and 30: 299 gives
    // 2 - 1 = 1, 300 gives 3 - 1 = 2, 1099 gives 10 - 1 = 9, and 3100 is the first value here to
    // reach 30. The rows 0 and 150 would fall below 1 and are lifted to it.
    const struct {
        uint64_t mb;
        int limit;
    } cases[] = {{0, 1}, {150, 1}, {199, 1}, {200, 1}, {299, 1}, {300, 2}, {1099, 9}, {3100, 30}, {64000, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(c.limit, MaxOpenResWndCountFor(c.mb)) << c.mb;
    EXPECT_GE(GetMaxOpenResWndCount(), 1);
    EXPECT_LE(GetMaxOpenResWndCount(), 30);
    // Free memory can change between two calls, yet the answer has to stay the same.
    EXPECT_EQ(GetMaxOpenResWndCount(), GetMaxOpenResWndCount());
}

TEST_F(ManagerTest, EachKindOfResourceGetsItsWindowClass)
{
    const struct {
        const wchar_t* fileType;
        bool document;
    } cases[] = {{L".pdf", true},  {L".docx", true}, {L".xlsx", true},
                 {L".pptx", true}, {L".png", false}, {L".jpg", false}};
    int number = 0;
    for (const auto& c : cases) {
        // The ids run from kind-1 to kind-6, so no two rows are the same resource and each Open
        // has to make a new window.
        const CourseResPtr res = Material("kind-" + std::to_string(++number), "lesson-1", c.fileType);
        ASSERT_TRUE(res);
        ASSERT_TRUE(m_manager->Open(res)) << c.fileType;
        const std::shared_ptr<COPenResWnd> wnd = m_manager->FindWindow(res);
        ASSERT_TRUE(wnd) << c.fileType;
        // Both casts are checked for each type, so a window that is neither class, or the wrong
        // one, fails.
        EXPECT_EQ(c.document, dynamic_cast<COpenDocWnd*>(wnd.get()) != nullptr) << c.fileType;
        EXPECT_EQ(!c.document, dynamic_cast<COpenImgWnd*>(wnd.get()) != nullptr) << c.fileType;
        EXPECT_TRUE(CourseResInfo::IsSameResource(*res, *m_manager->GetCurrentRes()));
        // This compares pointers: the controller has to hold the very record that was opened, not
        // an equal copy.
        EXPECT_EQ(res, m_controller.m_curRes);
    }
    // One window in front, the others open behind it; the tab knows its current resource.
    int visible = 0;
    for (const CourseResPtr& res : m_manager->SnapshotResources())
        visible += Visible(m_manager->FindWindow(res)) ? 1 : 0;
    EXPECT_EQ(1, visible);
    EXPECT_EQ(6u, m_manager->GetWindowCount());
    // No tab was added by hand. The fake lesson window made this one in OpenCourseTab when the
    // first material was opened, and the later materials of the same course reused it.
    ASSERT_TRUE(m_lesson->FindCourseTab("lesson-1"));
    EXPECT_EQ("kind-6", m_lesson->FindCourseTab("lesson-1")->GetCurrentRes()->zyid);

    const CourseResPtr exercise = Exercise("kind-xt", "lesson-1");
    auto requirement = std::make_shared<CourseResInfo>();
    requirement->zyid = "kind-req";
    requirement->kcid = "lesson-1";
    requirement->zyqf = "4";
    requirement->content = "<p>读课文</p>";
    requirement->title = L"作业要求";
    // A requirement, marked "4" where an exercise has "2", has its text in the record and no row
    // in the exercise store. It still has to open, and in the same window class as an exercise.
    for (const CourseResPtr& res : {exercise, requirement}) {
        ASSERT_TRUE(m_manager->Open(res)) << res->zyid;
        EXPECT_TRUE(dynamic_cast<COpenXtWnd*>(m_manager->FindWindow(res).get())) << res->zyid;
    }
    EXPECT_TRUE(m_windowBoxes.Boxes().empty());
}

TEST_F(ManagerTest, TheCurrentResourceAgainDoesNothingAndAHiddenWindowIsRestored)
{
    const CourseResPtr first = Material("again-1", "lesson-1", L".pdf");
    const CourseResPtr second = Material("again-2", "lesson-1", L".png");
    OpenAll({first, second});
    // Both windows are kept so that the later checks can tell a restored window from a new one
    // made for the same resource. The second was opened last, so it is the one in front.
    const auto firstWnd = m_manager->FindWindow(first);
    const auto secondWnd = m_manager->FindWindow(second);
    EXPECT_FALSE(Visible(firstWnd));
    EXPECT_TRUE(Visible(secondWnd));

    // A copy of the record is the same resource.
    auto copy = std::make_shared<CourseResInfo>(*second);
    EXPECT_TRUE(m_manager->Open(copy));
    // The count would be 3 if the list compared pointers, since the copy is a different object
    // with the same ids.
    EXPECT_EQ(2u, m_manager->GetWindowCount());
    EXPECT_TRUE(Visible(secondWnd));
    EXPECT_FALSE(Visible(firstWnd));

    EXPECT_TRUE(m_manager->Open(first));
    EXPECT_EQ(firstWnd, m_manager->FindWindow(first));
    EXPECT_TRUE(Visible(firstWnd));
    EXPECT_FALSE(Visible(secondWnd));
    EXPECT_EQ("again-1", m_manager->GetCurrentRes()->zyid);

    // Escape hides the window: no current resource, the window stays listed, and opening brings it back.
    SendMessageW(firstWnd->GetHwnd(), WM_KEYUP, VK_ESCAPE, 0);
    // The key message was sent, not posted, so its handler has already run and the result can be
    // checked without pumping messages.
    EXPECT_FALSE(Visible(firstWnd));
    EXPECT_EQ(nullptr, m_manager->GetCurrentRes());
    EXPECT_EQ(2u, m_manager->GetWindowCount());
    EXPECT_TRUE(m_manager->Open(first));
    EXPECT_TRUE(Visible(firstWnd));
    EXPECT_EQ(2u, m_manager->GetWindowCount());
}

TEST_F(ManagerTest, ATwentyFirstCourseGetsTheTabLimitBoxWhileACourseWithATabOpens)
{
    // The box names the limit that refuses, however many tabs the strip shows at its width.
    m_lesson->maxTabs = 15;
    // The tabs are added straight to the fake, without windows, so the course limit is reached
    // while the window count is still 0. The strip's own figure of 15 differs from the limit,
    // which shows that the number in the message is not taken from the strip.
    for (int i = 1; i <= OpenResWndManager::kTabPanelLimit; ++i)
        m_lesson->AddTab("course-" + std::to_string(i), {});
    const CourseResPtr outside = Material("limit-out", "course-21", L".pdf");
    EXPECT_FALSE(m_manager->Open(outside));
    EXPECT_EQ(0u, m_manager->GetWindowCount());
    ASSERT_EQ(1u, m_manager->boxes.size());
    EXPECT_EQ(L"已打开的课程或作业标签数量超过限定数：20,\n请关闭部分打开的课程或作业标签后再试！",
              m_manager->boxes[0].text);
    EXPECT_EQ(L"温馨提示：", m_manager->boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), m_manager->boxes[0].type);

    // This course already has one of the tabs, so no further tab is needed and the limit does not
    // apply. The count of boxes stays at the one from the refusal.
    const CourseResPtr inside = Material("limit-in", "course-7", L".pdf");
    EXPECT_TRUE(m_manager->Open(inside));
    EXPECT_TRUE(m_manager->FindWindow(inside));
    EXPECT_EQ(1u, m_manager->boxes.size());
}

TEST_F(ManagerTest, AnExerciseMissingFromTheStoreShowsItsCutTitleAndLeavesTheCurrentWindowInFront)
{
    const CourseResPtr shown = Material("missing-shown", "lesson-1", L".pdf");
    OpenAll({shown});
    const struct {
        const wchar_t* title;
        const wchar_t* text;
    } cases[] = {
        {L"短标题", L"习题：短标题 打开失败！"},
        {L"一二三四五六七八九十一二三四五六七八九十", L"习题：一二三四五六七八九十一二三四五六七八九十 打开失败！"},
        {L"一二三四五六七八九十一二三四五六七八九十多",
         L"习题：一二三四五六七八九十一二三四五六七八九十... 打开失败！"},
    };
    // The titles lie on both sides of the cut. The second has exactly 20 characters and appears
    // whole; the third has 21, so its last character is dropped and "..." follows the first 20.
    for (const auto& c : cases) {
        m_manager->boxes.clear();
        // The rounds share one id because none of them saves it. Storing it once would let the
        // later rounds open and break the test.
        const CourseResPtr missing = Exercise("missing-xt", "lesson-1", false);
        missing->title = c.title;
        EXPECT_FALSE(m_manager->Open(missing));
        ASSERT_EQ(1u, m_manager->boxes.size());
        EXPECT_EQ(c.text, m_manager->boxes[0].text);
        EXPECT_EQ(L"温馨提示：", m_manager->boxes[0].caption);
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), m_manager->boxes[0].type);
    }
    // The refusal must come before the list touches the current window: the PDF is still the one
    // window, still visible and still the current resource.
    EXPECT_EQ(1u, m_manager->GetWindowCount());
    EXPECT_TRUE(Visible(m_manager->FindWindow(shown)));
    EXPECT_EQ("missing-shown", m_manager->GetCurrentRes()->zyid);
}

TEST_F(ManagerTest, ADocumentWhoseDownloadFailsLeavesOnlyItsMessage)
{
    // The material's record is stored but its file is not, so opening has to try a download, which
    // fails here.
    const CourseResPtr unavailable = Material("fails", "lesson-1", L".docx", false);
    EXPECT_FALSE(m_manager->Open(unavailable));
    EXPECT_EQ(0u, m_manager->GetWindowCount());
    EXPECT_EQ(nullptr, m_manager->GetCurrentRes());
    // The message is shown as a real box, so the watcher has it. Exactly one is expected: a second
    // report of the same failure would be a nuisance to the teacher.
    ASSERT_EQ(1u, m_windowBoxes.Boxes().size());
    EXPECT_EQ(L"资源：资料fails 不可用！\n它的文件不在本机，从服务器下载也没有成功：请检查网络连接后再打开。",
              m_windowBoxes.Boxes()[0].text);
}

// What nothing on this machine can show says what is missing, instead of an empty page or nothing at all:
// an Office document whose class no installed program serves, and a material for the browser when the
// program's own browser is not there.
TEST_F(ManagerTest, AResourceNothingHereCanShowSaysWhatIsMissing)
{
    const CourseResPtr document = ResWndTest::StoreMaterial("no-office", L"讲义", L".doc", "a lesson handout");
    ASSERT_TRUE(document);
    // The cached text is overwritten with a compound file that carries a class id no program is
    // registered for. The document is therefore present on the machine and readable, and what
    // fails is finding a program to show it.
    ASSERT_TRUE(InteractionTest::WriteCompoundFile(GetCourseResCachePath(*document),
                                                   L"{0BADC1A5-0000-4000-8000-000000000002}", "three pages"));
    EXPECT_FALSE(m_manager->Open(document));
    EXPECT_EQ(0u, m_manager->GetWindowCount()) << "no empty window is left";
    ASSERT_EQ(1u, m_windowBoxes.Boxes().size());
    EXPECT_NE(std::wstring::npos, m_windowBoxes.Boxes()[0].text.find(L"讲义"))
        << Utils::WideToUtf8(m_windowBoxes.Boxes()[0].text);
    EXPECT_NE(std::wstring::npos, m_windowBoxes.Boxes()[0].text.find(L"Office"));

    const std::wstring browser = Utils::GetAppFolder() + L"Google Chrome\\chrome.exe";
    // This is a precondition: with a browser at this path the materials below would start it.
    // BrowserTest puts a file at the same path and has to delete it in its teardown for this to
    // hold.
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(browser.c_str())) << "no bundled browser here";
    for (const wchar_t* type : {L".mp4", L".txt", L".url"}) {
        SCOPED_TRACE(Utils::WideToUtf8(type));
        // Each type must produce its own message. Without clearing, the count of one would fail
        // from the second type on.
        m_manager->boxes.clear();
        const CourseResPtr material = ResWndTest::StoreMaterial("no-browser", L"微课", type, "bytes");
        ASSERT_TRUE(material);
        EXPECT_FALSE(m_manager->Open(material));
        ASSERT_EQ(1u, m_manager->boxes.size());
        // The message has to name both the material and the missing program, so that the reader
        // knows what to look for. The rest of the wording is left free.
        EXPECT_NE(std::wstring::npos, m_manager->boxes[0].text.find(L"微课"));
        EXPECT_NE(std::wstring::npos, m_manager->boxes[0].text.find(L"chrome.exe"));
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), m_manager->boxes[0].type);
    }
}

// The launch recorder stands in for the bundled browser; each start is a line of the log.
class BrowserTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        const std::wstring folder = Utils::GetAppFolder() + L"Google Chrome";
        CreateDirectoryW(folder.c_str(), nullptr);
        m_browser = folder + L"\\chrome.exe";
        // FALSE lets the copy replace a file left at this path by a run that ended early.
        ASSERT_TRUE(CopyFileW((Utils::GetAppFolder() + L"launchlog.exe").c_str(), m_browser.c_str(), FALSE));
        m_log = m_folder.File(L"launches.log");
        SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", m_log.c_str());
    }

    void TearDown() override
    {
        // The variable and the program belong to the whole process and its folder, not to one
        // test, so both are undone here before the base class closes the list.
        SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", nullptr);
        DeleteFileW(m_browser.c_str());
        ManagerTest::TearDown();
    }

    // The log once it has `lines` lines, waiting for the recorder a few seconds at most.
    std::string LogWith(size_t lines)
    {
        // When the time runs out, the text read so far is returned without a failure of its own;
        // the caller's checks then fail and print it. The file is read afresh on each pass, and
        // more lines than asked for also end the wait.
        std::string log;
        InteractionTest::PumpUntil(
            [&] {
                log = TestSupport::TempFolder::Read(m_log);
                return static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) >= lines;
            },
            10000);
        return log;
    }

    TestSupport::TempFolder m_folder;
    std::wstring m_browser;
    std::wstring m_log;
};

TEST_F(BrowserTest, AVideoPlaysThroughAPageBesideItsCachedFileAndOtherMaterialsOpenAsTheyAre)
{
    const CourseResPtr cached = ResWndTest::StoreMaterial("video-1", L"实验 #1 100%?", L".mp4", "not really a video");
    const CourseResPtr remote = ResWndTest::StoreMaterial("video-2", L"远程视频", L".mp4", std::string());
    const CourseResPtr archive = ResWndTest::StoreMaterial("zip-1", L"资料包", L".zip", "PK archive");
    ASSERT_TRUE(cached && remote && archive);

    ASSERT_TRUE(m_manager->Open(cached));
    // The player page is written beside the cached file under the same name with ".html" added, so
    // the page can be found from the cache path alone.
    const std::wstring cachedPath = GetCourseResCachePath(*cached);
    const std::wstring cachedPage = cachedPath + L".html";
    const std::string page = TestSupport::TempFolder::Read(cachedPage);
    // The cached file's address keeps "%" and "#" of its name from being read as address syntax (the
    // cache's safe name has no "?").
    const std::string fileUrl = Utils::WideToUtf8(BuildCachedFileUrl(cachedPath));
    EXPECT_NE(std::string::npos, page.find(fileUrl)) << page;
    // Traced for the end of the name "实验 #1 100%?": each space becomes %20, "#" becomes %23, "%"
    // becomes %25, and the "?" was already "_" in the cached name. That gives %20%231%20100%25_
    // followed by the extension.
    EXPECT_NE(std::string::npos, fileUrl.find("%20%231%20100%25_.mp4")) << fileUrl;
    std::string log = LogWith(1);
    EXPECT_NE(std::string::npos, log.find(Utils::WideToUtf8(cachedPage))) << log;

    // Nothing is cached for this video, so its page has to play the server's address. The page
    // itself is still written at the cache path, where no video file lies beside it.
    ASSERT_TRUE(m_manager->Open(remote));
    const std::string remotePage = TestSupport::TempFolder::Read(GetCourseResCachePath(*remote) + L".html");
    EXPECT_NE(std::string::npos, remotePage.find("http://127.0.0.1:9/sc/video-2")) << remotePage;
    // Waiting for the second line before the next Open keeps the launches in the log in the order
    // they were asked for, since each recorder is a separate process.
    log = LogWith(2);

    ASSERT_TRUE(m_manager->Open(archive));
    log = LogWith(3);
    // An archive gets no page: the browser is given the address of the cached file itself.
    EXPECT_NE(std::string::npos, log.find(Utils::WideToUtf8(BuildCachedFileUrl(GetCourseResCachePath(*archive)))))
        << log;

    // None of them has a window; a material that is not stored starts nothing.
    EXPECT_EQ(0u, m_manager->GetWindowCount());
    auto unknown = std::make_shared<CourseResInfo>(*remote);
    unknown->zyid = "video-never-stored";
    EXPECT_FALSE(m_manager->Open(unknown));
    InteractionTest::PumpFor(300);
    EXPECT_EQ(3, std::count(log.begin(), log.end(), '\n'));
}

// The arguments of the log's last line as the started program reads them.
std::vector<std::wstring> LastLaunchArguments(const std::string& log)
{
    const size_t end = log.rfind("\r\n");
    const size_t start = end == std::string::npos ? std::string::npos : log.rfind('\n', end - 1);
    // The first line has no line break before it, so the search for the tab then starts at 0.
    const size_t tab = log.find('\t', start == std::string::npos ? 0 : start + 1);
    if (end == std::string::npos || tab == std::string::npos || tab > end)
        return {};
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(Utils::Utf8ToWide(log.substr(tab + 1, end - tab - 1)).c_str(), &count);
    // When the split fails the pointer is null and the count is taken as 0, which gives an empty
    // vector; LocalFree accepts null. Otherwise the strings are copied first, because that one
    // call frees the pointer array and its strings together.
    std::vector<std::wstring> result(arguments, arguments + (arguments ? count : 0));
    LocalFree(arguments);
    return result;
}

TEST_F(BrowserTest, AServerFileNameCannotAddSwitchesToTheBrowserNorScriptToThePlayerPage)
{
    struct Case {
        const char* id;
        const wchar_t* type;
        const char* saveName;
        // What the browser is to open (the server's file, or the page that plays it there), and the
        // address the page plays.
        const char* address;
    };
    // In the expected addresses a quote is %22, a space %20, a backslash %5C and "<" is %3C. The
    // second name has a backslash before its quote because Windows reads that pair as a literal
    // quote, a different path through the splitting than a bare quote takes.
    const Case cases[] = {
        {"hostile-zip", L".zip", "a.zip\" --renderer-cmd-prefix=\"calc.exe",
         "a.zip%22%20--renderer-cmd-prefix=%22calc.exe"},
        {"hostile-slash", L".txt", "a\\\" --no-sandbox \\x.txt", "a%5C%22%20--no-sandbox%20%5Cx.txt"},
        {"hostile-video", L".mp4", "v.mp4\"; alert(1); \"</script>", "v.mp4%22;%20alert(1);%20%22%3C/script%3E"},
    };
    size_t launches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const CourseResPtr res = ResWndTest::StoreMaterial(c.id, Utils::Utf8ToWide(c.id), c.type, std::string());
        ASSERT_TRUE(res);
        SCInfo material;
        ASSERT_TRUE(CDbManager::GetInstance()->LoadMaterial(c.id, material));
        // The name is changed in the stored row and not in the opened record, so the test covers
        // the path from the database to the command line. No file is cached, which makes the
        // server's address the one to open.
        material.savename = c.saveName;
        material.update_time += "-hostile";
        ASSERT_TRUE(CDbManager::GetInstance()->SaveMaterial(material));

        ASSERT_TRUE(m_manager->Open(res));
        // The log grows across the cases, so the wait is for the running total of lines, and the
        // last one belongs to this case.
        const std::vector<std::wstring> arguments = LastLaunchArguments(LogWith(++launches));
        // The three arguments are the program, the address and the profile folder. A name that
        // broke out of its quotes would be split at its spaces and raise the count.
        ASSERT_EQ(3u, arguments.size());
        EXPECT_EQ(0u, arguments[2].find(L"--user-data-dir=")) << Utils::WideToUtf8(arguments[2]);
        const std::string url = material.serverpath + material.savepath + c.address;
        if (std::wstring(c.type) != L".mp4") {
            EXPECT_EQ(url, Utils::WideToUtf8(arguments[1]));
            continue;
        }
        EXPECT_EQ(GetCourseResCachePath(*res) + L".html", arguments[1]);
        const std::string page = TestSupport::TempFolder::Read(arguments[1]);
        EXPECT_NE(std::string::npos, page.find("setAttribute(\"src\", \"" + url + "\");")) << page;
        // The first and the last closing tag have to be the same one. The "</script>" in the
        // video's name would add a second if it reached the page as it is.
        EXPECT_EQ(page.find("</script"), page.rfind("</script")) << page;
    }
}

TEST_F(ManagerTest, TheWindowLimitClosesMaterialWindowsOfOtherTabsFirstAndTheirCurrentOnlyWhenAllowed)
{
    struct Case {
        const char* what;
        // Opened in this order: "<letter>:<course>:<m|x>" (material or exercise).
        std::vector<std::string> opened;
        // When set, the letter that is made course L2's current resource afterwards.
        std::string l2Current;
        std::string next;
        std::vector<std::string> left;
    };
    // The rows run with a limit of 2, yet each ends with more windows than that: the limit decides
    // what may be closed, not how many windows may remain. The third and fourth rows both have two
    // tabs and "a" as the current resource of L2. With four windows open "a" is closed, while with
    // five it stays and "g" goes. In the fifth row L2 has nothing else to give, so "b" of the new
    // tab goes.
    const Case cases[] = {
        {"below the limit nothing closes", {"a:L2:m", "b:L1:x"}, "", "c:L1:m", {"a", "b", "c"}},
        {"another tab's material goes first, in the order opened",
         {"a:L2:m", "b:L2:m", "c:L1:x", "d:L1:x"},
         "",
         "e:L1:m",
         {"b", "c", "d", "e"}},
        {"another tab's current goes while counted windows do not outnumber tabs",
         {"a:L2:m", "b:L1:m", "c:L1:x", "d:L1:x"},
         "a",
         "e:L1:m",
         {"b", "c", "d", "e"}},
        {"with more counted windows than tabs another tab's current stays",
         {"a:L2:m", "g:L2:m", "c:L1:x", "d:L1:x", "f:L1:x"},
         "a",
         "e:L1:m",
         {"a", "c", "d", "f", "e"}},
        {"and without another material the new tab's own goes",
         {"a:L2:m", "b:L1:m", "c:L1:x", "d:L1:x", "f:L1:x"},
         "a",
         "e:L1:m",
         {"a", "c", "d", "f", "e"}},
        {"exercises are never closed", {"c:L1:x", "d:L1:x"}, "", "e:L1:x", {"c", "d", "e"}},
    };
    const int limit = 2;
    int round = 0;
    for (const Case& c : cases) {
        ++round;
        // The fake tabs get no resources here, because the limit looks at windows; each course's
        // tab is made by its first Open.
        std::vector<CourseResPtr> opened;
        // "a:L2:m" in round 3 becomes the material lim3-a of course L2. The slices have fixed
        // places, so an entry needs a one-character letter and a two-character course. The round
        // in the id keeps the cases from sharing stored rows or cached files.
        auto make = [round](const std::string& entry) {
            const std::string id = "lim" + std::to_string(round) + "-" + entry.substr(0, 1);
            const std::string course = entry.substr(2, 2);
            return entry.back() == 'm' ? Material(id, course, L".png") : Exercise(id, course);
        };
        for (const std::string& entry : c.opened)
            opened.push_back(make(entry));
        OpenAll(opened);
        for (const CourseResPtr& res : opened) {
            // Opening leaves the last resource of a course as its tab's current one. This sets it
            // back where a row needs an earlier one: in the fourth row "g" was opened after "a",
            // but "a" has to be current.
            if (!c.l2Current.empty() && res->zyid.back() == c.l2Current[0])
                m_lesson->FindCourseTab("L2")->SetCurrentRes(res);
        }
        // Set after the setup, so that the one Open that follows is the first to meet the limit.
        m_manager->limit = limit;
        ASSERT_TRUE(m_manager->Open(make(c.next))) << c.what;
        // The limit's closes are posted: they run once the handler that asked is done.
        InteractionTest::PumpMessages();
        std::vector<std::string> expected;
        for (const std::string& id : c.left)
            expected.push_back("lim" + std::to_string(round) + "-" + id);
        EXPECT_EQ(expected, OpenIds()) << c.what;
        // The windows go before the tabs they belong to, and the next row starts with neither.
        m_manager->CloseAll();
        // The tabs go as the lesson window's do: the controller lets go of each first.
        for (const auto& tab : m_lesson->tabs)
            m_controller.RemoveOpenedTab(tab.second.get());
        m_lesson->tabs.clear();
    }
}

// The class of 60 offline, over the process's store: the runs keep their answers, and the receivers' uses
// are recorded.
class OfflineClassContext : public AnswerTesting::OnlineClassContext {
public:
    OfflineClassContext() : OnlineClassContext(CDbManager::GetInstance(), nullptr) { }
    bool IsOnline() override { return false; }
    // Each call is appended instead of kept as a last state, so a test can tell one start and one
    // stop from repeated or reversed calls.
    void EnableReceivers(bool on) override { receivers.push_back(on); }

    std::vector<bool> receivers;
};

// The pending state of the runs of exercise `xtid`: "1" once a run of it was saved, "none" before.
std::string RunState(const std::string& xtid)
{
    XtAnswerStateList states;
    CDbManager::GetInstance()->LoadAnswerUploadStates(states);
    // The first state of the exercise answers. That is enough here because each exercise is run
    // once in a fresh data root.
    for (const auto& state : states) {
        if (state->xtid == xtid)
            return state->status;
    }
    return "none";
}

// A run goes on only where the teacher sees it: another exercise opened in front of its window, or the
// window put away with Escape, ends the run and saves it first, as a close does, and lets the receivers
// go; the window that comes back later shows no run.
TEST_F(ManagerTest, AnExerciseWindowThatHidesEndsAndSavesItsRunFirst)
{
    auto context = std::make_shared<OfflineClassContext>();
    // The factory replaces the one from SetUp and holds the shared context by value, so the frames
    // and the test work with the same class and the same record of receiver calls.
    CInteractWnd::SetOverlayFrameFactory([context](CInteractWnd* host, int) {
        return std::unique_ptr<CLayeredFrame>(new AnswerTesting::ContextXtFrame(host, false, context));
    });
    const CourseResPtr first = Exercise("run-1", "lesson-1");
    const CourseResPtr second = Exercise("run-2", "lesson-1");
    // Exercises of the lesson itself, which a run may answer.
    first->groupKind = second->groupKind = "1";
    const struct {
        const char* name;
        CourseResPtr running;
        std::function<void()> hide;
    } cases[] = {
        {"another exercise opens", first, [&] { ASSERT_TRUE(m_manager->Open(second)); }},
        {"Escape", second, [&] { m_manager->FindWindow(second)->SendMessage(WM_KEYUP, VK_ESCAPE, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the second round this exercise is already in front, opened by the first round's way
        // of hiding, so the call changes nothing and the run starts in the existing window.
        ASSERT_TRUE(m_manager->Open(c.running));
        const std::shared_ptr<COPenResWnd> wnd = m_manager->FindWindow(c.running);
        ASSERT_TRUE(wnd);
        // The window and its overlay are held across the hiding, because the checks afterwards
        // question them. The frame is a plain pointer that stays good since the window is hidden,
        // not closed.
        const std::shared_ptr<CInteractWnd> overlay = wnd->GetOverlay();
        auto* frame = dynamic_cast<COpenXtFrame*>(overlay->GetFrame());
        ASSERT_NE(nullptr, frame);
        // Drops calls from the earlier round and from opening, so that the record covers this run
        // from its start to its end.
        context->receivers.clear();
        ASSERT_TRUE(overlay->StartAnswering());
        // An answer is taken while the run is on, which gives the run something to save. The same
        // call after the hiding has to be refused.
        EXPECT_TRUE(frame->SubmitStudentAnswer("7001001", "A", "lesson-1", c.running->zyid));
        InteractionTest::PumpMessages();

        c.hide();
        InteractionTest::PumpMessages();
        EXPECT_FALSE(Visible(wnd));
        EXPECT_FALSE(overlay->IsAnswering());
        EXPECT_EQ("1", RunState(c.running->zyid)) << "saved as it ended";
        // Receivers go on once with the start and off once with the end. A second "false" would
        // mean that the hiding ended the run twice.
        EXPECT_EQ((std::vector<bool>{true, false}), context->receivers);
        EXPECT_FALSE(frame->SubmitStudentAnswer("7001002", "A", "lesson-1", c.running->zyid)) << "taken by no run";
    }
}

// A lesson's race runs in the window it was started in: another exercise of the lesson opened in front of
// that window stops it, so that it is not left running where no one sees it and then stopped from the
// other window.
TEST_F(ManagerTest, ARaceOfAWindowThatHidesEndsWithIt)
{
    auto context = std::make_shared<OfflineClassContext>();
    CInteractWnd::SetOverlayFrameFactory([context](CInteractWnd* host, int) {
        return std::unique_ptr<CLayeredFrame>(new AnswerTesting::ContextXtFrame(host, false, context));
    });
    const CourseResPtr first = Exercise("race-1", "lesson-1");
    const CourseResPtr second = Exercise("race-2", "lesson-1");
    ASSERT_TRUE(m_manager->Open(first));
    const std::shared_ptr<CInteractWnd> overlay = m_manager->FindWindow(first)->GetOverlay();
    // The command creates the race dialog, so the pointer to it is fetched afterwards.
    ASSERT_TRUE(overlay->GetFrame()->OnToolbarCommand(ID_BTN_RACE));
    CRacingDlg* race = overlay->GetRacingDlg();
    ASSERT_NE(nullptr, race);
    ASSERT_TRUE(race->ClickStart());
    // The race is not taken to run as soon as the button is pressed; messages are pumped until it
    // does. Without this the later check that it stopped could pass for a race that had not begun.
    ASSERT_TRUE(InteractionTest::PumpUntil([&] { return race->IsRunning(); }));

    ASSERT_TRUE(m_manager->Open(second));
    InteractionTest::PumpMessages();
    // Opening the second exercise hides the first window without closing it, so the race dialog
    // still exists and can be asked.
    EXPECT_FALSE(race->IsRunning());
    EXPECT_FALSE(race->m_visible);
}

TEST_F(ManagerTest, NextAndPreviousWalkTheTabAndTheButtonsShowThePosition)
{
    const CourseResPtr first = Material("nav-1", "lesson-1", L".pdf");
    const CourseResPtr second = Material("nav-2", "lesson-1", L".png");
    const CourseResPtr third = Material("nav-3", "lesson-1", L".pdf");
    // The tab is filled before the first Open. A tab made by opening would have an empty resource
    // list, and no neighbour could be found in it.
    m_lesson->AddTab("lesson-1", {first, second, third});
    // The tab has resources, but none is current while no window is open, so there is no place to
    // step from.
    EXPECT_FALSE(m_manager->OpenNext());
    EXPECT_FALSE(m_manager->OpenPrevious());
    EXPECT_EQ(0u, m_manager->GetWindowCount());

    ASSERT_TRUE(m_manager->Open(first));
    CLayeredFrame* frame = FrameOf(first);
    ASSERT_TRUE(frame);
    // The position is the index in the tab plus one, over the size of the tab. At 1/3 there is
    // nothing before the resource, so the previous button is off and the next button is on.
    EXPECT_EQ(L"1/3", frame->FindButton(ID_BTN_POSITION)->m_caption);
    EXPECT_EQ(0, frame->FindButton(ID_BTN_PREV)->m_enabled);
    EXPECT_EQ(1, frame->FindButton(ID_BTN_NEXT)->m_enabled);

    EXPECT_TRUE(m_manager->OpenNext());
    EXPECT_EQ("nav-2", m_manager->GetCurrentRes()->zyid);
    // The frame is fetched again, because each resource's window has an overlay with its own
    // buttons.
    frame = FrameOf(second);
    ASSERT_TRUE(frame);
    EXPECT_EQ(L"2/3", frame->FindButton(ID_BTN_POSITION)->m_caption);
    EXPECT_EQ(1, frame->FindButton(ID_BTN_PREV)->m_enabled);
    EXPECT_EQ(1, frame->FindButton(ID_BTN_NEXT)->m_enabled);

    EXPECT_TRUE(m_manager->OpenNext());
    EXPECT_EQ(L"3/3", FrameOf(third)->FindButton(ID_BTN_POSITION)->m_caption);
    EXPECT_EQ(0, FrameOf(third)->FindButton(ID_BTN_NEXT)->m_enabled);
    // At the end nothing changes.
    EXPECT_FALSE(m_manager->OpenNext());
    EXPECT_EQ("nav-3", m_manager->GetCurrentRes()->zyid);
    EXPECT_EQ(3u, m_manager->GetWindowCount());

    EXPECT_TRUE(m_manager->OpenPrevious());
    EXPECT_EQ("nav-2", m_manager->GetCurrentRes()->zyid);
    EXPECT_TRUE(Visible(m_manager->FindWindow(second)));
    EXPECT_FALSE(Visible(m_manager->FindWindow(third)));

    // The buttons go the same way; without a window in front there is nowhere to go from.
    m_manager->FindWindow(second)->GetOverlay()->SendMessage(WM_COMMAND, ID_BTN_NEXT, 0);
    // The button's command was sent directly, so its effect is there at once, the same as OpenNext
    // from 2/3 to 3/3.
    EXPECT_EQ("nav-3", m_manager->GetCurrentRes()->zyid);
    m_manager->FindWindow(third)->GetOverlay()->SendMessage(WM_COMMAND, ID_BTN_MINIMIZE, 0);
    EXPECT_FALSE(Visible(m_manager->FindWindow(third)));
    // Minimising clears the current resource as Escape does, while the window stays in the list.
    // That is why the step back on the next line is refused although three windows exist.
    EXPECT_EQ(nullptr, m_manager->GetCurrentRes());
    EXPECT_FALSE(m_manager->OpenPrevious());

    // The remote "open" by order number goes through the lesson window.
    EXPECT_TRUE(m_manager->OpenAt(1, false));
    EXPECT_EQ("nav-1", m_manager->GetCurrentRes()->zyid);
    // Orders count from one and the tab has three resources, so 9 gives no resource and nothing is
    // opened.
    EXPECT_FALSE(m_manager->OpenAt(9, false));
}

// Each drawing of a shown full-screen overlay hands it to the screen, which under Wine costs about as much
// as the drawing whatever its area. The program's frames here each hold a widget under everything that
// counts the frame's drawings: a window that opens or comes back draws its overlay once, as it shows, with
// its navigation already as the tab has it; a hidden one draws nothing. The pointer rests where no button
// is, so that only the windows' own changes are drawn.
TEST_F(ManagerTest, AnOverlayIsDrawnOnceAsItsWindowOpensOrComesBackWithItsNavigationInPlace)
{
    // The counters are found by the overlay window they were made for, because a frame does not
    // know which resource it shows.
    std::map<CInteractWnd*, WidgetTest::DrawCounter*> counters;
    CInteractWnd::SetOverlayFrameFactory([&counters](CInteractWnd* host, int kind) {
        std::unique_ptr<CLayeredFrame> frame = MakeOverlayFrame(host, kind);
        auto* counter = new WidgetTest::DrawCounter(frame.get());
        // The counter covers the whole screen, so a redraw of even a small part of the overlay
        // passes through it and is counted.
        counter->SetRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        counters[host] = counter;
        return frame;
    });
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
    const CourseResPtr exercise = Exercise("drawn-xt", "lesson-1");
    const CourseResPtr document = Material("drawn-1", "lesson-1", L".pdf");
    m_lesson->AddTab("lesson-1", {exercise, document});
    // Gives -1 for a resource without a window or a counter, so that a missing overlay is not
    // mistaken for one that was drawn zero times.
    const auto drawsOf = [&](const CourseResPtr& res) {
        const std::shared_ptr<COPenResWnd> wnd = m_manager->FindWindow(res);
        const auto found = wnd ? counters.find(wnd->GetOverlay().get()) : counters.end();
        return found != counters.end() ? found->second->m_draws : -1;
    };

    ASSERT_TRUE(m_manager->Open(exercise));
    // One drawing, with the position and buttons checked below already right, means the navigation
    // was set before the overlay showed. Setting it afterwards would cost a second drawing.
    EXPECT_EQ(1, drawsOf(exercise));
    CLayeredFrame* frame = FrameOf(exercise);
    EXPECT_EQ(L"1/2", frame->FindButton(ID_BTN_POSITION)->m_caption);
    EXPECT_EQ(0, frame->FindButton(ID_BTN_PREV)->m_enabled);
    EXPECT_EQ(1, frame->FindButton(ID_BTN_NEXT)->m_enabled);

    // "Next": the new window's overlay is drawn once, the one it hides not at all.
    InteractionTest::PumpMessages();
    // Messages left from the first opening are worked off before the count is taken, so a late
    // redraw is not charged to the step to the next resource.
    int before = drawsOf(exercise);
    ASSERT_TRUE(m_manager->OpenNext());
    EXPECT_EQ(1, drawsOf(document));
    EXPECT_EQ(before, drawsOf(exercise));
    EXPECT_EQ(L"2/2", FrameOf(document)->FindButton(ID_BTN_POSITION)->m_caption);

    // Back to the exercise, whose buttons are refreshed as it comes back.
    InteractionTest::PumpMessages();
    before = drawsOf(exercise);
    const int documentDraws = drawsOf(document);
    ASSERT_TRUE(m_manager->OpenPrevious());
    // The window that comes back is drawn once more, not twice, although its buttons are
    // refreshed; the one that hides keeps its count.
    EXPECT_EQ(before + 1, drawsOf(exercise));
    EXPECT_EQ(documentDraws, drawsOf(document));
    EXPECT_EQ(L"1/2", frame->FindButton(ID_BTN_POSITION)->m_caption);
    EXPECT_EQ(1, frame->FindButton(ID_BTN_NEXT)->m_enabled);
}

TEST_F(ManagerTest, TheCloseButtonClosesTheCourseTabWithItsWindowsOnceItsHandlerIsDone)
{
    const CourseResPtr first = Material("close-1", "lesson-1", L".pdf");
    const CourseResPtr second = Material("close-2", "lesson-1", L".pdf");
    const CourseResPtr other = Material("close-3", "lesson-2", L".png");
    m_lesson->AddTab("lesson-1", {first, second});
    // The window of the other lesson is opened first, so that the second PDF ends up in front and
    // its overlay can take the click.
    OpenAll({other, first, second});
    const auto firstWnd = m_manager->FindWindow(first);
    const auto secondWnd = m_manager->FindWindow(second);
    // Plain handles are noted now, because a window object need not report its old handle once the
    // window is gone.
    const HWND windows[] = {firstWnd->GetHwnd(), firstWnd->GetOverlay()->GetHwnd(), secondWnd->GetHwnd(),
                            secondWnd->GetOverlay()->GetHwnd()};
    // The viewer is the first child of the resource window. It is checked separately, so that a
    // viewer that outlived its parent would be noticed.
    const HWND viewer = GetWindow(firstWnd->GetHwnd(), GW_CHILD);
    ASSERT_NE(nullptr, viewer);

    CImgButton* close = secondWnd->GetOverlay()->GetFrame()->FindButton(ID_BTN_CLOSE);
    ASSERT_NE(nullptr, close);
    ASSERT_GT(close->m_w, 0);
    // The middle of the button in the overlay's client coordinates: a button at x 10 with width 20
    // is hit at 20. The width was checked first, since a button not laid out has no middle.
    const LPARAM at = MAKELPARAM(close->m_x + close->m_w / 2, close->m_y + close->m_h / 2);
    const HWND overlay = secondWnd->GetOverlay()->GetHwnd();
    PostMessageW(overlay, WM_MOUSEMOVE, 0, at);
    PostMessageW(overlay, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(overlay, WM_LBUTTONUP, 0, at);
    // The click was posted, so it runs from the message loop like a real one, and the tab's
    // windows are gone only after some pumping. One window is left, that of the other lesson.
    EXPECT_TRUE(InteractionTest::PumpUntil([&] { return m_manager->GetWindowCount() == 1; }, 5000));
    for (HWND wnd : windows)
        EXPECT_FALSE(IsWindow(wnd));
    EXPECT_FALSE(IsWindow(viewer));
    // One entry shows that the tab was removed once, not once for each of its two windows.
    EXPECT_EQ(std::vector<std::string>{"lesson-1"}, m_lesson->removed);
    EXPECT_EQ(std::vector<std::string>{"close-3"}, OpenIds());
    // The objects lived through the handler and went with the list's reference.
    EXPECT_EQ(1, firstWnd.use_count());
    EXPECT_EQ(1, secondWnd.use_count());
}

TEST_F(ManagerTest, ARemoteCloseFromAnotherThreadRunsOnTheUiThreadAndComesBackInTime)
{
    const CourseResPtr first = Material("remote-1", "lesson-1", L".pdf");
    const CourseResPtr second = Material("remote-2", "lesson-1", L".png");
    m_lesson->AddTab("lesson-1", {first, second});
    OpenAll({first, second});
    const HWND windows[] = {m_manager->FindWindow(first)->GetHwnd(), m_manager->FindWindow(second)->GetHwnd(),
                            m_manager->FindWindow(second)->GetOverlay()->GetHwnd()};

    // These two are written by the other thread, and `done` is read while it still runs, so they
    // are atomic. The thread id is an ordinary variable because it is read only after the join.
    std::atomic<bool> done{false};
    std::atomic<bool> result{false};
    DWORD closingThread = 0;
    std::thread server([&] {
        closingThread = GetCurrentThreadId();
        result = m_manager->TabControl({{"kcid", "lesson-1"}, {"action", "close"}});
        done = true;
    });
    // The call waits for this thread to do the close, so this thread has to keep pumping; joining
    // straight away would leave both waiting. The two seconds on top of the call's own time limit
    // keep the test from giving up before the call does.
    const bool returned =
        InteractionTest::PumpUntil([&] { return done.load(); }, OpenResWndManager::kRemoteCallMs + 2000);
    server.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(result);
    EXPECT_NE(GetCurrentThreadId(), closingThread);
    // The other thread's call returned true, so the windows have to be gone by then, including the
    // overlay of the window in front.
    for (HWND wnd : windows)
        EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(0u, m_manager->GetWindowCount());
    EXPECT_EQ(std::vector<std::string>{"lesson-1"}, m_lesson->removed);

    // A tab that is not there is no close.
    EXPECT_FALSE(m_manager->TabControl({{"kcid", "lesson-1"}, {"action", "close"}}));
}

TEST_F(ManagerTest, TheRemoteRestoreBringsTheTabsCurrentResourceBack)
{
    const CourseResPtr shown = Material("restore-1", "lesson-1", L".pdf");
    const CourseResPtr waiting = Material("restore-2", "lesson-2", L".png");
    OpenAll({shown});
    // The tab has a current resource but no window, a state the remote restore has to handle by
    // opening one.
    m_lesson->AddTab("lesson-2", {waiting}).current = waiting;
    m_lesson->AddTab("lesson-3", {});
    // The refused requests in order: a tab without a current resource, a course without a tab, an
    // unknown action, no course, and no action. None of them may open a window, which the count
    // afterwards confirms.
    const struct {
        QueryMap query;
        bool result;
    } refused[] = {
        {{{"kcid", "lesson-3"}, {"action", "restore"}}, false},
        {{{"kcid", "lesson-9"}, {"action", "restore"}}, false},
        {{{"kcid", "lesson-2"}, {"action", "minimise"}}, false},
        {{{"action", "restore"}}, false},
        {{{"kcid", "lesson-2"}}, false},
    };
    for (const auto& c : refused)
        EXPECT_EQ(c.result, m_manager->TabControl(c.query));
    EXPECT_EQ(1u, m_manager->GetWindowCount());

    // Without a window the tab's current resource opens; a hidden one comes back.
    EXPECT_TRUE(m_manager->TabControl({{"kcid", "lesson-2"}, {"action", "restore"}}));
    EXPECT_TRUE(Visible(m_manager->FindWindow(waiting)));
    EXPECT_FALSE(Visible(m_manager->FindWindow(shown)));
    // The first lesson's window was hidden when the second opened, so this restore takes the other
    // path: the existing window is shown again and the count stays at two.
    EXPECT_TRUE(m_manager->TabControl({{"kcid", "lesson-1"}, {"action", "restore"}}));
    EXPECT_TRUE(Visible(m_manager->FindWindow(shown)));
    EXPECT_FALSE(Visible(m_manager->FindWindow(waiting)));
    EXPECT_EQ(2u, m_manager->GetWindowCount());
}

TEST_F(ManagerTest, LookupsHandOutReferencesThatOutliveTheClose)
{
    const CourseResPtr res = Material("shared-1", "lesson-1", L".pdf");
    OpenAll({res});
    // Both lookups return the same window through its interface, held by shared references. They
    // keep the object alive after the list has dropped its own reference.
    const std::shared_ptr<ResourceWindow> view = m_manager->FindByResource(res);
    const std::shared_ptr<ResourceWindow> byCourse = m_manager->FindByKcid("lesson-1");
    ASSERT_TRUE(view && byCourse);
    EXPECT_EQ(view->GetHwnd(), byCourse->GetHwnd());
    EXPECT_FALSE(view->IsExerciseWindow());
    ASSERT_NE(nullptr, view->GetOverlay());
    // A course without a window, a null resource and a missing exercise group window each give
    // null, so callers have to test what they get.
    EXPECT_EQ(nullptr, m_manager->FindByKcid("lesson-9"));
    EXPECT_EQ(nullptr, m_manager->FindByResource(nullptr));
    EXPECT_EQ(nullptr, m_manager->GetXtGroupWnd());

    m_manager->CloseAll();
    EXPECT_EQ(0u, m_manager->GetWindowCount());
    EXPECT_EQ(nullptr, m_manager->FindByResource(res));
    // The views still answer, about a window that is gone.
    EXPECT_EQ(res, view->GetResource());
    // The object remains but its window does not: the handle no longer names a window.
    EXPECT_FALSE(IsWindow(view->GetHwnd()));
    EXPECT_FALSE(view->KeyCommand(15));
    // These calls have no window to act on and must return quietly, since a caller on another
    // thread can still hold a view when the window closes.
    view->Hide();
    view->ActivateCentreWindow();
    EXPECT_FALSE(view->GetOverlay()->IsAnswering());
}

TEST_F(ManagerTest, AnotherThreadLooksWindowsUpByTheResourceAsOpenedNotByTheRecordTheUiThreadRewrites)
{
    const CourseResPtr exercise = Exercise("asopened-xt", "lesson-1");
    const CourseResPtr material = Material("asopened-1", "lesson-1", L".pdf");
    OpenAll({exercise, material});
    // The copy is taken before the record changes and stands for what another thread knows about
    // the exercise.
    const CourseResInfo published = *exercise;
    // The UI thread rewrites the record in place, caught half way through handing the exercise to the
    // exercise group (its lesson id gone, the saved one not yet there), as a thread reading it meanwhile
    // could see it.
    exercise->kcid = "Exercise_Group";
    // The same exercise id under another lesson. It must not match, which shows that the lesson is
    // part of the comparison and not just the exercise id.
    auto otherLesson = std::make_shared<CourseResInfo>(published);
    otherLesson->kcid = "lesson-2";
    std::shared_ptr<COPenResWnd> found;
    std::shared_ptr<COPenResWnd> notOpen;
    std::thread server([&] {
        // The thread asks with its own copies and does not read the record that is being
        // rewritten. The list has to compare them with what it kept at opening.
        found = m_manager->FindWindow(std::make_shared<CourseResInfo>(published));
        notOpen = m_manager->FindWindow(otherLesson);
    });
    // This thread does not pump here, so the lookup has to finish without its help, unlike the
    // remote close. The join also makes the two results readable without a lock.
    server.join();
    ASSERT_TRUE(found);
    // On this thread the rewritten record itself still leads to the same window.
    EXPECT_EQ(m_manager->FindWindow(exercise), found);
    EXPECT_EQ(nullptr, notOpen) << "the exercise of another lesson has no window";
}

TEST_F(ManagerTest, ProgressGoesToEveryOverlayAsARecordOfItsOwn)
{
    const CourseResPtr first = Material("progress-1", "lesson-1", L".pdf");
    const CourseResPtr second = Material("progress-2", "lesson-1", L".png");
    OpenAll({first, second});
    // Clears messages left from opening, so that the queue holds just the progress sent below.
    InteractionTest::PumpMessages();
    ResProgressInfo progress;
    progress.zyid = "progress-2";
    progress.percent = 42;
    m_manager->FanOutProgress(progress);
    // The caller's record changes after the call. The 42 read back below shows that each message
    // carries its own copy and no pointer to this local.
    progress.percent = 0;
    // Both overlays have to get the message, although the progress concerns the second resource.
    for (const CourseResPtr& res : {first, second}) {
        const HWND overlay = m_manager->FindWindow(res)->GetOverlay()->GetHwnd();
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, overlay, UWM_RES_DOWNLOAD_PROGRESS, UWM_RES_DOWNLOAD_PROGRESS, PM_REMOVE));
        // The message was taken from the queue, so the overlay will not handle it, and the record
        // it points to has to be freed here.
        const std::unique_ptr<ResProgressInfo> posted(reinterpret_cast<ResProgressInfo*>(msg.lParam));
        EXPECT_EQ("progress-2", posted->zyid);
        EXPECT_EQ(42, posted->percent);
        // A second message for the same overlay would mean the progress was sent twice.
        EXPECT_FALSE(PeekMessageW(&msg, overlay, UWM_RES_DOWNLOAD_PROGRESS, UWM_RES_DOWNLOAD_PROGRESS, PM_REMOVE));
    }
}

TEST_F(ManagerTest, TheControllersOpenMessageOpensAWindowWithItsOverlayAndTheLessonsClosingClosesThemAll)
{
    // Filled in by the factory below. The controller owns the list, so this plain pointer is good
    // while the controller lives; it is declared first because the factory writes to it.
    OpenResWndManager* manager = nullptr;
    ControllerNeighbours neighbours;
    neighbours.openResources = [&manager](CMainWnd& owner) {
        auto made = std::make_unique<OpenResWndManager>(owner);
        manager = made.get();
        return std::unique_ptr<OpenResources>(std::move(made));
    };
    // This test works with its own controller, wired to the real list class with its own window
    // limit and message boxes. The fixture's controller and list take no part.
    Controller controller(std::move(neighbours));
    controller.GiveLesson();
    ASSERT_NE(nullptr, manager);
    const CourseResPtr pdf = Material("ctl-1", "lesson-1", L".pdf");
    const CourseResPtr picture = Material("ctl-2", "lesson-1", L".png");

    // The shared pointer travels on the heap in the message parameter. The test does not delete
    // it: ownership passes with the message. The handler is called directly, so the window exists
    // when the call returns.
    controller.OnMessage(UWM_OPEN_RESOURCE, 0, reinterpret_cast<LPARAM>(new CourseResPtr(pdf)));
    const std::shared_ptr<COPenResWnd> wnd = manager->FindWindow(pdf);
    ASSERT_TRUE(wnd);
    wchar_t className[64] = {};
    GetClassNameW(wnd->GetHwnd(), className, 64);
    EXPECT_STREQ(L"VqOpenResWnd", className);
    ASSERT_TRUE(wnd->GetOverlay()->IsWindow());
    EXPECT_TRUE(IsWindowVisible(wnd->GetOverlay()->GetHwnd()));
    EXPECT_NE(nullptr, wnd->GetViewer());
    EXPECT_EQ(pdf, controller.m_curRes);
    controller.OnMessage(UWM_OPEN_RESOURCE, 0, reinterpret_cast<LPARAM>(new CourseResPtr(picture)));
    EXPECT_EQ(2u, manager->GetWindowCount());
    // Noted before the lesson closes, for the check that the overlay window is destroyed along
    // with its resource window.
    const HWND overlay = wnd->GetOverlay()->GetHwnd();

    controller.OnMessage(UWM_COURSEDLG_CLOSING, 0, 0);
    EXPECT_EQ(0u, manager->GetWindowCount());
    EXPECT_FALSE(IsWindow(overlay));
    // The test's own reference keeps the object alive, so it can be asked after the close: its
    // window and its viewer are gone, and the object no longer points to either.
    EXPECT_FALSE(wnd->IsWindow());
    EXPECT_EQ(nullptr, wnd->GetViewer());
}

} // namespace
