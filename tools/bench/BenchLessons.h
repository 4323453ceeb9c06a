#pragma once

// A lesson's rows as the benches of the lesson window show them: every third an exercise, the others
// materials, their kinds taken in turn.

#include "datastore/DbRecords.h"

#include <iterator>
#include <memory>
#include <string>

namespace Bench {

inline std::shared_ptr<MaterialInfo> LectureRow(int i, const std::string& kcid)
{
    static const char* const kMaterialTypes[] = {".pptx", ".pdf", ".docx", ".mp4", ".jpg"};
    static const char* const kQuestionTypes[] = {"danxt", "duoxt", "pdt", "wendt"};
    auto row = std::make_shared<MaterialInfo>();
    row->kcid = kcid;
    row->ytlx = "1";
    if (i % 3 == 2) {
        row->zyid = "x" + std::to_string(i);
        row->zyqf = "2";
        row->tx = kQuestionTypes[i % std::size(kQuestionTypes)];
        row->title = "练习" + std::to_string(i);
    } else {
        row->zyid = "m" + std::to_string(i);
        row->zyqf = "1";
        row->filetype = kMaterialTypes[i % std::size(kMaterialTypes)];
        row->title = "讲义" + std::to_string(i);
    }
    return row;
}

// The lesson `kcid` with `count` rows in its lecture group.
inline ClassResInfo Lecture(const std::string& kcid, int count)
{
    ClassResInfo lecture;
    lecture.id = kcid;
    for (int i = 0; i < count; ++i)
        lecture.groups["jksc"].push_back(LectureRow(i, kcid));
    return lecture;
}

} // namespace Bench
