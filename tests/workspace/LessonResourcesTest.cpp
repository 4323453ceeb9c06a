// The shown lesson's resources in the lesson window: the rows built from a lecture record, their names
// and numbers, the tree of groups and categories, download reports, opening, and answer counts.

#include "workspace/CourseDlg.h"

#include "datastore/CacheThreads.h"
#include "datastore/CachedFiles.h"
#include "datastore/CourseResList.h"
#include "datastore/DbManager.h"
#include "shell/LoadingDlg.h"
#include "skin/ThemeManager.h"
#include "skin/ToolTips.h"
#include "tests/datastore/DataRootScope.h"
#include "tests/datastore/StoreFixture.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/ServiceFixture.h"
#include "tests/workspace/LessonTestSupport.h"
#include "workspace/PanelPlacement.h"
#include "tests/workspace/PanelTestSupport.h"
#include "workspace/CourseResView.h"
#include "workspace/ResInfoPane.h"
#include "shell/ResPaneStyle.h"
#include "workspace/SplitResView.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using LessonTest::Pump;
using LessonTest::RecordingController;
using ShellTest::PumpUntil;
using ShellTest::ToolTipText;

namespace {

using LessonTest::kWaitMs;

std::shared_ptr<MaterialInfo> Row(const std::string& zyid, const std::string& zyqf, const std::string& title,
                                  const std::string& tx = std::string(), const std::string& fileType = std::string())
{
    auto row = std::make_shared<MaterialInfo>();
    row->kcid = "k1";
    row->zyid = zyid;
    row->zyqf = zyqf;
    row->ytlx = "1";
    row->title = title;
    row->tx = tx;
    row->filetype = fileType;
    return row;
}

std::shared_ptr<CourseInfo> Lesson(const std::string& id, const std::string& title, const std::string& lx = "0")
{
    auto course = std::make_shared<CourseInfo>();
    course->id = id;
    course->title = title;
    course->lx = lx;
    return course;
}

// A lesson of one video and four exercises, the second's title broken over two lines, the third without
// a title.
ClassResInfo FourExercises()
{
    ClassResInfo lecture;
    lecture.id = "k1";
    lecture.groups["jksc"] = {Row("m1", "1", "课堂视频", "", ".mp4"), Row("x1", "2", "加法", "danxt"),
                              Row("x2", "2", "减\r\n法", "duoxt"), Row("x3", "2", "", "pdt"),
                              Row("x4", "2", "说说理由", "wendt")};
    return lecture;
}

// The download pie's colour, drawn nearly opaque over the row: each channel within a step or two.
bool IsPieColour(COLORREF c)
{
    return std::abs(GetRValue(c) - 0xA5) <= 2 && std::abs(GetGValue(c) - 0xE5) <= 2 &&
        std::abs(GetBValue(c) - 0x2D) <= 2;
}

// The row's status box shows the pie's colour between 12 and 3 o'clock (a pie of at least a quarter).
bool ShowsQuarterPie(CResInfoPane& row)
{
    const RECT box = row.GetStatusBox();
    const int q = (box.right - box.left) / 4;
    HDC dc = GetDC(row.GetHwnd());
    const COLORREF colour = GetPixel(dc, (box.left + box.right) / 2 + q, (box.top + box.bottom) / 2 - q);
    ReleaseDC(row.GetHwnd(), dc);
    return IsPieColour(colour);
}

// A PDF the stand-in serves at "/files/material/<id>.pdf", stored where the cache threads read materials.
bool StoreServedMaterial(const std::string& id, SCInfo* stored = nullptr, const std::string& ext = ".pdf",
                         const std::string& title = "讲义")
{
    static int version = 0;
    SCInfo material;
    material.id = id;
    material.title = title;
    material.filetype = ext;
    material.serverpath = ServiceTesting::ServiceBase();
    material.savepath = "/files/material/";
    material.savename = id + ext;
    material.update_time = std::to_string(++version) + "-" + std::to_string(GetTickCount());
    if (stored != nullptr)
        *stored = material;
    return !material.serverpath.empty() && CDbManager::GetInstance()->SaveMaterial(material);
}

// A stored material whose file is already in the cache.
bool StoreCachedMaterial(const std::string& id)
{
    SCInfo material;
    if (!StoreServedMaterial(id, &material))
        return false;
    const std::wstring path = GetMaterialCachePath(material);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const char content[] = "%PDF-1.4 cached";
    DWORD written = 0;
    const bool ok = WriteFile(file, content, sizeof(content) - 1, &written, nullptr) != FALSE;
    CloseHandle(file);
    return ok && IsMaterialCached(id);
}

std::vector<std::wstring> RowTitles(const CCourseResView& view)
{
    std::vector<std::wstring> titles;
    view.ForEachRow([&](CResInfoPane& row) { titles.push_back(row.GetResource()->title.c_str()); });
    return titles;
}

class LessonResourcesTest : public StoreTesting::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        OpenStore();
        DrawingTest::EnsureGdiplus();
        SkinLib::CThemeManager::Instance()->SetEnabled(1);
    }

    void TearDown() override
    {
        m_dialog.reset();
        if (m_controller && m_controller->IsWindow())
            m_controller->Destroy();
        m_controller.reset();
    }

    void Open(bool online = false)
    {
        m_controller = std::make_unique<RecordingController>(m_store.get(), &m_log);
        m_controller->SetOnline(online);
        // Whatever the controller asks of the service goes to the stand-in.
        ASSERT_TRUE(m_folder.Write(L"runmode.ini", "[run]\ndomain=" + ServiceTesting::ServiceBase() + "\n"));
        m_controller->GetWebClient().SetRunModeFile(m_folder.File(L"runmode.ini"));
        ASSERT_NE(nullptr, m_controller->Create(nullptr));
        m_controller->SetCurClassId("c1");
        m_dialog = std::make_unique<CCourseDlg>();
        m_dialog->SetOwner(m_controller.get());
        ASSERT_NE(nullptr, m_dialog->DoModeless(m_controller->GetHwnd()));
        m_dialog->SetWindowPos(nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOACTIVATE);
        m_dialog->ShowWindow(SW_SHOWNORMAL);
        Pump();
    }

    void Show(const ClassResInfo& lecture, const std::shared_ptr<CourseInfo>& course)
    {
        m_controller->SetCurCourse(course);
        m_dialog->ShowCourse(lecture, course);
        Pump(100);
    }

    // Online, with two uncached documents on the lesson, in this order, that the stand-in serves slowly: about
    // 600 bytes in chunks of 32, 0.1 s apart, some two seconds each. Every fetch until the case resets the
    // stand-in at its end: a continued download may fetch again, and must still come slowly.
    void ShowTwoSlowDocuments(const std::string& first, const std::string& second)
    {
        ASSERT_NO_FATAL_FAILURE(Open(true));
        ServiceTesting::Control("reset");
        ServiceTesting::Fault("/files/material/", "slow_file", -1, {{"delay", "0.1"}, {"chunk", "32"}});
        ClassResInfo lecture;
        lecture.id = "k1";
        lecture.groups["jksc"] = {Row(first, "1", "讲义", "", ".pdf"), Row(second, "1", "讲义二", "", ".pdf")};
        ASSERT_TRUE(StoreServedMaterial(first));
        ASSERT_TRUE(StoreServedMaterial(second));
        Show(lecture, Lesson("k1", "分数的意义"));
    }

    CCourseResView& View() { return *m_dialog->GetResourceView(); }

    CResInfoPane* FindRow(const std::string& zyid)
    {
        CResInfoPane* found = nullptr;
        View().ForEachRow([&](CResInfoPane& row) {
            if (row.GetResource()->zyid == zyid)
                found = &row;
        });
        return found;
    }

    LessonTest::OpenLog m_log;
    std::unique_ptr<RecordingController> m_controller;
    std::unique_ptr<CCourseDlg> m_dialog;
};

