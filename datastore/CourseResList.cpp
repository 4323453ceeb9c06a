/*
 * Turns a lesson's database record into the flat list of entries that the lesson window shows.
 * BuildCourseResList picks the groups that fit the lesson's kind and has MakeResInfoCatData
 * convert each row. For a material that step also settles the download state, from the cache
 * thread or from the file on disk.
 */
#include "datastore/CourseResList.h"

#include "datastore/CacheThreads.h"
#include "datastore/CachedFiles.h"
#include "datastore/DbRecords.h"
#include "foundation/StringUtils.h"

namespace {

const char kHomeworkReqTitle[] = "作业要求";

// A material's state is known at once: what the cache thread is doing with it, else what the cache holds.
int InitialMaterialState(const CourseResInfo& res, CScCacheThread* materialCache)
{
    if (materialCache != nullptr) {
        const int state = materialCache->GetItemState(res.zyid);
        // Any other answer from the thread says nothing about the file, so the disk decides. Both
        // sources use the numbers that CourseResInfo::state expects.
        if (state == kCacheItemCaching || state == kCacheItemWaiting)
            return state;
    }
    return GetCourseResCacheState(res);
}

// The requirement has no row of its own in the groups: its text comes from the lesson record, and
// zyid stays empty, so it cannot be looked up as a material.
std::shared_ptr<ResInfoCatData> MakeHomeworkReq(const CourseInfo& course, const ClassResInfo& lecture)
{
    auto res = std::make_shared<CourseResInfo>();
    res->kcid = course.id;
    res->content = lecture.content;
    res->title = Utils::Utf8ToWide(kHomeworkReqTitle).c_str();
    res->zyqf = "4";
    res->groupKind = "4";
    res->category = kCategoryStudyMaterial;
    auto entry = std::make_shared<ResInfoCatData>();
    entry->category = kCategoryStudyMaterial;
    entry->res = std::move(res);
    return entry;
}

} // namespace

bool IsHomeworkCourse(const CourseInfo& course)
{
    return course.lx == "1";
}

std::shared_ptr<ResInfoCatData> MakeResInfoCatData(const MaterialInfo& row, const std::string& groupCode,
                                                   const std::string& groupKind, const CourseResListContext& window)
{
    auto entry = std::make_shared<ResInfoCatData>();
    entry->questionType = row.tx;
    entry->category = GetGroupCategory(groupCode);

    auto res = std::make_shared<CourseResInfo>();
    res->zyid = row.zyid;
    res->kcid = row.kcid;
    res->zyqf = row.zyqf;
    res->ytlx = row.ytlx;
    res->fileSize = row.filesize;
    res->groupKind = groupKind;
    // The category is kept in the entry and in the resource; both copies must agree, so the second
    // is taken from the first.
    res->category = entry->category;
    res->tx = row.tx;
    res->fileType = Utils::Utf8ToWide(row.filetype).c_str();
    res->title = Utils::Utf8ToWide(MakeResDisplayName(row.title, row.filetype)).c_str();
    res->jieid = window.selectedJieid;
    res->isOpenQuestion = row.tx == "wendt";
    // Just materials have a file in the cache; other rows keep state 0. The id, name, type and
    // size must be set before this call, as the check builds the path from them.
    if (res->zyqf == "1")
        res->state = InitialMaterialState(*res, window.materialCache);
    entry->res = std::move(res);
    return entry;
}

void BuildCourseResList(ResInfoCatList& list, const CourseResListContext& window, const CourseInfo& course,
                        const ClassResInfo& lecture)
{
    const bool homework = IsHomeworkCourse(course);
    if (homework && !lecture.content.empty())
        list.push_back(MakeHomeworkReq(course, lecture));
    for (const ResGroupCode& group : kResGroupCodes) {
        // A homework takes "dxa", "yxjc" and "kzxt" in that order; any other lesson takes "jksc"
        // alone.
        if (group.homework != homework)
            continue;
        const auto rows = lecture.groups.find(group.code);
        if (rows == lecture.groups.end())
            continue;
        for (const auto& row : rows->second) {
            // Null rows are skipped here but counted by CountLectureResources.
            if (row)
                list.push_back(MakeResInfoCatData(*row, group.code, group.groupKind, window));
        }
    }
}

int CountLectureResources(const CourseInfo& course, const ClassResInfo& lecture)
{
    // The sum is an upper bound for the list's length: it also includes null rows and groups that
    // belong to the other kind of lesson.
    int count = IsHomeworkCourse(course) && !lecture.content.empty() ? 1 : 0;
    for (const auto& group : lecture.groups)
        count += static_cast<int>(group.second.size());
    return count;
}
