// The exercise group beside the lesson's resources: exercises added from their rows' check boxes or by
// a phone, removed by their delete button or a phone, cleared, and the header's buttons.

#include "workspace/CourseDlg.h"

#include "foundation/OwnedMessage.h"
#include "skin/ThemeManager.h"
#include "tests/datastore/StoreFixture.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/workspace/LessonTestSupport.h"
#include "workspace/CourseResView.h"
#include "workspace/OpenCourseTab.h"
#include "workspace/SplitResView.h"
#include "workspace/XtGroupPanel.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using LessonTest::Pump;
using LessonTest::RecordingController;
using ShellTest::PumpUntil;

namespace {

using LessonTest::kWaitMs;

// What an overlay's resource list is given, as "group/category/id" lines.
class RecordingResList : public LayeredResList {
public:
    void AddResource(const Win32xx::CString& groupTitle, const Win32xx::CString& categoryName, const CourseResPtr& res,
                     bool) override
    {
        added.push_back(std::wstring(groupTitle.c_str()) + L"/" + categoryName.c_str() + L"/" +
                        std::wstring(res->zyid.begin(), res->zyid.end()));
    }
    void SortCategory(const Win32xx::CString&, const Win32xx::CString&) override { }

    std::vector<std::wstring> added;
};

std::shared_ptr<MaterialInfo> Exercise(const std::string& zyid, const std::string& title, const std::string& tx)
{
    auto row = std::make_shared<MaterialInfo>();
    row->kcid = "k1";
    row->zyid = zyid;
    row->zyqf = "2";
    row->ytlx = "1";
    row->title = title;
    row->tx = tx;
    return row;
}

class XtGroupTest : public StoreTesting::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        OpenStore();
        DrawingTest::EnsureGdiplus();
        SkinLib::CThemeManager::Instance()->SetEnabled(1);
        m_controller = std::make_unique<RecordingController>(m_store.get(), &m_log);
        ASSERT_NE(nullptr, m_controller->Create(nullptr));
        m_controller->SetCurClassId("c1");
        m_dialog = std::make_unique<CCourseDlg>();
        m_dialog->SetOwner(m_controller.get());
        ASSERT_NE(nullptr, m_dialog->DoModeless(m_controller->GetHwnd()));
        m_dialog->SetWindowPos(nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOACTIVATE);
        m_dialog->ShowWindow(SW_SHOWNORMAL);
        Pump();
        m_course = std::make_shared<CourseInfo>();
        m_course->id = "k1";
        m_course->title = "分数的意义";
        m_lecture.id = "k1";
        m_lecture.groups["jksc"] = {Exercise("x1", "加法", "danxt"), Exercise("x2", "减法", "danxt"),
                                    Exercise("x3", "乘法", "pdt"), Exercise("x4", "说说理由", "wendt")};
        ShowLesson();
    }

    void TearDown() override
    {
        m_dialog.reset();
        if (m_controller && m_controller->IsWindow())
            m_controller->Destroy();
        m_controller.reset();
    }

    void ShowLesson()
    {
        m_controller->SetCurCourse(m_course);
        m_dialog->ShowCourse(m_lecture, m_course);
        Pump(100);
    }

    CResInfoPane* FindRow(const std::string& zyid)
    {
        CResInfoPane* found = nullptr;
        m_dialog->GetResourceView()->ForEachRow([&](CResInfoPane& row) {
            if (row.GetResource()->zyid == zyid)
                found = &row;
        });
        return found;
    }

    CXtGroupPanel& Group() { return m_dialog->GetResourceSplitter()->GetGroupPanel(); }

    // The controller hands the group on to its window, as its "open" does. It reads the group from the
    // lesson window it holds: this one, lent for the call.
    std::shared_ptr<XtGroupData> HandOnGroup()
    {
        m_controller->m_courseDlg.reset(m_dialog.get());
        std::shared_ptr<XtGroupData> data = m_controller->BuildXtGroupData();
        m_controller->m_courseDlg.release();
        return data;
    }

    size_t RowCount(const std::string& zyid)
    {
        size_t count = 0;
        m_dialog->GetResourceView()->ForEachRow([&](CResInfoPane& row) {
            if (row.GetResource()->zyid == zyid)
                ++count;
        });
        return count;
    }

    void ToggleGroupMode()
    {
        PostMessageW(m_dialog->GetHwnd(), UWM_XTGROUP_PANEL_TOGGLE, 0, 0);
        Pump(100);
    }

    // The row's check box is clicked, as the teacher does.
    void Tick(const std::string& zyid)
    {
        const size_t before = Group().GetView().GetRows().size();
        HWND check = GetDlgItem(FindRow(zyid)->GetHwnd(), kAddToGroupCheckId);
        SendMessageW(check, BM_CLICK, 0, 0);
        PumpUntil([&] { return Group().GetView().GetRows().size() != before; }, 1000);
    }

    LessonTest::OpenLog m_log;
    std::unique_ptr<RecordingController> m_controller;
    std::unique_ptr<CCourseDlg> m_dialog;
    std::shared_ptr<CourseInfo> m_course;
    ClassResInfo m_lecture;
};

} // namespace

