/*
 * Holds the rules by which lesson resources are compared, sorted into categories and named. The
 * group code table drives both the category lookup here and the list building in
 * BuildCourseResList, while the display name goes through MaterialFileName so that a row's title
 * and its cache file agree.
 */
#include "datastore/CourseResInfo.h"

#include "datastore/CachedFiles.h"
#include "datastore/DbRecords.h"
#include "foundation/StringUtils.h"

#include <algorithm>

// BuildCourseResList walks this table from top to bottom, so the row order is the order of the
// groups in the shown list, and the homework flag picks which rows apply to a lesson.
const ResGroupCode kResGroupCodes[4] = {
    {"jksc", false, kCategoryLecture, "1"},
    {"dxa", true, kCategoryStudyMaterial, "3"},
    {"yxjc", true, kCategoryStudyMaterial, "2"},
    {"kzxt", true, kCategoryExtraExercise, "2"},
};

bool CourseResInfo::IsSameResource(const CourseResInfo& a, const CourseResInfo& b)
{
    // The position counts as well as the id, so the same exercise placed twice in a lesson stays
    // two resources.
    if (b.zyid != a.zyid || b.order != a.order)
        return false;
    // An exercise of lesson "7" handed to the group has kcid "Exercise_Group" and savedKcid "7";
    // it matches its lesson record with kcid "7" whichever of the two is passed first.
    return b.kcid == a.kcid || b.savedKcid == a.kcid || b.kcid == a.savedKcid;
}

bool CourseResInfo::IsSameResource(const std::shared_ptr<CourseResInfo>& a, const std::shared_ptr<CourseResInfo>& b)
{
    return a && b && IsSameResource(*a, *b);
}

bool CourseResInfo::IsHomeworkReq(const CourseResInfo& res)
{
    return res.zyqf == "4";
}

bool IsXtGroupItem(const CourseInfo& course)
{
    return IsExerciseGroupType(course.id);
}

bool IsXtGroupItem(const CourseResInfo& res)
{
    return IsExerciseGroupType(res.kcid);
}

Win32xx::CString FormatResTitle(const CourseResInfo& res)
{
    Win32xx::CString text;
    if (res.ytlx == "3")
        text.Format(L"【学案】%s", res.title.c_str());
    else
        text.Format(L"%s", res.title.c_str());
    return text;
}

Win32xx::CString GetResCategoryName(int category)
{
    static const wchar_t* const names[] = {
        L"讲课资源", L"作业说明", L"学案", L"学习资料、基础习题", L"扩展习题", L"习题组名称",
    };
    if (category < 0 || category >= static_cast<int>(sizeof(names) / sizeof(names[0])))
        return Win32xx::CString();
    return Win32xx::CString(names[category]);
}

Win32xx::CString GetXtTypeTitle(const std::string& questionType)
{
    if (questionType == "pdt")
        return Win32xx::CString(L"【判断题】");
    if (questionType == "duoxt")
        return Win32xx::CString(L"【多选题】");
    if (questionType == "danxt")
        return Win32xx::CString(L"【单选题】");
    if (questionType == "wendt")
        return Win32xx::CString(L"【问答题】");
    return Win32xx::CString();
}

int GetGroupCategory(const std::string& groupCode)
{
    for (const ResGroupCode& group : kResGroupCodes) {
        if (groupCode == group.code)
            return group.category;
    }
    // An unknown code is not an error; it lands in this category.
    return kCategoryHomeworkNote;
}

std::string GetXtGroupResId()
{
    static const std::string id = "Exercise_Resourse";
    return id;
}

CourseResPtr MakeXtGroupResInfo()
{
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = GetXtGroupResId();
    res->kcid = ExerciseGroupType();
    res->zyqf = "2";
    res->groupKind = "1";
    return res;
}

std::string MakeResDisplayName(const std::string& title, const std::string& fileType)
{
    // A row shows one line: the line breaks some titles carry would show as boxes.
    std::string oneLine = title;
    // The breaks go before the type is compared: "a.ppt" followed by a line feed would otherwise
    // not end with ".ppt" and would become "a.ppt.ppt". Removing single bytes is fine in UTF-8,
    // where these two values do not occur inside a longer character.
    oneLine.erase(std::remove_if(oneLine.begin(), oneLine.end(), [](char c) { return c == '\r' || c == '\n'; }),
                  oneLine.end());
    return Utils::WideToUtf8(MaterialFileName(Utils::Utf8ToWide(oneLine), Utils::Utf8ToWide(fileType)));
}
