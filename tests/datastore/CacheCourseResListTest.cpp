// The lesson window's resource list built from a lecture record: which groups a lesson and a homework
// read, in which order, what each entry takes from its row, and a material's state at once. On a cache
// root of its own, because materials are looked up in the cache while the list is built.

#include "datastore/CacheQueue.h"
#include "datastore/CacheThreads.h"
#include "datastore/CachedFiles.h"
#include "datastore/CourseResList.h"
#include "datastore/DbRecords.h"
#include "foundation/StringUtils.h"
#include "tests/datastore/CacheFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using CacheTesting::CacheTest;

namespace {

// In these tests zyqf "1" goes with materials, which have a file type, and "2" with exercises,
// which have a question type in tx.
std::shared_ptr<MaterialInfo> Row(const std::string& zyid, const std::string& zyqf, const std::string& tx = "",
                                  const std::string& title = "", const std::string& fileType = "")
{
    auto row = std::make_shared<MaterialInfo>();
    row->zyid = zyid;
    // The same id as in Course(), so rows and lesson belong together.
    row->kcid = "k1";
    row->zyqf = zyqf;
    row->tx = tx;
    row->ytlx = "2";
    row->title = title;
    row->filetype = fileType;
    // Sizes are text in a row. The state test writes files of 1000 and 100 bytes to lie at and
    // below this value.
    row->filesize = "1000";
    return row;
}

// The tests use lx "0" for a lesson and "1" for a homework; this value alone decides which groups
// are read.
CourseInfo Course(const std::string& lx)
{
    CourseInfo course;
    course.id = "k1";
    course.lx = lx;
    return course;
}

// Every group code a lecture record may hold, two of them unknown to the lesson window.
ClassResInfo EveryGroup(const std::string& content)
{
    ClassResInfo lecture;
    lecture.content = content;
    lecture.groups["jksc"] = {Row("m1", "1", "", "课件", ".pptx"), Row("x1", "2", "danxt", "选择")};
    lecture.groups["dxa"] = {Row("m2", "1", "", "学案", ".pdf")};
    lecture.groups["yxjc"] = {Row("x2", "2", "pdt", "判断"), Row("x3", "2", "wendt", "")};
    lecture.groups["kzxt"] = {Row("x4", "2", "duoxt", "多选")};
    lecture.groups["1课前预习"] = {Row("m9", "1", "", "校历", ".pdf")};
    lecture.groups["qita"] = {};
    return lecture;
}

// Gives the ids in list order, so one comparison checks both choice and order. The requirement
// entry of a homework has no id and shows up as an empty string.
std::vector<std::string> Ids(const ResInfoCatList& list)
{
    std::vector<std::string> ids;
    for (const auto& entry : list)
        ids.push_back(entry->res->zyid);
    return ids;
}

TEST_F(CacheTest, LessonReadsOnlyItsLectureGroupAndAppends)
{
    ResInfoCatList list;
    // An entry already in the list proves that building appends and does not clear. It must have
    // its own `res`, since Ids reads through that pointer.
    list.push_back(std::make_shared<ResInfoCatData>());
    list.front()->res = std::make_shared<CourseResInfo>();
    list.front()->res->zyid = "kept";
    BuildCourseResList(list, {}, Course("0"), EveryGroup("不读"));
    // The lecture's text adds no entry here: only a homework turns it into a requirement.
    EXPECT_EQ((std::vector<std::string>{"kept", "m1", "x1"}), Ids(list));
    // Starts at 1 because entry 0 was put there by the test and carries no category of the
    // builder's.
    for (size_t i = 1; i < list.size(); ++i) {
        EXPECT_EQ(kCategoryLecture, list[i]->category);
        EXPECT_EQ(kCategoryLecture, list[i]->res->category);
        EXPECT_EQ("1", list[i]->res->groupKind);
    }

    ResInfoCatList empty;
    ClassResInfo noLecture = EveryGroup("");
    // With jksc gone the other groups still hold rows, yet a lesson must not fall back on them.
    noLecture.groups.erase("jksc");
    BuildCourseResList(empty, {}, Course("0"), noLecture);
    EXPECT_TRUE(empty.empty());
}

// The map keeps its codes in byte order (dxa, jksc, kzxt, yxjc); the list takes them in the window's.
TEST_F(CacheTest, HomeworkPutsItsRequirementFirstThenItsThreeGroupsInTheirOrder)
{
    ResInfoCatList list;
    BuildCourseResList(list, {}, Course("1"), EveryGroup("完成练习"));
    // Requirement, then dxa (m2), yxjc (x2, x3) and kzxt (x4). Walking the map would put x4 before
    // x2. The rows of jksc and of the two unknown groups are left out. ASSERT is needed because
    // the lines below index into the list.
    ASSERT_EQ((std::vector<std::string>{"", "m2", "x2", "x3", "x4"}), Ids(list));

    const CourseResInfo& requirement = *list[0]->res;
    EXPECT_TRUE(CourseResInfo::IsHomeworkReq(requirement));
    EXPECT_EQ(L"作业要求", std::wstring(requirement.title.c_str()));
    EXPECT_EQ("完成练习", requirement.content);
    EXPECT_EQ("k1", requirement.kcid);
    EXPECT_EQ("4", requirement.groupKind);
    EXPECT_EQ(kCategoryStudyMaterial, requirement.category);
    EXPECT_EQ(kCategoryStudyMaterial, list[0]->category);
    EXPECT_EQ("", list[0]->questionType);

    // One line for each entry after the requirement, hence the i - 1 below. Kind "2" appears with
    // category 3 as well as 4, so neither value can be derived from the other and both are
    // checked.
    const struct {
        const char* groupKind;
        int category;
    } expected[] = {{"3", 3}, {"2", 3}, {"2", 3}, {"2", 4}};
    for (size_t i = 1; i < list.size(); ++i) {
        SCOPED_TRACE(list[i]->res->zyid);
        EXPECT_EQ(expected[i - 1].groupKind, list[i]->res->groupKind);
        EXPECT_EQ(expected[i - 1].category, list[i]->category);
        EXPECT_EQ(expected[i - 1].category, list[i]->res->category);
    }

    // Without text there is no requirement entry at all, not an empty one, and the list begins
    // with the first group.
    ResInfoCatList withoutContent;
    BuildCourseResList(withoutContent, {}, Course("1"), EveryGroup(""));
    EXPECT_EQ((std::vector<std::string>{"m2", "x2", "x3", "x4"}), Ids(withoutContent));
}

TEST_F(CacheTest, EntryTakesItsRowsFieldsTheSelectedSectionAndItsName)
{
    // The title has a dot of its own, which must not be taken for the start of a file extension.
    auto sheet = Row("m5", "1", "", "第一课.讲义", ".pdf");
    sheet->ytlx = "3";
    // Differs from the 1000 that Row sets, so the check below sees this row's own value.
    sheet->filesize = "2048";
    ClassResInfo lecture;
    lecture.groups["jksc"] = {sheet, Row("x5", "2", "wendt", "简答")};
    CourseResListContext window;
    // The section comes from the window's context and not from the row, which is given none here.
    window.selectedJieid = "330";
    ResInfoCatList list;
    BuildCourseResList(list, window, Course("0"), lecture);
    ASSERT_EQ(2u, list.size());

    const CourseResInfo& material = *list[0]->res;
    EXPECT_EQ("k1", material.kcid);
    EXPECT_EQ("1", material.zyqf);
    EXPECT_EQ("2048", material.fileSize);
    EXPECT_EQ("330", material.jieid);
    EXPECT_EQ(L".pdf", std::wstring(material.fileType.c_str()));
    // A material's title goes through MakeResDisplayName together with its type, whereas the
    // exercise further down keeps its title unchanged.
    EXPECT_EQ(Utils::Utf8ToWide(MakeResDisplayName("第一课.讲义", ".pdf")), material.title.c_str());
    EXPECT_EQ(L"【学案】" + std::wstring(material.title.c_str()), FormatResTitle(material).c_str());
    EXPECT_FALSE(material.isOpenQuestion);

    const CourseResInfo& exercise = *list[1]->res;
    // The question type is held twice, on the list entry and on its resource, and both must agree.
    EXPECT_EQ("wendt", list[1]->questionType);
    EXPECT_EQ("wendt", exercise.tx);
    EXPECT_TRUE(exercise.isOpenQuestion);
    EXPECT_EQ(L"简答", std::wstring(exercise.title.c_str()));
    EXPECT_EQ(0, exercise.state);
    EXPECT_EQ(-1, exercise.order) << "numbers come when the list is shown";
}

// The cache thread's word counts while it is busy with the material or has it queued; otherwise the
// file in the cache decides, whatever the thread did with it before.
TEST_F(CacheTest, MaterialStateComesFromTheCacheThreadThenFromTheCachedFile)
{
    ClassResInfo lecture;
    lecture.groups["jksc"] = {Row("m1", "1", "", "完整", ".pdf"), Row("m2", "1", "", "残缺", ".pdf"),
                              Row("m3", "1", "", "没有", ".pdf"), Row("m4", "1", "", "排队", ".pdf"),
                              Row("m5", "1", "", "已完成", ".pdf")};
    // Writes a file of `size` bytes where the list will look for it. The title has to pass through
    // MakeResDisplayName first, as it does when the list is built, or the two paths would differ.
    auto writeCached = [&](const std::string& id, const char* title, size_t size) {
        CourseResInfo res;
        res.zyid = id;
        res.title = Utils::Utf8ToWide(MakeResDisplayName(title, ".pdf")).c_str();
        res.fileType = L".pdf";
        const std::wstring path = GetCourseResCachePath(res);
        const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
        // Makes one level only, the material's own folder; its parent exists since the fixture's
        // SetUp.
        CreateDirectoryW(folder.c_str(), nullptr);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        const std::string body(size, 'x');
        DWORD written = 0;
        WriteFile(file, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
        CloseHandle(file);
    };
    // Every row claims 1000 bytes: m1 and m4 are complete, m2 and m5 stop at 100, and m3 gets no
    // file.
    writeCached("m1", "完整", 1000);
    writeCached("m2", "残缺", 100);
    writeCached("m4", "排队", 1000);
    writeCached("m5", "已完成", 100);

    ResInfoCatList withoutThread;
    BuildCourseResList(withoutThread, {}, Course("0"), lecture);
    std::vector<int> states;
    for (const auto& entry : withoutThread)
        states.push_back(entry->res->state);
    // The file alone decides: 2 for a complete one, 3 for one of the wrong size, 0 for none.
    EXPECT_EQ((std::vector<int>{2, 3, 0, 2, 3}), states);

    // Never started: the queue alone answers.
    auto queue = std::make_shared<CCacheQueue>();
    // m5 is taken through the whole queue before m4 is added, so that Pop returns m5 and m4 is
    // still waiting when the list is built.
    queue->PushBack("m5");
    ASSERT_EQ("m5", queue->Pop());
    queue->MarkDone("m5");
    queue->PushBack("m4");
    std::unique_ptr<CScCacheThread, void (*)(CScCacheThread*)> thread(CScCacheThread::Create(),
                                                                      [](CScCacheThread* t) { delete t; });
    thread->SetQueue(queue);
    CourseResListContext window;
    window.materialCache = thread.get();
    ResInfoCatList withThread;
    BuildCourseResList(withThread, window, Course("0"), lecture);
    states.clear();
    for (const auto& entry : withThread)
        states.push_back(entry->res->state);
    // Only m4 changes, from 2 to 1: being queued outweighs its complete file. m5 stays at 3,
    // because having been marked done does not make up for its short file.
    EXPECT_EQ((std::vector<int>{2, 3, 0, 1, 3}), states);
}

// EveryGroup holds 2 + 1 + 2 + 1 + 1 + 0 = 7 rows. The count includes groups that the list leaves
// out: the same lesson lists two entries but counts seven. A homework with text gets one more for
// its requirement, which makes 8.
TEST(CourseResListTest, CountTakesEveryGroupAndTheRequirementOfAHomeworkOnly)
{
    const struct {
        const char* lx;
        const char* content;
        int expected;
    } cases[] = {
        {"0", "", 7},
        {"0", "说明", 7},
        {"1", "", 7},
        {"1", "说明", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lx) + c.content);
        EXPECT_EQ(c.expected, CountLectureResources(Course(c.lx), EveryGroup(c.content)));
    }
    EXPECT_EQ(0, CountLectureResources(Course("0"), ClassResInfo()));
}

} // namespace
