#pragma once

// One resource of a lesson as the workspace, the exercise group, the course tabs, the resource windows
// and the classroom server share it, and the small records that travel with it.

#include "framework/CString.h"

#include <memory>
#include <string>
#include <vector>

namespace Utils {
class CProgressCallback;
}

struct CourseInfo;

struct CourseResInfo {
    // True when both records name one resource of one lesson; a resource handed to the exercise group
    // still matches its own lesson through `savedKcid`.
    static bool IsSameResource(const CourseResInfo& a, const CourseResInfo& b);
    // As above; false when either is missing.
    static bool IsSameResource(const std::shared_ptr<CourseResInfo>& a, const std::shared_ptr<CourseResInfo>& b);
    static bool IsHomeworkReq(const CourseResInfo& res);

    // Material or exercise id; "Exercise_Resourse" for the exercise-group pseudo-resource.
    std::string zyid;
    // Lesson id; "Exercise_Group" while the exercise is handed to the exercise-group window.
    std::string kcid;
    // "1" material, "2" exercise, "4" homework requirement.
    std::string zyqf;
    static constexpr char kMaterialKind[] = "1";
    static constexpr char kExerciseKind[] = "2";
    // "1" lesson resources, "2" exercises of a homework, "3" study sheets, "4" homework requirement.
    std::string groupKind;
    // Usage type of the list row, the answers' `sksylx`; "3" marks a study sheet.
    std::string ytlx;
    std::string jieid;
    std::string fileSize;
    // Text of the homework requirement.
    std::string content;
    // Answers stored for this exercise in the current class and lesson; -1 when none.
    int correct = -1;
    int submitted = 0;
    int marked = 0;
    bool isOpenQuestion = false;
    Win32xx::CString fileType;
    Win32xx::CString title;
    // 1-based position in the shown lesson's list; -1 when not placed.
    int order = -1;
    int xtNumber = 0;
    bool inGroup = false;
    // 1-based position in the exercise group; 0 until the group is handed to its window.
    int groupNumber = 0;
    // The resource's own lesson id while `kcid` holds "Exercise_Group".
    std::string savedKcid;
    // Download state: 0 not cached, 1 queued, 2 cached, 3 broken file in the cache, 4 downloading.
    int state = 0;
    // Index into the category names, 0 to 5.
    int category = 0;
    // Question type of an exercise: "danxt", "duoxt", "pdt", "wendt".
    std::string tx;
};
using CourseResPtr = std::shared_ptr<CourseResInfo>;

struct ResInfoCatData {
    std::string questionType;
    int category = 0;
    CourseResPtr res;
};
using ResInfoCatList = std::vector<std::shared_ptr<ResInfoCatData>>;

struct XtGroupInfo {
    Win32xx::CString courseTitle;
    Win32xx::CString categoryName;
    CourseResPtr res;
};
using XtGroupInfoPtr = std::shared_ptr<XtGroupInfo>;

// An exercise named by a phone: its lesson (or saved lesson) and its id.
struct Kcid_Xtid {
    std::string kcid;
    std::string xtid;
};

struct XtGroupData {
    // The exercise-group pseudo-resource.
    CourseResPtr groupRes;
    std::vector<XtGroupInfoPtr> exercises;
};

// Progress of one material's download, posted to each window that shows the material.
struct ResProgressInfo {
    std::string zyid;
    // 0 at the start, the percentage while it runs, 100 when done, -1 when the download failed.
    int percent = 0;
    Utils::CProgressCallback* source = nullptr;
    // The download's last report (100 or -1).
    bool finished = false;
};

// Resource categories, indices into the category names.
enum ResCategory {
    kCategoryLecture = 0,
    kCategoryHomeworkNote = 1,
    kCategoryStudySheet = 2,
    kCategoryStudyMaterial = 3,
    kCategoryExtraExercise = 4,
    kCategoryExerciseGroup = 5,
};

// Group codes of a lesson's resource list, in the order the lesson window reads them.
struct ResGroupCode {
    const char* code;
    bool homework;
    int category;
    const char* groupKind;
};
extern const ResGroupCode kResGroupCodes[4];

// The lesson id (of a lesson, or of a resource's lesson) is "Exercise_Group".
bool IsXtGroupItem(const CourseInfo& course);
bool IsXtGroupItem(const CourseResInfo& res);

Win32xx::CString FormatResTitle(const CourseResInfo& res);
// Valid for 0 to 5; any other index gives the empty text.
Win32xx::CString GetResCategoryName(int category);
// "【单选题】" and the like; the empty text for an unknown code.
Win32xx::CString GetXtTypeTitle(const std::string& questionType);
int GetGroupCategory(const std::string& groupCode);
std::string GetXtGroupResId();
CourseResPtr MakeXtGroupResInfo();
// A material's name as the lesson list shows it, on one line, which is also its file name in the cache
// (MaterialFileName); an exercise, without a file type, keeps its title but for its line breaks.
std::string MakeResDisplayName(const std::string& title, const std::string& fileType);
