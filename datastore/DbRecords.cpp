/*
 * Sets the records' starting values and holds the small rules shared by code that handles lessons
 * and answers. These find a school's classes, choose the lesson id an answer belongs to, and
 * convert the marks of open questions before and after upload.
 */
#include "datastore/DbRecords.h"

#include "datastore/AnswerLesson.h"
#include "datastore/CourseResInfo.h"

ClassInfo::ClassInfo() = default;
SchoolInfo::SchoolInfo() = default;
UserInfo::UserInfo() = default;
UserInfo::~UserInfo() = default;
StudentInfo::StudentInfo() = default;
MaterialInfo::MaterialInfo() = default;
ClassResInfo::ClassResInfo() = default;
ClassResInfo::~ClassResInfo() = default;
SCInfo::SCInfo() = default;
XTInfo::XTInfo() = default;
XtAnswerState::XtAnswerState() = default;
RaceRandomInfo::RaceRandomInfo() = default;

CourseInfo::CourseInfo() : order(-1)
{
}

AnswerInfo::AnswerInfo() : is_true("0"), submitted("0"), flag("0")
{
}

// The result refers into `user`, so it must not be used after that school record is gone.
const ClassList& GetSchoolClassList(const UserInfo& user, const std::string& schoolKey)
{
    static const ClassList none;
    for (const auto& school : user.schools) {
        if (school && school->xxmc == schoolKey)
            return school->classes;
    }
    return none;
}

const std::string& ExerciseGroupType()
{
    static const std::string type = "Exercise_Group";
    return type;
}

bool IsExerciseGroupType(const std::string& text)
{
    return text == ExerciseGroupType();
}

bool IsExerciseGroup(const CourseResInfo& res)
{
    return IsExerciseGroupType(res.kcid);
}

const std::string& AnswerLessonId(const CourseResInfo& res)
{
    // With kcid "Exercise_Group" and savedKcid "42" the result is "42"; with savedKcid empty it
    // stays "Exercise_Group".
    return IsExerciseGroup(res) && !res.savedKcid.empty() ? res.savedKcid : res.kcid;
}

bool IsExerciseResourceType(const std::string& text)
{
    return text == GetXtGroupResId();
}

std::string UploadedIsTrueValue(const std::string& isTrue)
{
    return isTrue == "1" ? "3" : "2";
}

void FoldOpenQuestionIsTrue(AnswerInfo& answer)
{
    // The comparison is on text, so "0", "1" and an empty mark stay as they are, while "2" becomes
    // "0" and "3" becomes "1".
    if (answer.xtlx != "wendt" || answer.is_true < std::string("2"))
        return;
    answer.is_true = answer.is_true == "2" ? "0" : "1";
}