// A row host with no lesson window behind it: the rows it serves are only drawn.
class IdleRowHost : public ResRowHost {
public:
    HWND GetLessonHwnd() override { return nullptr; }
    bool IsOnline() override { return false; }
    bool IsXtGroupMode() override { return false; }
    bool IsXtGroupOpened() override { return false; }
    bool HasCourseTab(const std::string&) override { return false; }
    bool IsInXtGroup(const Win32xx::CString&, const Win32xx::CString&, const CourseResInfo&) override { return false; }
    bool IsAnyGroupExerciseAnswered() override { return false; }
    CScCacheThread* GetMaterialCache() override { return nullptr; }
    CacheQueuePtr GetMaterialQueue() override { return nullptr; }
    bool ControlDownload(const std::string&, int) override { return false; }
    bool IsDownloadPaused(const std::string&) override { return false; }
};

// The resource area counting the drawings of its background; what it was before it kept them.
class BackgroundCountingPanel : public CCourseResPanel {
public:
    explicit BackgroundCountingPanel(ResRowHost& host) : CCourseResPanel(host) { }
    // The area drawn straight onto `dc`, as each paint did.
    void DrawDirectly(Win32xx::CDC* dc, const RECT& client) { CCourseResPanel::DrawArea(dc, client); }
    int m_drawn = 0;

protected:
    void DrawArea(Win32xx::CDC* dc, const RECT& client) override
    {
        ++m_drawn;
        CCourseResPanel::DrawArea(dc, client);
    }
};

} // namespace

TEST_F(LessonResourcesTest, ALessonsRowsAreNumberedAndItsExercisesNamedByQuestionType)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Show(FourExercises(), Lesson("k1", "分数的意义"));
    const std::vector<std::wstring> expected = {L"课堂视频.mp4", L"【单选题】加法", L"【多选题】减法",
                                                L"【判断题】习题3", L"【问答题】说说理由"};
    EXPECT_EQ(expected, RowTitles(View()));
    ASSERT_EQ(5u, m_dialog->GetResList().size());
    for (size_t i = 0; i < m_dialog->GetResList().size(); ++i)
        EXPECT_EQ(static_cast<int>(i) + 1, m_dialog->GetResList()[i]->res->order);
    EXPECT_EQ(3, m_dialog->GetResList()[3]->res->xtNumber);
    EXPECT_EQ(0, m_dialog->GetResList()[0]->res->xtNumber);
    EXPECT_EQ("x3", m_dialog->GetCourseResAt(4, false)->zyid);
    EXPECT_EQ(nullptr, m_dialog->GetCourseResAt(6, false));
    EXPECT_EQ("x2", m_dialog->FindCourseRes("k1", "x2")->zyid);
    EXPECT_EQ(nullptr, m_dialog->FindCourseRes("k2", "x2"));
    // One group of one category without a visible header: a row per resource, nothing to collapse.
    ASSERT_EQ(1u, View().GetGroups().size());
    EXPECT_FALSE(View().GetGroups()[0]->GetHeader().IsClickable());
    ASSERT_EQ(1u, View().GetGroups()[0]->GetCategories().size());
    EXPECT_FALSE(View().GetGroups()[0]->GetCategories()[0]->ShowsHeader());
    EXPECT_TRUE(m_dialog->IsResourcesShown());
    EXPECT_TRUE(m_dialog->IsAnswersLoaded());
}

TEST_F(LessonResourcesTest, AHomeworkShowsItsRequirementFirstAndHeadersFromTheThirdCategory)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ClassResInfo lecture;
    lecture.id = "h1";
    lecture.content = "完成练习";
    lecture.groups["dxa"] = {Row("s1", "1", "学案一", "", ".pdf")};
    lecture.groups["kzxt"] = {Row("x9", "2", "拓展", "danxt")};
    lecture.groups["zzz"] = {Row("y1", "1", "未知分组", "", ".pdf")};
    Show(lecture, Lesson("h1", "周末作业", "1"));
    const std::vector<std::wstring> expected = {L"作业要求", L"学案一.pdf", L"【单选题】拓展"};
    EXPECT_EQ(expected, RowTitles(View()));
    const auto& categories = View().GetGroups()[0]->GetCategories();
    ASSERT_EQ(2u, categories.size());
    EXPECT_EQ(L"学习资料、基础习题", std::wstring(categories[0]->GetName().c_str()));
    EXPECT_TRUE(categories[0]->ShowsHeader());
    EXPECT_EQ(L"扩展习题", std::wstring(categories[1]->GetName().c_str()));
    // A homework's exercise never shows the add-to-group check box.
    EXPECT_FALSE(FindRow("x9")->ShowsAddCheckbox());
}

TEST_F(LessonResourcesTest, ALessonWithoutResourcesShowsItsGroupAlone)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ClassResInfo lecture;
    lecture.id = "k5";
    Show(lecture, Lesson("k5", "空课"));
    EXPECT_TRUE(View().IsEmptyLesson());
    EXPECT_TRUE(RowTitles(View()).empty());
    // Another lesson replaces the rows.
    Show(FourExercises(), Lesson("k1", "分数的意义"));
    EXPECT_FALSE(View().IsEmptyLesson());
    EXPECT_EQ(5u, RowTitles(View()).size());
}

// The rows of another lesson replace the old ones in one go: the area shows again with each row in its
// place and painted; an area that was hidden stays hidden until it is shown.
TEST_F(LessonResourcesTest, AnotherLessonsRowsTakeTheirPlacesAndAHiddenAreaStaysHidden)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Show(FourExercises(), Lesson("k1", "分数的意义"));
    ClassResInfo lecture;
    lecture.id = "k2";
    lecture.groups["jksc"] = {Row("m7", "1", "讲义", "", ".pdf"), Row("x7", "2", "乘法", "danxt")};
    Show(lecture, Lesson("k2", "分数的乘法"));
    CCourseResView& view = View();
    ASSERT_TRUE(IsWindowVisible(view.GetHwnd()));
    const int h = ResPaneStyle::Get().rowHeight;
    const RECT viewBox = view.GetWindowRect();
    // Below the lesson's title, one row height each, as wide as the area.
    int slot = 1;
    view.ForEachRow([&](CResInfoPane& row) {
        const RECT box = row.GetWindowRect();
        EXPECT_TRUE(IsWindowVisible(row.GetHwnd()));
        EXPECT_EQ(viewBox.top + slot * h, box.top);
        EXPECT_EQ(viewBox.right - viewBox.left, box.right - box.left);
        EXPECT_FALSE(GetUpdateRect(row.GetHwnd(), nullptr, FALSE));
        ++slot;
    });
    EXPECT_EQ(3, slot);
    EXPECT_FALSE(GetUpdateRect(view.GetHwnd(), nullptr, FALSE));

    view.ShowWindow(SW_HIDE);
    Show(FourExercises(), Lesson("k1", "分数的意义"));
    EXPECT_EQ(0, GetWindowLongW(view.GetHwnd(), GWL_STYLE) & WS_VISIBLE);
    view.ShowWindow(SW_SHOW);
    ASSERT_NE(nullptr, FindRow("x4"));
    EXPECT_TRUE(IsWindowVisible(FindRow("x4")->GetHwnd()));
}

