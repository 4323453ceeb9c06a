#pragma once

// The resource list of one lesson as the lesson window shows it: one ResInfoCatData per row of the
// lecture record's four known groups (kResGroupCodes), in group order, with the homework requirement in
// front of a homework that has one. Numbering and naming happen when the list is shown, not here.

#include "datastore/CourseResInfo.h"

#include <string>

class CScCacheThread;
struct ClassResInfo;
struct CourseInfo;
struct MaterialInfo;

// What the building borrows from the lesson window.
struct CourseResListContext {
    // The window's material cache thread, asked first for a material's state; null when there is none.
    CScCacheThread* materialCache = nullptr;
    // `jieid` of the lesson card selected for the current day; empty when no card is selected.
    std::string selectedJieid;
};

// Appends the lesson's entries to `list` (which it does not clear).
void BuildCourseResList(ResInfoCatList& list, const CourseResListContext& window, const CourseInfo& course,
                        const ClassResInfo& lecture);

// The entry of one row of the group `groupCode`, of kind `groupKind`.
std::shared_ptr<ResInfoCatData> MakeResInfoCatData(const MaterialInfo& row, const std::string& groupCode,
                                                   const std::string& groupKind, const CourseResListContext& window);

// How many entries the lesson can have at most: the homework requirement of a homework with content, plus
// the rows of every group of the record, known codes or not (the progress of loading counts them all).
int CountLectureResources(const CourseInfo& course, const ClassResInfo& lecture);

// The lesson is a homework (`lx` "1").
bool IsHomeworkCourse(const CourseInfo& course);