TEST_F(XtGroupTest, GroupModeShowsTheCheckBoxesWhoseClickAddsTheExerciseOnce)
{
    EXPECT_FALSE(FindRow("x1")->ShowsAddCheckbox());
    ToggleGroupMode();
    ASSERT_TRUE(m_dialog->IsXtGroupMode());
    EXPECT_TRUE(m_dialog->GetResourceSplitter()->IsGroupPaneShown());
    EXPECT_TRUE(IsWindowVisible(Group().GetHwnd()));
    EXPECT_TRUE(FindRow("x1")->ShowsAddCheckbox());
    // An open question never joins a group.
    EXPECT_FALSE(FindRow("x4")->ShowsAddCheckbox());

    Tick("x1");
    ASSERT_EQ(1u, Group().GetView().GetRows().size());
    EXPECT_TRUE(FindRow("x1")->GetResource()->inGroup);
    EXPECT_TRUE(FindRow("x1")->IsCheckboxDisabled());
    EXPECT_EQ(BST_CHECKED, SendMessageW(GetDlgItem(FindRow("x1")->GetHwnd(), kAddToGroupCheckId), BM_GETCHECK, 0, 0));
    // The same exercise offered again, as a phone may, is not added twice.
    auto again = std::make_unique<XtGroupInfo>();
    again->courseTitle = L"分数的意义";
    again->categoryName = GetResCategoryName(kCategoryLecture);
    again->res = FindRow("x1")->GetResource();
    Utils::PostOwned(m_dialog->GetHwnd(), UWM_XTGROUP_ADD, 1, std::move(again));
    Pump(100);
    EXPECT_EQ(1u, Group().GetView().GetRows().size());
    EXPECT_EQ(FindRow("x1")->GetResource(), m_dialog->GetXtGroupResList().at(0));
    ASSERT_EQ(1u, m_dialog->GetXtGroupInfos().size());
    EXPECT_EQ(L"分数的意义", std::wstring(m_dialog->GetXtGroupInfos()[0]->courseTitle.c_str()));

    // The close button leaves group mode.
    SendMessageW(Group().GetHeader().GetCloseButton().GetHwnd(), BM_CLICK, 0, 0);
    Pump(100);
    EXPECT_FALSE(m_dialog->IsXtGroupMode());
    EXPECT_FALSE(m_dialog->GetResourceSplitter()->IsGroupPaneShown());
}