// The area is painted again for every lesson shown and every row made or gone; its background is drawn
// only for a new size or when the lesson turns empty or not, and what reaches the window is the same.
TEST(ResourceAreaPaintTest, TheBackgroundIsDrawnOncePerSizeAndKindOfLesson)
{
    DrawingTest::EnsureGdiplus();
    PanelTest::RecordingParent parent(900, 700);
    IdleRowHost host;
    BackgroundCountingPanel panel(host);
    ASSERT_NE(nullptr, CreateChildPanel(panel, parent.Hwnd(), {0, 0, 800, 600}));
    auto paint = [&] { RedrawWindow(panel.GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); };
    auto row = std::make_shared<CourseResInfo>();
    row->zyid = "m1";
    row->zyqf = "1";
    row->title = L"讲义";
    const struct {
        const char* why;
        std::function<void()> act;
        int drawn;
    } steps[] = {
        {"the first paint", paint, 1},
        {"painted again", paint, 0},
        {"a lesson's rows come and go",
         [&] {
             panel.GetView().AddResource(L"分数", L"课件", row, false);
             panel.Relayout();
             UpdateWindow(panel.GetHwnd());
             panel.ClearGroups();
             UpdateWindow(panel.GetHwnd());
         },
         0},
        {"an empty lesson",
         [&] {
             panel.GetView().AddEmptyGroup(L"空课");
             panel.Relayout();
             UpdateWindow(panel.GetHwnd());
         },
         1},
        {"a new size",
         [&] {
             panel.SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
             paint();
         },
         1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        panel.m_drawn = 0;
        step.act();
        EXPECT_EQ(step.drawn, panel.m_drawn);
    }
    // The copy shows the empty lesson's picture as a drawing straight into the window would.
    const RECT client = panel.GetClientRect();
    DrawingTest::Surface drawn(client.right, client.bottom);
    Win32xx::CDC drawnDc(drawn.Dc());
    panel.DrawDirectly(&drawnDc, client);
    DrawingTest::Surface painted(client.right, client.bottom);
    const HDC window = GetDC(panel.GetHwnd());
    BitBlt(painted.Dc(), 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
    ReleaseDC(panel.GetHwnd(), window);
    GdiFlush();
    // Below the empty lesson's title, which its view covers.
    const RECT view = panel.GetView().GetWindowRect();
    POINT below = {view.left, view.bottom};
    ScreenToClient(panel.GetHwnd(), &below);
    ASSERT_LT(below.y, client.bottom / 2);
    int differing = 0;
    for (int y = below.y; y < client.bottom; y += 7) {
        for (int x = 0; x < client.right; x += 7)
            differing += (drawn.At(x, y) & 0xFFFFFF) != (painted.At(x, y) & 0xFFFFFF) ? 1 : 0;
    }
    EXPECT_EQ(0, differing);
}

// One group cannot be collapsed; with two, each can, and expanding shows every category header again.
// A lesson shown again while its course tab is open takes the rows the service lists now: a resource
// added on the web gets its row, a removed one loses it, and those still listed keep the tab's records
// (their names, numbers and the windows that name them). The tab and what the classroom server reads
// follow the same list.
TEST_F(LessonResourcesTest, ALessonShownAgainWithItsTabOpenTakesTheRowsTheServiceListsNow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::shared_ptr<CourseInfo> lesson = Lesson("k1", "分数的意义");
    Show(FourExercises(), lesson);
    CourseTab* tab = m_dialog->OpenCourseTab(lesson);
    ASSERT_NE(nullptr, tab);
    const CourseResPtr kept = m_dialog->FindCourseRes("k1", "x3");
    ASSERT_TRUE(kept);

    ClassResInfo other;
    other.id = "k2";
    other.groups["jksc"] = {Row("x7", "2", "乘法", "danxt")};
    Show(other, Lesson("k2", "分数的乘法"));
    // On the web meanwhile: the second exercise removed, a handout added.
    ClassResInfo changed;
    changed.id = "k1";
    changed.groups["jksc"] = {Row("m1", "1", "课堂视频", "", ".mp4"), Row("x1", "2", "加法", "danxt"),
                              Row("x3", "2", "", "pdt"), Row("x4", "2", "说说理由", "wendt"),
                              Row("m2", "1", "讲义", "", ".pdf")};
    Show(changed, lesson);

    const std::vector<std::wstring> expected = {L"课堂视频.mp4", L"【单选题】加法", L"【判断题】习题3",
                                                L"【问答题】说说理由", L"讲义.pdf"};
    EXPECT_EQ(expected, RowTitles(View()));
    EXPECT_EQ(kept, m_dialog->FindCourseRes("k1", "x3")) << "the tab's record";
    EXPECT_EQ(4, kept->order);
    EXPECT_EQ(nullptr, m_dialog->FindCourseRes("k1", "x2"));
    std::vector<std::string> tabIds;
    for (const CourseResPtr& res : tab->GetResList())
        tabIds.push_back(res->zyid);
    EXPECT_EQ((std::vector<std::string>{"m1", "x1", "x3", "x4", "m2"}), tabIds);
    std::vector<std::string> published;
    for (const ShownRow& row : m_dialog->CopyShownState()->rows)
        published.push_back(row.res.zyid);
    EXPECT_EQ(tabIds, published);
    // The added handout is numbered after the tab's records: no two rows share a number.
    EXPECT_EQ(6, m_dialog->FindCourseRes("k1", "m2")->order);
}

TEST_F(LessonResourcesTest, GroupsCollapseOnlyWhenThereAreSeveral)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Show(FourExercises(), Lesson("k1", "分数的意义"));
    CCourseResView& view = View();
    const int h = ResPaneStyle::Get().rowHeight;
    EXPECT_EQ(6 * h, view.GetHeight());
    auto other = std::make_shared<CourseResInfo>();
    other->zyid = "o1";
    other->zyqf = "1";
    other->title = L"另一课的资料";
    view.AddResource(L"另一课", GetResCategoryName(kCategoryStudyMaterial), other, true);
    m_dialog->GetResourceSplitter()->GetResPanel().Relayout();
    ASSERT_TRUE(view.GetGroups()[0]->GetHeader().IsClickable());
    ASSERT_TRUE(view.GetGroups()[1]->GetHeader().IsClickable());
    EXPECT_EQ(6 * h + 3 * h, view.GetHeight());

    CResGroupPane& header = view.GetGroups()[0]->GetHeader();
    SendMessageW(header.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
    Pump(100);
    EXPECT_TRUE(header.IsCollapsed());
    EXPECT_EQ(h + 3 * h, view.GetHeight());
    EXPECT_FALSE(IsWindowVisible(FindRow("x1")->GetHwnd()));
    SendMessageW(header.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
    Pump(100);
    EXPECT_FALSE(header.IsCollapsed());
    EXPECT_TRUE(IsWindowVisible(FindRow("x1")->GetHwnd()));
    // The lesson-resources category shows its header once expanded again.
    EXPECT_EQ(7 * h + 3 * h, view.GetHeight());
}

// A row's tooltips, its title's and its check box's, are there once the cursor reaches the row or the box,
// and go with the row: destroyed rows leave no tool behind.
TEST_F(LessonResourcesTest, ARowsTooltipsComeWithTheCursorAndGoWithTheRow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const HWND tips = CResInfoPane::RowTips().GetHwnd();
    ASSERT_NE(nullptr, tips);
    const LRESULT toolsBefore = SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0);
    for (const bool overBox : {false, true}) {
        SCOPED_TRACE(overBox ? "the check box reached" : "the row reached");
        Show(FourExercises(), Lesson("k1", "分数的意义"));
        CResInfoPane& row = *FindRow("x1");
        const HWND rowWnd = row.GetHwnd();
        const HWND check = GetDlgItem(rowWnd, kAddToGroupCheckId);
        const HWND reached = overBox ? check : rowWnd;
        SendMessageW(reached, WM_SETCURSOR, reinterpret_cast<WPARAM>(reached), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(std::wstring(FormatResTitle(*row.GetResource()).c_str()), ToolTipText(tips, rowWnd));
        EXPECT_EQ(L"添加到习题组", ToolTipText(tips, check));

        m_dialog->ClearResources();
        Pump(100);
        EXPECT_EQ(L"", ToolTipText(tips, rowWnd));
        EXPECT_EQ(L"", ToolTipText(tips, check));
        EXPECT_EQ(toolsBefore, SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0));
    }
}

TEST_F(LessonResourcesTest, OfflineCountsShowTheRateAndOpenQuestionCountsOnlyOnceAnswered)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const char* uid : {"s1", "s2", "s3"}) {
        AnswerInfo answer = StoreTesting::MakeAnswer(uid, "x1", "k1", "1", "A");
        answer.is_true = uid == std::string("s3") ? "0" : "1";
        ASSERT_TRUE(m_store->SaveAnswer(answer, true));
    }
    // Another lesson's answers to the same exercise change nothing here.
    ASSERT_TRUE(m_store->SaveAnswer(StoreTesting::MakeAnswer("s4", "x2", "k9", "1", "A"), true));
    Show(FourExercises(), Lesson("k1", "分数的意义"));
    const CourseResPtr answered = FindRow("x1")->GetResource();
    EXPECT_EQ(2, answered->correct);
    EXPECT_EQ(3, answered->submitted);
    EXPECT_EQ(L" 66.7%", FormatCorrectRate(answered->correct, answered->submitted));
    EXPECT_GT(FindRow("x1")->GetRateValueBox().right, FindRow("x1")->GetRateValueBox().left);
    EXPECT_EQ(-1, FindRow("x2")->GetResource()->correct);
    EXPECT_EQ(FindRow("x2")->GetRateValueBox().right, FindRow("x2")->GetRateValueBox().left);
    // Nobody answered the open question: no counts.
    EXPECT_EQ(FindRow("x4")->GetSecondValueBox().right, FindRow("x4")->GetSecondValueBox().left);
    FindRow("x4")->SetAnswerStats(1, 2);
    EXPECT_GT(FindRow("x4")->GetSecondValueBox().right, FindRow("x4")->GetSecondValueBox().left);
    EXPECT_EQ(1, FindRow("x4")->GetResource()->marked);
    // A count for a lesson that is no longer the current one is dropped.
    m_dialog->RefreshAnswerStats("k9");
    EXPECT_EQ(-1, FindRow("x2")->GetResource()->correct);
    // While the exercise group holds an exercise, its answers are still counted under its own lesson.
    answered->savedKcid = answered->kcid;
    answered->kcid = "Exercise_Group";
    answered->correct = -1;
    m_dialog->RefreshAnswerStats("k1");
    EXPECT_EQ(2, answered->correct);
    EXPECT_EQ(3, answered->submitted);
    answered->kcid = answered->savedKcid;
    answered->savedKcid.clear();
}

