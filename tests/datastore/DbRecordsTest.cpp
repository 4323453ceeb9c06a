// The record structs' defaults, the answer-mark functions and the resource record's rules.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <gtest/gtest.h>

namespace {

// Checks the record structs and their helper functions directly, without opening a store. It
// covers the values a new record starts with, the conversion of open-question marks to their
// uploaded form and back, the texts that identify an exercise group, the rule for two resources
// being the same, and the names and categories shown for resources. Most tests run a table of
// inputs and print the failing input.
TEST(DbRecordsTest, ConstructorsSetTheNamedDefaults)
{
    CourseInfo course;
    EXPECT_EQ(-1, course.order);
    EXPECT_TRUE(course.id.empty());
    EXPECT_TRUE(course.date.empty());

    AnswerInfo answer;
    EXPECT_EQ("0", answer.is_true);
    EXPECT_EQ("0", answer.submitted);
    EXPECT_EQ("0", answer.flag);
    EXPECT_TRUE(answer.uid.empty());
    EXPECT_TRUE(answer.sxda.empty());

    ImgUploadInfo image;
    EXPECT_EQ(0, image.status);
    Login_Log log;
    // The flags are joined with "or", so one that starts as true fails the check.
    EXPECT_FALSE(log.is_record || log.is_autologin || log.is_curuser);

    CourseResInfo res;
    EXPECT_EQ(-1, res.correct);
    EXPECT_EQ(-1, res.order);
    EXPECT_EQ(0, res.state);
    EXPECT_FALSE(res.isOpenQuestion);
}

TEST(DbRecordsTest, UploadedMarkOfAnOpenQuestion)
{
    // Only the exact text "1" becomes "3"; everything else, even "1 " with a trailing space,
    // becomes "2". The conversion must not be applied twice: "1" gives "3", and "3" would then
    // give "2".
    struct Case {
        const char* isTrue;
        const char* uploaded;
    } cases[] = {{"1", "3"}, {"0", "2"}, {"3", "2"}, {"", "2"}, {"1 ", "2"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.uploaded, UploadedIsTrueValue(c.isTrue)) << "'" << c.isTrue << "'";
}

TEST(DbRecordsTest, FoldingTurnsUploadedMarksBack)
{
    // For "wendt" this undoes the uploaded form: "3" returns to "1" and "2" to "0", while "0", "1"
    // and an empty mark stay. An unexpected "9" ends as "1". Marks of other question types are
    // left alone, so "3" under "danxt" stays "3".
    struct Case {
        const char* xtlx;
        const char* isTrue;
        const char* folded;
    } cases[] = {
        {"wendt", "3", "1"}, {"wendt", "2", "0"}, {"wendt", "1", "1"}, {"wendt", "0", "0"},
        {"wendt", "", ""},   {"wendt", "9", "1"}, {"danxt", "3", "3"}, {"", "2", "2"},
    };
    for (const Case& c : cases) {
        AnswerInfo answer;
        answer.xtlx = c.xtlx;
        answer.is_true = c.isTrue;
        FoldOpenQuestionIsTrue(answer);
        EXPECT_EQ(c.folded, answer.is_true) << c.xtlx << " " << c.isTrue;
    }
}

TEST(DbRecordsTest, ExerciseGroupTexts)
{
    EXPECT_EQ("Exercise_Group", ExerciseGroupType());
    EXPECT_TRUE(IsExerciseGroupType("Exercise_Group"));
    EXPECT_FALSE(IsExerciseGroupType("exercise_group"));
    // 17 is the length of "Exercise_Resourse". That spelling is the value being matched, and the
    // checks below reject the corrected spelling and a trailing space, so changing the constant
    // would stop matching existing values.
    EXPECT_EQ(17u, GetXtGroupResId().size());
    EXPECT_TRUE(IsExerciseResourceType("Exercise_Resourse"));
    EXPECT_FALSE(IsExerciseResourceType("Exercise_Resource"));
    EXPECT_FALSE(IsExerciseResourceType("Exercise_Resourse "));

    CourseResPtr group = MakeXtGroupResInfo();
    EXPECT_EQ("Exercise_Resourse", group->zyid);
    EXPECT_EQ("Exercise_Group", group->kcid);
    EXPECT_EQ("2", group->zyqf);
    EXPECT_EQ("1", group->groupKind);
    EXPECT_TRUE(IsExerciseGroup(*group));
    EXPECT_TRUE(IsXtGroupItem(*group));
    // A CourseInfo is recognised as the group by its id, whereas the resource built above carries
    // the group text in kcid.
    CourseInfo course;
    course.id = "Exercise_Group";
    EXPECT_TRUE(IsXtGroupItem(course));
    course.id = "k1";
    EXPECT_FALSE(IsXtGroupItem(course));
    EXPECT_EQ(-1, group->order);
}

TEST(DbRecordsTest, SameResourceRule)
{
    // Two resources are the same when resource id, order and lesson agree. For one placed in the
    // group, kcid holds "Exercise_Group" and the lesson is taken from savedKcid: in "b in the
    // group", savedKcid "k1" matches a's kcid "k1". Being in the group does not excuse a different
    // order, as 2 against 5 shows.
    struct Case {
        const char* name;
        const char* aKcid;
        const char* aSaved;
        int aOrder;
        const char* bZyid;
        const char* bKcid;
        const char* bSaved;
        int bOrder;
        bool same;
    } cases[] = {
        {"same lesson", "k1", "", 2, "x1", "k1", "", 2, true},
        {"other order", "k1", "", 2, "x1", "k1", "", 3, false},
        {"other resource", "k1", "", 2, "x2", "k1", "", 2, false},
        {"other lesson", "k1", "", 2, "x1", "k2", "", 2, false},
        {"b in the group", "k1", "", 2, "x1", "Exercise_Group", "k1", 2, true},
        {"a in the group", "Exercise_Group", "k1", 2, "x1", "k1", "", 2, true},
        {"group, other order", "Exercise_Group", "k1", 2, "x1", "k1", "", 5, false},
    };
    for (const Case& c : cases) {
        CourseResInfo a;
        a.zyid = "x1";
        a.kcid = c.aKcid;
        a.savedKcid = c.aSaved;
        a.order = c.aOrder;
        CourseResInfo b;
        b.zyid = c.bZyid;
        b.kcid = c.bKcid;
        b.savedKcid = c.bSaved;
        b.order = c.bOrder;
        EXPECT_EQ(c.same, CourseResInfo::IsSameResource(a, b)) << c.name;
        // Swapped arguments must give the same answer, whichever side is in the group.
        EXPECT_EQ(c.same, CourseResInfo::IsSameResource(b, a)) << c.name;
    }
}

TEST(DbRecordsTest, NamesAndCategories)
{
    // The display name is the cache file's name: the title keeps its dots, and a type it already ends
    // with is not added again.
    const struct {
        // Only an exact ending counts as already present: "lesson.one.pptx" ends with ".pptx", not
        // ".ppt", so ".ppt" is still added. An empty type adds nothing.
        const char* title;
        const char* fileType;
        const char* name;
    } names[] = {
        {"1.2 有理数", ".ppt", "1.2 有理数.ppt"},
        {"课件.ppt", ".ppt", "课件.ppt"},
        {"lesson.one.pptx", ".ppt", "lesson.one.pptx.ppt"},
        {"第一课", ".pdf", "第一课.pdf"},
        {".hidden", ".doc", ".hidden.doc"},
        {"1.2 有理数", "", "1.2 有理数"},
    };
    for (const auto& c : names)
        EXPECT_EQ(c.name, MakeResDisplayName(c.title, c.fileType)) << c.title << " " << c.fileType;

    CourseResInfo sheet;
    sheet.title = L"分数";
    sheet.ytlx = "3";
    EXPECT_EQ(std::wstring(L"【学案】分数"), FormatResTitle(sheet).GetStdString());
    // The same record is reused, so the prefix must depend on the current ytlx and vanish once it
    // is no longer "3".
    sheet.ytlx = "1";
    EXPECT_EQ(std::wstring(L"分数"), FormatResTitle(sheet).GetStdString());
    sheet.zyqf = "4";
    EXPECT_TRUE(CourseResInfo::IsHomeworkReq(sheet));

    EXPECT_EQ(0, GetGroupCategory("jksc"));
    EXPECT_EQ(3, GetGroupCategory("dxa"));
    EXPECT_EQ(3, GetGroupCategory("yxjc"));
    EXPECT_EQ(4, GetGroupCategory("kzxt"));
    // An unknown group key falls back to category 1 instead of failing.
    EXPECT_EQ(1, GetGroupCategory("other"));
    EXPECT_EQ(std::wstring(L"讲课资源"), GetResCategoryName(0).GetStdString());
    EXPECT_EQ(std::wstring(L"习题组名称"), GetResCategoryName(5).GetStdString());
    // An index past the named categories gives an empty text.
    EXPECT_TRUE(GetResCategoryName(6).IsEmpty());
    EXPECT_EQ(std::wstring(L"【判断题】"), GetXtTypeTitle("pdt").GetStdString());
    EXPECT_EQ(std::wstring(L"【问答题】"), GetXtTypeTitle("wendt").GetStdString());
    // Type codes are case-sensitive, and an unmatched one gives an empty title.
    EXPECT_TRUE(GetXtTypeTitle("WENDT").IsEmpty());
}

} // namespace