// A row's check box is seen only where the exercise may join the group or is in it, at its box, ticked
// and disabled as the group says; resizes lay every row out again and keep that. A box not seen is
// hidden or of no size.
TEST_F(XtGroupTest, CheckBoxesShowWhereOfferedAndKeepTheirStateThroughResizes)
{
    const char* const ids[] = {"x1", "x2", "x3", "x4"};
    const auto resize = [&](int width, int height) {
        m_dialog->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        Pump(100);
    };
    struct Box {
        bool shown;
        bool ticked;
    };
    const struct {
        const char* why;
        std::function<void()> act;
        // The rows change width.
        bool resized;
        // x1 to x4; a ticked box is the group's and disabled.
        Box boxes[4];
    } steps[] = {
        {"outside group mode", [] {}, false, {{false, false}, {false, false}, {false, false}, {false, false}}},
        {"in group mode, an open question never joins",
         [&] { ToggleGroupMode(); },
         false,
         {{true, false}, {true, false}, {true, false}, {false, false}}},
        {"x1 ticked", [&] { Tick("x1"); }, false, {{true, true}, {true, false}, {true, false}, {false, false}}},
        {"narrower", [&] { resize(800, 600); }, true, {{true, true}, {true, false}, {true, false}, {false, false}}},
        {"wider again", [&] { resize(1000, 700); }, true, {{true, true}, {true, false}, {true, false}, {false, false}}},
        {"group mode left, the group's exercise keeps its box",
         [&] {
             SendMessageW(Group().GetHeader().GetCloseButton().GetHwnd(), BM_CLICK, 0, 0);
             Pump(100);
         },
         false,
         {{true, true}, {false, false}, {false, false}, {false, false}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        const LONG width = FindRow("x1")->GetClientRect().right;
        step.act();
        if (step.resized) {
            EXPECT_NE(width, FindRow("x1")->GetClientRect().right) << "the rows were laid out again";
        }
        for (size_t i = 0; i < std::size(ids); ++i) {
            SCOPED_TRACE(ids[i]);
            CResInfoPane& pane = *FindRow(ids[i]);
            const HWND check = GetDlgItem(pane.GetHwnd(), kAddToGroupCheckId);
            const Box& box = step.boxes[i];
            RECT placed = {};
            GetWindowRect(check, &placed);
            MapWindowPoints(nullptr, pane.GetHwnd(), reinterpret_cast<POINT*>(&placed), 2);
            EXPECT_EQ(box.shown, IsWindowVisible(check) && !IsRectEmpty(&placed));
            EXPECT_EQ(box.ticked ? BST_CHECKED : BST_UNCHECKED, SendMessageW(check, BM_GETCHECK, 0, 0));
            EXPECT_EQ(box.ticked, IsWindowEnabled(check) == FALSE);
            if (!box.shown)
                continue;
            const RECT expected = pane.GetCheckboxBox();
            EXPECT_FALSE(IsRectEmpty(&expected));
            EXPECT_TRUE(EqualRect(&expected, &placed));
        }
    }
}

TEST_F(XtGroupTest, ButtonsFollowTheRowsAndTheGroupsTab)
{
    ToggleGroupMode();
    CXtGrpPane& header = Group().GetHeader();
    struct Step {
        const char* why;
        const char* tick;
        bool opened;
        bool open;
        bool clear;
        bool deleteRows;
    };
    const Step steps[] = {
        {"no exercise", nullptr, false, false, false, true},
        {"one exercise", "x1", false, false, true, true},
        {"two exercises", "x2", false, true, true, true},
        {"the group open in a tab", nullptr, true, true, false, false},
        {"its tab closed again", nullptr, false, true, true, true},
    };
    for (const Step& step : steps) {
        if (step.tick != nullptr)
            Tick(step.tick);
        m_dialog->SetXtGroupOpened(step.opened);
        EXPECT_EQ(step.open, header.GetOpenButton().IsWindowEnabled() != FALSE) << step.why;
        EXPECT_EQ(step.clear, header.GetClearButton().IsWindowEnabled() != FALSE) << step.why;
        EXPECT_TRUE(header.GetCloseButton().IsWindowEnabled()) << step.why;
        for (const auto& row : Group().GetView().GetRows())
            EXPECT_EQ(step.deleteRows, row->GetDeleteButton().IsWindowEnabled() != FALSE) << step.why;
    }
}

// The class's students arriving or going refreshes the rows' add-to-group boxes and the group header's
// buttons; the flag's same value again leaves them as they are.
TEST_F(XtGroupTest, AChangedStudentsFlagRefreshesTheCheckBoxesAndTheGroupsButtons)
{
    ToggleGroupMode();
    ASSERT_FALSE(m_dialog->IsStudentsLoaded());
    const struct {
        const char* why;
        WPARAM loaded;
        bool refreshed;
    } steps[] = {
        {"not loaded again", 0, false},
        {"loaded", 1, true},
        {"loaded again", 1, false},
        {"gone", 0, true},
    };
    for (const auto& step : steps) {
        // Two exercises join the group behind the backs of their rows and of the header.
        Group().GetView().ClearRows();
        m_dialog->UpdateXtCheckboxes();
        Group().Refresh();
        for (const char* id : {"x1", "x2"})
            Group().GetView().AddRow(GetResCategoryName(kCategoryLecture), L"分数的意义", FindRow(id)->GetResource());
        const HWND check = GetDlgItem(FindRow("x1")->GetHwnd(), kAddToGroupCheckId);
        ASSERT_EQ(BST_UNCHECKED, SendMessageW(check, BM_GETCHECK, 0, 0)) << step.why;

        EXPECT_EQ(1, SendMessageW(m_dialog->GetHwnd(), UWM_STUDENTS_LOADED, step.loaded, 0)) << step.why;
        EXPECT_EQ(step.loaded != 0, m_dialog->IsStudentsLoaded()) << step.why;
        EXPECT_EQ(step.refreshed ? BST_CHECKED : BST_UNCHECKED, SendMessageW(check, BM_GETCHECK, 0, 0)) << step.why;
        EXPECT_EQ(step.refreshed, FindRow("x2")->IsCheckboxDisabled()) << step.why;
        EXPECT_EQ(step.refreshed, Group().GetHeader().GetOpenButton().IsWindowEnabled() != FALSE) << step.why;
    }
}

TEST_F(XtGroupTest, RemovedByItsButtonOrAPhoneAndClearedTheExercisesComeBack)
{
    ToggleGroupMode();
    Tick("x1");
    Tick("x2");
    Tick("x3");
    ASSERT_EQ(3u, Group().GetView().GetRows().size());

    // The delete button of the first row.
    SendMessageW(Group().GetView().GetRows()[0]->GetDeleteButton().GetHwnd(), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Group().GetView().GetRows().size() == 2; }, kWaitMs));
    EXPECT_FALSE(FindRow("x1")->GetResource()->inGroup);
    EXPECT_FALSE(FindRow("x1")->IsCheckboxDisabled());

    // A phone names the exercise by its lesson.
    const CourseResPtr second = FindRow("x2")->GetResource();
    auto named = std::make_unique<Kcid_Xtid>();
    named->kcid = "k1";
    named->xtid = "x2";
    Utils::PostOwned(m_dialog->GetHwnd(), UWM_XTGROUP_REMOVE, 1, std::move(named));
    ASSERT_TRUE(PumpUntil([&] { return Group().GetView().GetRows().size() == 1; }, kWaitMs));
    EXPECT_FALSE(second->inGroup);

    // An unknown exercise, or a row that is gone, changes nothing.
    auto unknown = std::make_unique<Kcid_Xtid>();
    unknown->kcid = "k1";
    unknown->xtid = "x9";
    Utils::PostOwned(m_dialog->GetHwnd(), UWM_XTGROUP_REMOVE, 1, std::move(unknown));
    PostMessageW(m_dialog->GetHwnd(), UWM_XTGROUP_REMOVE, 0, 12345);
    Pump(100);
    EXPECT_EQ(1u, Group().GetView().GetRows().size());

    Tick("x1");
    SendMessageW(Group().GetHeader().GetClearButton().GetHwnd(), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Group().GetView().GetRows().empty(); }, kWaitMs));
    for (const char* zyid : {"x1", "x2", "x3"})
        EXPECT_FALSE(FindRow(zyid)->GetResource()->inGroup) << zyid;
    EXPECT_EQ(0, Group().GetView().GetHeight());
}

