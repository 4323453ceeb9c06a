#pragma once

// The page model of an exercise group: the group page (all its exercises on one page), the group result
// page (each exercise's correct rate, or the submitted and marked counts of an open question), and the
// stems with classroom-server image addresses for the phone interface.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDbManager;

namespace Utils {
class CProgressCallback;
}

class CXtGrpParser {
public:
    // Loads each entry's exercise from `store` (the process's when null), once.
    explicit CXtGrpParser(const std::vector<XtGroupInfoPtr>& entries, CDbManager* store = nullptr);

    // XT\XtGroup\习题组.html; empty when it could not be written.
    std::wstring MakeGroupPage();
    // XT\XtGroup\习题组答题结果.html with the answers stored for `classId` (the controller's current
    // class); empty when it could not be written. Each entry's resource gets its counts.
    std::wstring MakeGroupResultPage(const std::string& classId);

    // The page of all exercises numbered 1, 2, 3 in group order.
    std::string BuildGroupHtml(bool keepHighBytes, bool forHttpClients,
                               Utils::CProgressCallback* progress = nullptr) const;
    // The stem of exercise `index` (modulo the group's size) with classroom-server image addresses; the
    // stems are built on the first call. Empty for an empty group.
    std::string GetStemHtml(size_t index, Utils::CProgressCallback* progress = nullptr);
    // For HTTP clients, built on the first call: the group page (BuildGroupHtml), and one option list
    // per exercise in group order (CXtParser::GetOptions of each). Any thread.
    std::string GetHttpGroupHtml(Utils::CProgressCallback* progress = nullptr);
    const std::vector<XTOptionList>& GetOptionLists(Utils::CProgressCallback* progress = nullptr);

    // The UI thread: the entries as given, whose records the lesson's rows share and the UI thread
    // rewrites in place (the lesson shown again takes its exercises' lesson id back, the result page
    // and the rows set the answer counts).
    const std::vector<XtGroupInfoPtr>& GetEntries() const { return m_entries; }
    // Any thread: copies of the entries as the group was made, with the answer counts they had when the
    // UI thread last published them. A copy is never written once handed out.
    std::vector<XtGroupInfoPtr> GetPublishedEntries() const;
    // The UI thread: the entries' answer counts as they are now, into new copies (each result page does).
    void PublishCounts();
    const XTInfoList& GetExercises() const { return m_exercises; }

private:
    std::vector<XtGroupInfoPtr> m_entries;
    mutable std::mutex m_publishedLock;
    std::vector<XtGroupInfoPtr> m_published;
    XTInfoList m_exercises;
    // The caches for HTTP clients, filled once under the lock.
    std::mutex m_httpLock;
    std::vector<std::string> m_stems;
    std::string m_httpHtml;
    std::vector<XTOptionList> m_optionLists;
    bool m_optionListsBuilt = false;
};
using XtGrpParserPtr = std::shared_ptr<CXtGrpParser>;

bool WriteGroupPage(const CXtGrpParser& parser, const std::wstring& path);
bool WriteGroupResultPage(const CXtGrpParser& parser, const std::wstring& path, const std::string& classId);
