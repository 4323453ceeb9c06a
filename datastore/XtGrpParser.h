#pragma once

// The page model of an exercise group: the group page (all its exercises on one page), the group result
// page (each exercise's correct rate, or the submitted and marked counts of an open question), and the
// stems with classroom-server image addresses for the phone interface.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <memory>
#include <string>
#include <vector>

class CXtGrpParser {
public:
    // Loads each entry's exercise from the store, once.
    explicit CXtGrpParser(const std::vector<XtGroupInfoPtr>& entries);

    // XT\XtGroup\习题组.html; empty when it could not be written.
    std::wstring MakeGroupPage();
    // XT\XtGroup\习题组答题结果.html with the answers stored for `classId` (the controller's current
    // class); empty when it could not be written. Each entry's resource gets its counts.
    std::wstring MakeGroupResultPage(const std::string& classId);

    // The page of all exercises numbered 1, 2, 3 in group order.
    std::string BuildGroupHtml(bool keepHighBytes, bool forHttpClients) const;
    // The stem of exercise `index` (modulo the group's size) with classroom-server image addresses; the
    // stems are built on the first call. Empty for an empty group.
    std::string GetStemHtml(size_t index);

    const std::vector<XtGroupInfoPtr>& GetEntries() const { return m_entries; }
    const XTInfoList& GetExercises() const { return m_exercises; }

private:
    std::vector<XtGroupInfoPtr> m_entries;
    XTInfoList m_exercises;
    std::vector<std::string> m_stems;
};
using XtGrpParserPtr = std::shared_ptr<CXtGrpParser>;

bool WriteGroupPage(const CXtGrpParser& parser, const std::wstring& path);
bool WriteGroupResultPage(const CXtGrpParser& parser, const std::wstring& path, const std::string& classId);