// The group's window shows what the group held when it opened: until its tab is closed no row leaves,
// whoever asks; then a phone's removal names the exercise by its own lesson again.
TEST_F(XtGroupTest, WhileTheGroupIsOpenNoExerciseLeavesIt)
{
    ToggleGroupMode();
    Tick("x1");
    Tick("x2");
    const std::shared_ptr<XtGroupData> data = HandOnGroup();
    m_dialog->SetXtGroupOpened(true);
    const CourseResPtr second = data->exercises[1]->res;
    const std::string lessonOf[] = {"k1", "Exercise_Group"};
    for (const std::string& kcid : lessonOf) {
        auto named = std::make_unique<Kcid_Xtid>();
        named->kcid = kcid;
        named->xtid = "x2";
        Utils::PostOwned(m_dialog->GetHwnd(), UWM_XTGROUP_REMOVE, 1, std::move(named));
    }
    PostMessageW(m_dialog->GetHwnd(), UWM_XTGROUP_REMOVE, 0,
                 reinterpret_cast<LPARAM>(Group().GetView().GetRows()[1].get()));
    PostMessageW(m_dialog->GetHwnd(), UWM_XTGROUP_RESET, 0, 0);
    Pump(100);
    EXPECT_EQ(2u, Group().GetView().GetRows().size());
    EXPECT_EQ(data->exercises.size(), m_dialog->GetXtGroupResList().size());
    EXPECT_TRUE(second->inGroup);
    EXPECT_EQ("Exercise_Group", second->kcid);

    // The group's tab closed: the exercises are their lessons' again.
    m_dialog->SetXtGroupOpened(false);
    for (const XtGroupInfoPtr& entry : data->exercises)
        RestoreResCourseId(*entry->res);
    auto named = std::make_unique<Kcid_Xtid>();
    named->kcid = "k1";
    named->xtid = "x2";
    Utils::PostOwned(m_dialog->GetHwnd(), UWM_XTGROUP_REMOVE, 1, std::move(named));
    ASSERT_TRUE(PumpUntil([&] { return Group().GetView().GetRows().size() == 1; }, kWaitMs));
    EXPECT_FALSE(second->inGroup);
    EXPECT_FALSE(FindRow("x2")->IsCheckboxDisabled());
}