// Online the counts follow the service's answers, fetched on a worker; its end reaches the window,
// which counts what the store then holds.
TEST_F(LessonResourcesTest, OnlineTheAnswersAreFetchedBeforeTheyAreCounted)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    const auto lesson = Lesson("k1", "分数的意义");
    m_controller->SetCurCourse(lesson);
    m_dialog->ShowCourse(FourExercises(), lesson);
    EXPECT_FALSE(m_dialog->IsAnswersLoaded());
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->IsAnswersLoaded(); }, kWaitMs));
}

TEST(CorrectRateTest, OneDecimalInAFieldOfFive)
{
    EXPECT_EQ(L" 66.7%", FormatCorrectRate(2, 3));
    EXPECT_EQ(L"100.0%", FormatCorrectRate(3, 3));
    EXPECT_EQ(L"  0.0%", FormatCorrectRate(0, 4));
    EXPECT_EQ(L"", FormatCorrectRate(0, 0));
}

TEST(AddToGroupRuleTest, OnlyUnansweredClosedExercisesOfALessonWithoutTab)
{
    struct Case {
        const char* why;
        std::string groupKind;
        std::string zyqf;
        bool openQuestion;
        int submitted;
        bool tab;
        bool expected;
    };
    const Case cases[] = {
        {"a lesson's unanswered exercise", "1", "2", false, 0, false, true},
        {"a homework's exercise", "2", "2", false, 0, false, false},
        {"a material", "1", "1", false, 0, false, false},
        {"an open question", "1", "2", true, 0, false, false},
        {"an exercise already answered", "1", "2", false, 1, false, false},
        {"a lesson open in a course tab", "1", "2", false, 0, true, false},
    };
    for (const Case& c : cases) {
        CourseResInfo res;
        res.groupKind = c.groupKind;
        res.zyqf = c.zyqf;
        res.isOpenQuestion = c.openQuestion;
        res.submitted = c.submitted;
        EXPECT_EQ(c.expected, CanAddToXtGroup(res, c.tab)) << c.why;
    }
}