// Shown again, the lesson takes the group's own record of an exercise in the group, with its name.
TEST_F(XtGroupTest, ALessonShownAgainUsesTheGroupsRecordOfItsExercise)
{
    ToggleGroupMode();
    Tick("x2");
    const CourseResPtr grouped = FindRow("x2")->GetResource();
    ShowLesson();
    EXPECT_EQ(grouped, FindRow("x2")->GetResource());
    EXPECT_EQ(L"【单选题】减法", std::wstring(grouped->title.c_str()));
    EXPECT_TRUE(FindRow("x2")->IsCheckboxDisabled());
    EXPECT_FALSE(FindRow("x1")->IsCheckboxDisabled());
}

// Handed on, the group numbers its exercises in its own order; each keeps its place in its lesson, where
// the lesson shown again finds it: one record, its check box disabled, never added twice, and the
// remote's "open" by place still reaches it.
TEST_F(XtGroupTest, AGroupHandedOnKeepsEachExercisesPlaceInItsLesson)
{
    ToggleGroupMode();
    Tick("x3");
    Tick("x1");
    const std::shared_ptr<XtGroupData> data = HandOnGroup();
    ASSERT_EQ(2u, data->exercises.size());
    const CourseResPtr third = data->exercises[0]->res;
    const CourseResPtr first = data->exercises[1]->res;
    EXPECT_EQ("x3", third->zyid);
    EXPECT_EQ(1, third->groupNumber);
    EXPECT_EQ(2, first->groupNumber);
    EXPECT_EQ(3, third->order);
    EXPECT_EQ(1, first->order);

    ShowLesson();
    for (const CourseResPtr& grouped : {third, first}) {
        SCOPED_TRACE(grouped->zyid);
        EXPECT_EQ(1u, RowCount(grouped->zyid));
        EXPECT_EQ(grouped, FindRow(grouped->zyid)->GetResource());
        EXPECT_TRUE(FindRow(grouped->zyid)->IsCheckboxDisabled());
        EXPECT_EQ(grouped, m_dialog->GetCourseResAt(grouped->order, false));
    }
    EXPECT_FALSE(FindRow("x2")->IsCheckboxDisabled());
    auto again = std::make_unique<XtGroupInfo>();
    again->courseTitle = L"分数的意义";
    again->categoryName = GetResCategoryName(kCategoryLecture);
    again->res = FindRow("x3")->GetResource();
    Utils::PostOwned(m_dialog->GetHwnd(), UWM_XTGROUP_ADD, 1, std::move(again));
    Pump(100);
    EXPECT_EQ(2u, Group().GetView().GetRows().size());
}

// What the classroom server reads of the window is a copy that follows its changes: the shown lesson's
// rows with what each may do, the group and its mode. A phone's add names the exercise by a copy, and
// the group takes the lesson's own record of it; an exercise the lesson does not show is not added.
TEST_F(XtGroupTest, TheServersCopyFollowsTheWindowAndAPhonesAddTakesTheLessonsOwnRecord)
{
    std::shared_ptr<const LessonWindowState> state = m_dialog->CopyShownState();
    EXPECT_EQ("k1", state->lessonId);
    EXPECT_EQ("分数的意义", state->lessonTitle);
    ASSERT_EQ(4u, state->rows.size());
    EXPECT_EQ("x1", state->rows[0].res.zyid);
    EXPECT_TRUE(state->rows[0].canAddToGroup);
    EXPECT_FALSE(state->rows[3].canAddToGroup) << "an open question never joins";
    EXPECT_FALSE(state->groupMode);
    EXPECT_TRUE(state->group.empty());

    ToggleGroupMode();
    auto copy = std::make_unique<XtGroupInfo>();
    copy->courseTitle = L"分数的意义";
    copy->categoryName = GetResCategoryName(kCategoryLecture);
    copy->res = std::make_shared<CourseResInfo>(*FindRow("x2")->GetResource());
    Utils::PostOwned(m_dialog->GetHwnd(), UWM_XTGROUP_ADD, 1, std::move(copy));
    auto stranger = std::make_unique<XtGroupInfo>();
    stranger->res = std::make_shared<CourseResInfo>(*FindRow("x1")->GetResource());
    stranger->res->zyid = "x9";
    Utils::PostOwned(m_dialog->GetHwnd(), UWM_XTGROUP_ADD, 1, std::move(stranger));
    Pump(100);
    ASSERT_EQ(1u, m_dialog->GetXtGroupResList().size());
    EXPECT_EQ(FindRow("x2")->GetResource(), m_dialog->GetXtGroupResList()[0]) << "the lesson's own record";

    state = m_dialog->CopyShownState();
    EXPECT_TRUE(state->groupMode);
    ASSERT_EQ(1u, state->group.size());
    EXPECT_EQ("x2", state->group[0]->zyid);
    EXPECT_NE(m_dialog->GetXtGroupResList()[0], state->group[0]) << "a copy, not the window's record";
    EXPECT_EQ(0, state->rows[1].groupIndex);
    EXPECT_EQ(-1, state->rows[0].groupIndex);
}

// An overlay's resource list takes the lesson's resources that are not in the group, or the group's.
TEST_F(XtGroupTest, ResourceListsAreFilledFromTheLessonOrFromTheGroup)
{
    ToggleGroupMode();
    Tick("x2");
    RecordingResList lesson;
    m_dialog->FillLayeredResView(lesson, false);
    const std::vector<std::wstring> lessonRows = {L"分数的意义/讲课资源/x1", L"分数的意义/讲课资源/x3",
                                                  L"分数的意义/讲课资源/x4"};
    EXPECT_EQ(lessonRows, lesson.added);
    RecordingResList group;
    m_dialog->FillLayeredResView(group, true);
    EXPECT_EQ(std::vector<std::wstring>{L"习题组//x2"}, group.added);
}