TEST(ResRowMenuTest, ItemsFollowKindCacheLockAndTransfer)
{
    struct Case {
        const char* why;
        ResRowMenuFacts facts;
        ResRowMenuState expected;
    };
    // download, pause, cancel, redownload, showCache, refresh, pauseReadsContinue
    const Case cases[] = {
        {"online, not cached",
         {true, "1", false, false, false, false, false},
         {true, false, false, false, false, true, false}},
        {"online, cached",
         {true, "1", true, false, false, false, false},
         {false, false, false, true, true, true, false}},
        {"online, cached but held by a viewer",
         {true, "1", true, true, false, false, false},
         {false, false, false, false, true, true, false}},
        {"online, downloading",
         {true, "1", false, false, true, false, false},
         {false, true, true, false, false, true, false}},
        {"online, downloading and paused",
         {true, "1", false, false, true, false, true},
         {false, true, true, false, false, true, true}},
        {"online, queued",
         {true, "1", false, false, false, true, false},
         {false, false, true, false, false, true, false}},
        {"online, homework requirement",
         {true, "4", true, false, false, false, false},
         {false, false, false, false, false, false, false}},
        {"offline, cached material",
         {false, "1", true, false, false, false, false},
         {false, false, false, true, true, true, false}},
        {"offline, material not cached",
         {false, "1", false, false, false, false, false},
         {false, false, false, true, false, true, false}},
        {"an exercise",
         {true, "2", false, false, false, false, false},
         {false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        const ResRowMenuState got = GetResRowMenuState(c.facts);
        EXPECT_EQ(c.expected.download, got.download) << c.why;
        EXPECT_EQ(c.expected.pause, got.pause) << c.why;
        EXPECT_EQ(c.expected.cancel, got.cancel) << c.why;
        EXPECT_EQ(c.expected.redownload, got.redownload) << c.why;
        EXPECT_EQ(c.expected.showCache, got.showCache) << c.why;
        EXPECT_EQ(c.expected.refresh, got.refresh) << c.why;
        EXPECT_EQ(c.expected.pauseReadsContinue, got.pauseReadsContinue) << c.why;
    }
}

// Reports reach the rows of their material on the UI thread; an unchanged percent repaints nothing,
// the last report always does and leaves the cache check's state (here: no file, so a failed one).
TEST_F(LessonResourcesTest, DownloadReportsMoveTheRowsStateAndRepaintOnlyOnChange)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ClassResInfo lecture;
    lecture.id = "k1";
    lecture.groups["jksc"] = {Row("m7", "1", "讲义", "", ".pdf"), Row("m8", "1", "图", "", ".png")};
    Show(lecture, Lesson("k1", "分数的意义"));
    CCourseResView& view = View();
    EXPECT_EQ(1, view.SetResProgress("m7", 25, false));
    EXPECT_EQ(4, FindRow("m7")->GetResource()->state);
    EXPECT_EQ(0, view.SetResProgress("m7", 25, false));
    EXPECT_EQ(1, view.SetResProgress("m7", 25, true));
    EXPECT_EQ(3, FindRow("m7")->GetResource()->state);
    EXPECT_EQ(0, FindRow("m8")->GetResource()->state);

    // From a worker, through the window's progress interface.
    m_dialog->OnProgress("m8", 40, 0);
    ASSERT_TRUE(PumpUntil([&] { return FindRow("m8")->GetLastPercent() == 40; }, kWaitMs));
    EXPECT_EQ(4, FindRow("m8")->GetResource()->state);
    m_dialog->OnProgress("m8", -1, 0);
    ASSERT_TRUE(PumpUntil([&] { return FindRow("m8")->GetResource()->state == 3; }, kWaitMs));

    // A burst of reports faster than the window takes them wakes it once; the row gets the newest.
    Pump(50);
    for (int percent = 0; percent < 60; ++percent)
        m_dialog->OnProgress("m7", percent, 0);
    MSG msg = {};
    int wakeUps = 0;
    while (PeekMessageW(&msg, m_dialog->GetHwnd(), UWM_RES_PROGRESS_UPDATE, UWM_RES_PROGRESS_UPDATE, PM_REMOVE)) {
        ++wakeUps;
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(1, wakeUps);
    EXPECT_EQ(59, FindRow("m7")->GetLastPercent());
    EXPECT_EQ(4, FindRow("m7")->GetResource()->state);
}

TEST_F(LessonResourcesTest, AQuarterPieStartsAtTwelveOClock)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ClassResInfo lecture;
    lecture.id = "k1";
    lecture.groups["jksc"] = {Row("m7", "1", "讲义", "", ".pdf")};
    Show(lecture, Lesson("k1", "分数的意义"));
    CResInfoPane* row = FindRow("m7");
    row->SetProgress(25, false);
    Pump(100);
    const RECT box = row->GetStatusBox();
    ASSERT_GT(box.right - box.left, 8);
    HDC dc = GetDC(row->GetHwnd());
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int q = (box.right - box.left) / 4;
    // Filled between 12 and 3 o'clock, empty elsewhere.
    const COLORREF filled = GetPixel(dc, cx + q, cy - q);
    const COLORREF empty = GetPixel(dc, cx - q, cy + q);
    ReleaseDC(row->GetHwnd(), dc);
    EXPECT_TRUE(IsPieColour(filled)) << std::hex << filled;
    EXPECT_FALSE(IsPieColour(empty)) << std::hex << empty;
}

// Once the lesson has loaded, the window online fetches its documents ahead from the service. A slow
// transfer shows its pie growing on the way and the done mark at its end, with the file in the cache; one
// cut off halfway ends with the failed mark and leaves no file.
TEST_F(LessonResourcesTest, AMaterialFetchedAheadShowsItsPieThenTheDoneOrFailedMark)
{
    StoreTesting::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    struct Case {
        const char* why;
        std::string zyid;
        const char* mode;
        int endState;
        bool cached;
    };
    // The served PDF is about 600 bytes: five chunks of 128 bytes, 0.3 s apart.
    const Case cases[] = {
        {"a slow transfer", "m-slow", "slow_file", kCachedFileUsable, true},
        {"a cut transfer", "m-cut", "cut_file", kCachedFileBroken, false},
    };
    ASSERT_NO_FATAL_FAILURE(Open(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ServiceTesting::Control("reset");
        ServiceTesting::Fault("/files/material/", c.mode, 1, {{"delay", "0.3"}, {"chunk", "128"}});
        ASSERT_TRUE(StoreServedMaterial(c.zyid));
        ClassResInfo lecture;
        lecture.id = "k1";
        lecture.groups["jksc"] = {Row(c.zyid, "1", "讲义", "", ".pdf")};
        Show(lecture, Lesson("k1", "分数的意义"));
        m_dialog->HideLoading();
        CResInfoPane* row = FindRow(c.zyid);
        ASSERT_NE(nullptr, row);
        std::vector<int> percents;
        bool pieShown = false;
        ASSERT_TRUE(PumpUntil(
            [&] {
                if (row->GetResource()->state == 4) {
                    const int percent = row->GetLastPercent();
                    if (percent > 0 && percent < 100 && (percents.empty() || percents.back() != percent))
                        percents.push_back(percent);
                    pieShown = pieShown || (percent >= 30 && ShowsQuarterPie(*row));
                }
                return row->GetResource()->state == c.endState;
            },
            kWaitMs * 2));
        EXPECT_EQ(c.cached, IsMaterialCached(c.zyid));
        if (c.cached) {
            EXPECT_GE(percents.size(), 2u);
            EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
            EXPECT_TRUE(pieShown);
            EXPECT_EQ(100, row->GetLastPercent());
        } else {
            EXPECT_EQ(-1, row->GetLastPercent());
        }
    }
    ServiceTesting::Control("reset");
}

// Offline the service is out of reach: a loaded lesson fetches none of its documents ahead, where each
// row would wait out a connect time-out only to show the failed mark.
TEST_F(LessonResourcesTest, OfflineALoadedLessonFetchesNothingAhead)
{
    StoreTesting::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    ServiceTesting::Control("reset");
    ASSERT_TRUE(StoreServedMaterial("m-offline"));
    ASSERT_NO_FATAL_FAILURE(Open(false));
    ClassResInfo lecture;
    lecture.id = "k1";
    lecture.groups["jksc"] = {Row("m-offline", "1", "讲义", "", ".pdf")};
    Show(lecture, Lesson("k1", "分数的意义"));
    m_dialog->ShowLoading();
    m_dialog->HideLoading();
    // Online the same lesson's file is in the cache well within this time (the case above).
    EXPECT_FALSE(PumpUntil([] { return IsMaterialCached("m-offline"); }, kWaitMs));
    EXPECT_EQ(0u, ServiceTesting::Requests("/files/material/m-offline.pdf").size());
    EXPECT_EQ(-1, FindRow("m-offline")->GetLastPercent()) << "the row shows no transfer";
}

TEST_F(LessonResourcesTest, AVideoOpensAtOnceAndAnUncachedDocumentAfterItsDownload)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ClassResInfo lecture;
    lecture.id = "k1";
    lecture.groups["jksc"] = {Row("m1", "1", "课堂视频", "", ".mp4"), Row("m2", "1", "课件", "", ".pptx")};
    Show(lecture, Lesson("k1", "分数的意义"));

    // A click on the video's title asks the lesson window, which hands it to the controller at once.
    CResInfoPane* video = FindRow("m1");
    const RECT title = video->GetTitleBox();
    const LPARAM at = MAKELPARAM(title.left + 2, (title.top + title.bottom) / 2);
    SendMessageW(video->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(video->GetHwnd(), WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(PumpUntil([&] { return m_controller->openedRes.size() == 1; }, kWaitMs));
    EXPECT_EQ("m1", m_controller->openedRes[0]);
    EXPECT_TRUE(video->IsClicked());

    // The document is not in the cache (nor in the store): the overlay says so, and the download's end,
    // here a failure, still opens it.
    SendMessageW(m_dialog->GetHwnd(), UWM_OPEN_RESOURCE, 0,
                 reinterpret_cast<LPARAM>(new CourseResPtr(FindRow("m2")->GetResource())));
    EXPECT_TRUE(m_dialog->IsWaitingOpen());
    ASSERT_NE(nullptr, m_dialog->GetLoadingOverlay());
    EXPECT_TRUE(IsWindowVisible(m_dialog->GetLoadingOverlay()->GetHwnd()));
    EXPECT_EQ(L"正在疯狂下载中.", std::wstring(m_dialog->GetLoadingOverlay()->GetText().c_str()));
    ASSERT_TRUE(PumpUntil([&] { return m_controller->openedRes.size() == 2; }, kWaitMs));
    EXPECT_EQ("m2", m_controller->openedRes[1]);
    EXPECT_FALSE(m_dialog->IsWaitingOpen());
    EXPECT_FALSE(IsWindowVisible(m_dialog->GetLoadingOverlay()->GetHwnd()));
    EXPECT_EQ(3, FindRow("m2")->GetResource()->state);

    // Closing the overlay before the download ends means nothing is opened.
    SendMessageW(m_dialog->GetHwnd(), UWM_OPEN_RESOURCE, 0,
                 reinterpret_cast<LPARAM>(new CourseResPtr(FindRow("m2")->GetResource())));
    m_dialog->GetLoadingOverlay()->ShowWindow(SW_HIDE);
    ASSERT_TRUE(PumpUntil([&] { return !m_dialog->IsWaitingOpen(); }, kWaitMs));
    Pump(200);
    EXPECT_EQ(2u, m_controller->openedRes.size());
}

// The row menu reaches the download that a click on an uncached document started: pause holds it where
// it is and continue lets it finish and open; cancel stops it, its pie stays up until it has stopped, and
// the row then shows the material as not downloaded.
TEST_F(LessonResourcesTest, TheRowMenuPausesContinuesAndCancelsADownloadThatAClickStarted)
{
    StoreTesting::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    ASSERT_NO_FATAL_FAILURE(ShowTwoSlowDocuments("m-pause", "m-cancel"));
    // The stand-in holds each transfer halfway until the test lets it go, so that it is seen under way
    // however late a loaded machine starts it.
    const char* const midway = "midway:/files/material/";
    const auto click = [&](CResInfoPane& row) {
        ServiceTesting::Control("gate", {{"route", midway}, {"hold", "60"}});
        SendMessageW(m_dialog->GetHwnd(), UWM_OPEN_RESOURCE, 0,
                     reinterpret_cast<LPARAM>(new CourseResPtr(row.GetResource())));
        return PumpUntil(
            [&] {
                const int percent = row.GetLastPercent();
                return row.GetResource()->state == 4 && percent > 0 && percent < 100;
            },
            kWaitMs * 3);
    };
    const auto command = [](CResInfoPane& row, int id) { SendMessageW(row.GetHwnd(), WM_COMMAND, id, 0); };

    CResInfoPane* paused = FindRow("m-pause");
    ASSERT_NE(nullptr, paused);
    ASSERT_TRUE(click(*paused));
    const ResRowMenuState menu = paused->GetMenuState();
    EXPECT_TRUE(menu.pause && menu.cancel);
    command(*paused, kResCmdPause);
    ASSERT_TRUE(PumpUntil([&] { return paused->GetMenuState().pauseReadsContinue; }, kWaitMs));
    // The stand-in sends the rest now: only the pause holds the transfer. It reports its progress, then
    // pauses: its last report is queued by the time the pause shows, and is taken before the percent is held.
    ServiceTesting::Control("open", {{"route", midway}});
    PumpUntil([] { return true; }, 0);
    const int held = paused->GetLastPercent();
    Pump(1000); // ten chunks' time
    EXPECT_EQ(held, paused->GetLastPercent());
    EXPECT_EQ(4, paused->GetResource()->state);
    EXPECT_TRUE(m_controller->openedRes.empty());
    command(*paused, kResCmdPause);
    ASSERT_TRUE(PumpUntil([&] { return m_controller->openedRes.size() == 1; }, kWaitMs * 2));
    EXPECT_EQ("m-pause", m_controller->openedRes[0]);
    EXPECT_EQ(kCachedFileUsable, paused->GetResource()->state);
    EXPECT_TRUE(IsMaterialCached("m-pause"));

    CResInfoPane* cancelled = FindRow("m-cancel");
    ASSERT_NE(nullptr, cancelled);
    ASSERT_TRUE(click(*cancelled));
    command(*cancelled, kResCmdCancel);
    ServiceTesting::Control("open", {{"route", midway}});
    EXPECT_EQ(4, cancelled->GetResource()->state);
    ASSERT_TRUE(PumpUntil([&] { return cancelled->GetResource()->state != 4; }, kWaitMs));
    EXPECT_LT(cancelled->GetLastPercent(), 100);
    EXPECT_FALSE(IsMaterialCached("m-cancel"));
    // Cancelled is not failed: the row is back at "not downloaded", without the red mark.
    EXPECT_EQ(kCachedFileMissing, cancelled->GetResource()->state);
    ServiceTesting::Control("reset");
}

// A video is not fetched ahead, but "下载到本地" in its row's menu fetches it like any material: the stand-in
// serves 1.5 MB, and the row ends at "downloaded".
TEST_F(LessonResourcesTest, AVideosRowDownloadsItThroughItsMenu)
{
    StoreTesting::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    ASSERT_NO_FATAL_FAILURE(Open(true));
    ServiceTesting::Control("reset");
    ASSERT_TRUE(StoreServedMaterial("m-video", nullptr, ".mp4", "微课视频"));
    ClassResInfo lecture;
    lecture.id = "k1";
    lecture.groups["jksc"] = {Row("m-video", "1", "微课视频", "", ".mp4")};
    Show(lecture, Lesson("k1", "分数的意义"));
    CResInfoPane* row = FindRow("m-video");
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(kCachedFileMissing, row->GetResource()->state);
    EXPECT_TRUE(row->GetMenuState().download);
    SendMessageW(row->GetHwnd(), WM_COMMAND, kResCmdDownload, 0);
    ASSERT_TRUE(
        PumpUntil([&] { return row->GetResource()->state >= 2 && row->GetResource()->state <= 3; }, kWaitMs * 3));
    EXPECT_EQ(kCachedFileUsable, row->GetResource()->state);
    EXPECT_TRUE(IsMaterialCached("m-video"));
}

// A download that fails says why in its row's tooltip: a connection dropped by the server, or a file that
// is far smaller than the material's record says (what a server's error text would be). The next download
// that succeeds takes the reason away.
TEST_F(LessonResourcesTest, AFailedDownloadSaysWhyInItsRowsTooltip)
{
    StoreTesting::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    ASSERT_NO_FATAL_FAILURE(Open(true));
    const HWND tips = CResInfoPane::RowTips().GetHwnd();
    ASSERT_NE(nullptr, tips);
    struct Case {
        const char* id;
        const char* fault; // of the stand-in's file route, none when empty
        const char* fileSize; // the material's record, none when empty
        const wchar_t* reason;
    };
    const Case cases[] = {
        {"m-dropped", "drop", "", L"连不上资源服务器，或传输中断"},
        {"m-too-small", "", "900000000", L"收到的文件不完整，或是服务器的错误页而不是这份资料"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ServiceTesting::Control("reset");
        SCInfo material;
        ASSERT_TRUE(StoreServedMaterial(c.id, &material));
        // A record is stored again only with a newer update time.
        if (*c.fileSize != 0) {
            material.filesize = c.fileSize;
            material.update_time += "-sized";
            ASSERT_TRUE(CDbManager::GetInstance()->SaveMaterial(material));
        }
        if (*c.fault != 0)
            ServiceTesting::Fault("/files/material/", c.fault, 1);
        ClassResInfo lecture;
        lecture.id = "k1";
        lecture.groups["jksc"] = {Row(c.id, "1", "讲义", "", ".pdf")};
        Show(lecture, Lesson("k1", "分数的意义"));
        CResInfoPane* row = FindRow(c.id);
        ASSERT_NE(nullptr, row);
        const HWND rowWnd = row->GetHwnd();
        SendMessageW(rowWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(rowWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        const std::wstring title = FormatResTitle(*row->GetResource()).c_str();
        SendMessageW(rowWnd, WM_COMMAND, kResCmdDownload, 0);
        ASSERT_TRUE(PumpUntil([&] { return row->GetResource()->state == 3; }, kWaitMs * 2));
        EXPECT_EQ(title + L"\n下载失败：" + c.reason, ToolTipText(tips, rowWnd));

        ServiceTesting::Control("reset");
        material.filesize.clear();
        material.update_time += "-again";
        ASSERT_TRUE(CDbManager::GetInstance()->SaveMaterial(material));
        SendMessageW(rowWnd, WM_COMMAND, kResCmdRedownload, 0);
        ASSERT_TRUE(PumpUntil([&] { return row->GetResource()->state == kCachedFileUsable; }, kWaitMs * 2));
        EXPECT_EQ(title, ToolTipText(tips, rowWnd));
    }
}

// The lesson's loading may end after the teacher clicked a material (a slow reply): the lesson's uncached
// materials are queued then, but not the one the click is fetching, which would be fetched twice and whose
// row would show both downloads, a pause holding only one of them.
TEST_F(LessonResourcesTest, ALoadingThatEndsAfterAClickLeavesTheClickedMaterialToItsDownload)
{
    StoreTesting::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    // The material thread takes "m-other" first and is busy with it for some two seconds: the click finds
    // "m-clicked" waiting, takes it out of the queue and fetches it itself.
    ASSERT_NO_FATAL_FAILURE(ShowTwoSlowDocuments("m-other", "m-clicked"));
    const CacheQueuePtr queue = m_dialog->GetMaterialQueue();
    ASSERT_NE(nullptr, queue);
    CResInfoPane* clicked = FindRow("m-clicked");
    ASSERT_NE(nullptr, clicked);
    SendMessageW(m_dialog->GetHwnd(), UWM_OPEN_RESOURCE, 0,
                 reinterpret_cast<LPARAM>(new CourseResPtr(clicked->GetResource())));
    ASSERT_TRUE(PumpUntil([&] { return clicked->GetLastPercent() > 0; }, kWaitMs));

    m_dialog->HideLoading();
    EXPECT_FALSE(queue->IsPending("m-clicked"));
    EXPECT_NE(kCacheItemCaching, m_dialog->GetMaterialCache()->GetItemState("m-clicked"));
    EXPECT_TRUE(queue->IsPending("m-other") || queue->IsActive("m-other") || queue->IsDone("m-other"));
    ServiceTesting::Control("reset");
}

// "下载到本地" and "重新下载" queue the material behind what the material thread has waiting; "取消下载"
// takes a waiting material out of the queue.
TEST_F(LessonResourcesTest, TheRowMenuQueuesADownloadBehindWhatWaitsAndItsCancelTakesItOut)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    ClassResInfo lecture;
    lecture.id = "k1";
    lecture.groups["jksc"] = {Row("m1", "1", "讲义", "", ".pdf")};
    Show(lecture, Lesson("k1", "分数的意义"));
    CResInfoPane* row = FindRow("m1");
    ASSERT_NE(nullptr, row);
    const CacheQueuePtr queue = m_dialog->GetMaterialQueue();
    ASSERT_TRUE(queue && m_dialog->GetMaterialCache());
    // The thread takes nothing while the test reads the queue (it checks its run state right before it
    // takes an id: one idle pass after the pause it is held).
    m_dialog->GetMaterialCache()->Pause();
    Pump(100);
    for (const int id : {kResCmdDownload, kResCmdRedownload}) {
        SCOPED_TRACE(id);
        const std::string waiting = "waiting-" + std::to_string(id);
        queue->PushBack(waiting + "-1");
        queue->PushBack(waiting + "-2");
        SendMessageW(row->GetHwnd(), WM_COMMAND, id, 0);
        EXPECT_EQ(1, row->GetResource()->state);
        std::vector<std::string> order;
        for (std::string next = queue->Pop(); !next.empty(); next = queue->Pop()) {
            order.push_back(next);
            queue->MarkDone(next);
        }
        EXPECT_EQ((std::vector<std::string>{waiting + "-1", waiting + "-2", "m1"}), order);
    }
    SendMessageW(row->GetHwnd(), WM_COMMAND, kResCmdDownload, 0);
    ASSERT_TRUE(queue->IsPending("m1"));
    SendMessageW(row->GetHwnd(), WM_COMMAND, kResCmdCancel, 0);
    EXPECT_FALSE(queue->IsPending("m1"));
    EXPECT_EQ(kCachedFileMissing, row->GetResource()->state);
    m_dialog->GetMaterialCache()->Continue();
}

// The window stays open for months and shows new lessons every school day: the cache queues keep finished
// only what the lesson shown lists, so that it is not fetched again while shown, and forget the rest.
TEST_F(LessonResourcesTest, TheCacheQueuesKeepFinishedOnlyTheIdsOfTheLessonShown)
{
    StoreTesting::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    ASSERT_NO_FATAL_FAILURE(Open(true));
    const CacheQueuePtr materials = m_dialog->GetMaterialQueue();
    const CacheQueuePtr exercises = m_dialog->GetExerciseQueue();
    ASSERT_TRUE(materials && exercises);
    // Neither is stored: the threads finish each at once, without a fetch.
    const auto material = [](int day) { return "m-day" + std::to_string(day); };
    const auto exercise = [](int day) { return "x-day" + std::to_string(day); };
    const auto showDay = [&](int day) {
        ClassResInfo lecture;
        lecture.id = "k-day" + std::to_string(day);
        lecture.groups["jksc"] = {Row(material(day), "1", "讲义", "", ".pdf"),
                                  Row(exercise(day), "2", "加法", "danxt")};
        Show(lecture, Lesson(lecture.id, "分数的意义"));
        m_dialog->HideLoading();
    };
    constexpr int kDays = 30;
    for (int day = 0; day < kDays; ++day) {
        SCOPED_TRACE(day);
        showDay(day);
        ASSERT_TRUE(
            PumpUntil([&] { return materials->IsDone(material(day)) && exercises->IsDone(exercise(day)); }, kWaitMs));
    }
    int kept = 0;
    for (int day = 0; day + 1 < kDays; ++day)
        kept += (materials->IsDone(material(day)) ? 1 : 0) + (exercises->IsDone(exercise(day)) ? 1 : 0);
    EXPECT_EQ(0, kept) << "finished ids of lessons no longer shown";
    // Shown again, the lesson's finished ids are not queued again.
    showDay(kDays - 1);
    EXPECT_TRUE(materials->IsDone(material(kDays - 1)) && exercises->IsDone(exercise(kDays - 1)));
    EXPECT_EQ(0u, materials->PendingCount() + exercises->PendingCount());
}

// The teacher closes the overlay of a document still on its way: that ends the wait, so the next click,
// on a document already in the cache, opens it at once, and the closed download opens nothing when it ends.
TEST_F(LessonResourcesTest, ClosingTheDownloadOverlayEndsTheWaitSoTheNextClickOpens)
{
    StoreTesting::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    ServiceTesting::Control("reset");
    // The served PDF is about 600 bytes: 128-byte chunks 0.5 s apart keep it on its way for two seconds.
    // The cache folder is the program's for all its tests: these ids are this test's alone.
    ServiceTesting::Fault("/files/material/", "slow_file", 1, {{"delay", "0.5"}, {"chunk", "128"}});
    ASSERT_TRUE(StoreServedMaterial("m-closed"));
    ASSERT_TRUE(StoreCachedMaterial("m-in-cache"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ClassResInfo lecture;
    lecture.id = "k1";
    lecture.groups["jksc"] = {Row("m-closed", "1", "讲义", "", ".pdf"), Row("m-in-cache", "1", "课件", "", ".pdf")};
    Show(lecture, Lesson("k1", "分数的意义"));

    SendMessageW(m_dialog->GetHwnd(), UWM_OPEN_RESOURCE, 0,
                 reinterpret_cast<LPARAM>(new CourseResPtr(FindRow("m-closed")->GetResource())));
    ASSERT_TRUE(m_dialog->IsWaitingOpen());
    CLoadingDlg* overlay = m_dialog->GetLoadingOverlay();
    ASSERT_NE(nullptr, overlay);
    ASSERT_TRUE(IsWindowVisible(overlay->GetHwnd()));
    const Gdiplus::Rect& close = overlay->GetCloseRect();
    ASSERT_GT(close.Width, 0) << "the overlay's close button picture is missing";
    const LPARAM onClose = MAKELPARAM(close.X + close.Width / 2, close.Y + close.Height / 2);
    SendMessageW(overlay->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, onClose);
    SendMessageW(overlay->GetHwnd(), WM_LBUTTONUP, 0, onClose);
    ASSERT_FALSE(overlay->IsWindow());

    SendMessageW(m_dialog->GetHwnd(), UWM_OPEN_RESOURCE, 0,
                 reinterpret_cast<LPARAM>(new CourseResPtr(FindRow("m-in-cache")->GetResource())));
    ASSERT_TRUE(PumpUntil([&] { return !m_controller->openedRes.empty(); }, kWaitMs))
        << "the click after the closed overlay opened nothing";
    EXPECT_EQ((std::vector<std::string>{"m-in-cache"}), m_controller->openedRes);
    EXPECT_FALSE(m_dialog->IsWaitingOpen());

    ASSERT_TRUE(PumpUntil([&] { return FindRow("m-closed")->GetResource()->state == kCachedFileUsable; }, kWaitMs * 2));
    Pump(300);
    EXPECT_EQ((std::vector<std::string>{"m-in-cache"}), m_controller->openedRes);
    ServiceTesting::Control("reset");
}

// A lesson whose every row belongs to it: `count` documents and two exercises.
ClassResInfo LessonOf(const std::string& kcid, int count)
{
    ClassResInfo lecture;
    lecture.id = kcid;
    std::vector<std::shared_ptr<MaterialInfo>> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(Row(kcid + "-m" + std::to_string(i), "1", "讲义" + std::to_string(i), "", ".pdf"));
    rows.push_back(Row(kcid + "-x1", "2", "加法", "danxt"));
    rows.push_back(Row(kcid + "-x2", "2", "减法", "pdt"));
    for (const std::shared_ptr<MaterialInfo>& row : rows)
        row->kcid = kcid;
    lecture.groups["jksc"] = rows;
    return lecture;
}

// The classroom server reads the shown rows while the teacher switches lessons fifty times and download
// reports keep coming: every list it copies is one lesson's, whole, and the window closes with reports
// still arriving.
TEST_F(LessonResourcesTest, ServerReadsDuringFiftyLessonSwitchesSeeOneWholeLessonEachTime)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const ClassResInfo first = LessonOf("k1", 1);
    const ClassResInfo second = LessonOf("k2", 2);
    const std::shared_ptr<CourseInfo> firstCourse = Lesson("k1", "分数的意义");
    const std::shared_ptr<CourseInfo> secondCourse = Lesson("k2", "小数的意义");

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread reporter([&] {
        for (int percent = 0; !stop; percent = (percent + 7) % 100) {
            m_dialog->OnProgress(percent % 2 ? "k1-m0" : "k2-m1", percent, 0);
            Sleep(1);
        }
    });
    std::thread server([&] {
        while (!stop) {
            const ResInfoCatList list = m_dialog->GetResList();
            std::string kcid;
            for (const std::shared_ptr<ResInfoCatData>& entry : list) {
                if (!entry || !entry->res)
                    continue;
                if (kcid.empty())
                    kcid = entry->res->kcid;
                if (entry->res->kcid != kcid)
                    ++torn;
                // The lesson may have changed since the copy: these only must not trip over the switch.
                m_dialog->FindCourseRes(kcid, entry->res->zyid);
                m_dialog->CanAddToXtGroup(kcid, entry->res->zyid);
            }
            if (!list.empty() && list.size() != (kcid == "k1" ? 3u : 4u))
                ++torn;
            m_dialog->GetXtGroupResList();
            m_dialog->GetCourseResAt(1, false);
            ++reads;
        }
    });
    for (int i = 0; i < 50; ++i) {
        const bool odd = i % 2 != 0;
        m_controller->SetCurCourse(odd ? secondCourse : firstCourse);
        m_dialog->ShowCourse(odd ? second : first, odd ? secondCourse : firstCourse);
        Pump(5);
        EXPECT_EQ(odd ? 4u : 3u, m_dialog->GetResList().size()) << "switch " << i;
    }
    m_dialog->Close(1);
    Pump(50);
    stop = true;
    reporter.join();
    server.join();
    EXPECT_EQ(0, torn.load());
    EXPECT_GT(reads.load(), 0);
    EXPECT_FALSE(m_dialog->IsWindow());
}
