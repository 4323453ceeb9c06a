/*
 * Builds the pages of an exercise group and the stems and option lists that HTTP clients get. The
 * constructor loads one exercise per entry, and the entries, their published copies and the
 * exercises then stay parallel by index. The result page reads and updates the live entries, after
 * which their counts are carried over to the published copies. The group page and the HTTP getters
 * read only those copies, so they don't touch records that the UI thread rewrites. What HTTP
 * clients get is built on first request and kept under one lock.
 */
#include "datastore/XtGrpParser.h"

#include "datastore/AnswerLesson.h"
#include "datastore/CacheFolders.h"
#include "datastore/CacheUrls.h"
#include "datastore/DbManager.h"
#include "datastore/HtmlResources.h"
#include "datastore/XtParser.h"
#include "datastore/XtTemplates.h"
#include "foundation/StringUtils.h"

namespace {

// Callers keep a reference to the result, so the stand-by object is static and outlives each call.
const CourseResInfo& EmptyResource()
{
    static const CourseResInfo empty;
    return empty;
}

// Lets callers read fields without null checks: a null entry or one without a resource gives the
// shared empty resource.
const CourseResInfo& ResourceOf(const XtGroupInfoPtr& entry)
{
    return entry && entry->res ? *entry->res : EmptyResource();
}

// Copying the entry alone would leave both entries pointing to the same resource, so the resource
// is cloned too. A null entry gives null, which keeps the indexes of the lists aligned.
XtGroupInfoPtr CopyEntry(const XtGroupInfoPtr& entry)
{
    if (!entry)
        return nullptr;
    auto copy = std::make_shared<XtGroupInfo>(*entry);
    if (entry->res)
        copy->res = std::make_shared<CourseResInfo>(*entry->res);
    return copy;
}

// Counts the stored answers of one exercise, writes the counts into the live resource if there is
// one, and returns the formatted table row. The exercise type selects both the count query and the
// row template.
std::string ResultRow(const XtPagePieces& pieces, int number, const XTInfo& xt, CourseResInfo* res,
                      const std::string& classId)
{
    const std::string title = FormatXtNumberAndLabel(number, xt.tx) + FirstHtmlLine(xt.title);
    const std::string lessonKey = res ? AnswerLessonId(*res) : std::string();
    const std::string usageType = res ? res->ytlx : std::string();
    // -1 means that no count could be read. It is stored in the resource as it is, so it can be
    // told from a real zero, while the row shows 0.
    int matching = -1;
    int total = 0;
    // For this type the matching answers are the flagged ones: they go into `marked`, `correct` is
    // set to 0, and the row shows two counts instead of a rate.
    if (xt.tx == "wendt") {
        if (!CDbManager::GetInstance()->CountFlaggedAnswers(xt.id, classId, lessonKey, usageType, matching, total)) {
            matching = -1;
            total = 0;
        }
        if (res) {
            res->correct = 0;
            res->submitted = total;
            res->marked = matching;
        }
        return Utils::FormatString(pieces.openRow.c_str(), number, title.c_str(), number, total,
                                   matching < 0 ? 0 : matching);
    }
    if (!CDbManager::GetInstance()->CountCorrectAnswers(xt.id, classId, lessonKey, usageType, matching, total)) {
        matching = -1;
        total = 0;
    }
    if (res) {
        res->correct = matching;
        res->submitted = total;
        res->marked = 0;
    }
    // Both tests are needed: the first avoids a division by zero, the second keeps -1 from
    // becoming a negative rate. The cast drops the fraction, so 7 of 9 gives 77.
    const int rate = total > 0 && matching > 0 ? static_cast<int>(matching * 100.0 / total) : 0;
    return Utils::FormatString(pieces.rateRow.c_str(), number, title.c_str(), number, rate);
}

} // namespace

CXtGrpParser::CXtGrpParser(const std::vector<XtGroupInfoPtr>& entries, CDbManager* store) : m_entries(entries)
{
    // The constructor makes the first copies without the lock, as no other thread can hold this
    // object yet.
    for (const XtGroupInfoPtr& entry : m_entries)
        m_published.push_back(CopyEntry(entry));
    if (!store)
        store = CDbManager::GetInstance();
    LoadXtHtmlTemplates();
    for (const XtGroupInfoPtr& entry : m_entries) {
        auto xt = std::make_shared<XTInfo>();
        const CourseResInfo& res = ResourceOf(entry);
        if (!res.zyid.empty())
            store->LoadExercise(res.zyid, *xt);
        // Added even when the entry has no id and nothing was loaded; otherwise the later
        // exercises would move to the wrong entries.
        m_exercises.push_back(xt);
    }
}

std::wstring CXtGrpParser::MakeGroupPage()
{
    const std::wstring folder = GetXtGroupFolder();
    if (folder.empty())
        return folder;
    const std::wstring path = folder + L"\\习题组.html";
    return WriteGroupPage(*this, path) ? path : std::wstring();
}

std::wstring CXtGrpParser::MakeGroupResultPage(const std::string& classId)
{
    const std::wstring folder = GetXtGroupFolder();
    if (folder.empty())
        return folder;
    const std::wstring path = folder + L"\\习题组答题结果.html";
    const bool written = WriteGroupResultPage(*this, path, classId);
    // Has to follow the page, since writing its rows is what sets the new counts in the live
    // entries. It runs even when the file could not be written, because the counts are fresh all
    // the same.
    PublishCounts();
    return written ? path : std::wstring();
}

std::vector<XtGroupInfoPtr> CXtGrpParser::GetPublishedEntries() const
{
    std::lock_guard<std::mutex> lock(m_publishedLock);
    return m_published;
}

// Replaces a published entry instead of changing it, so a thread that fetched the list earlier
// goes on reading its own unchanged snapshot.
void CXtGrpParser::PublishCounts()
{
    std::lock_guard<std::mutex> lock(m_publishedLock);
    for (size_t i = 0; i < m_published.size(); ++i) {
        if (!m_published[i] || !m_published[i]->res || !m_entries[i] || !m_entries[i]->res)
            continue;
        const CourseResInfo& now = *m_entries[i]->res;
        const CourseResInfo& told = *m_published[i]->res;
        // With equal counts the present copy stays in place and no new one is made.
        if (now.correct == told.correct && now.submitted == told.submitted && now.marked == told.marked)
            continue;
        XtGroupInfoPtr copy = CopyEntry(m_published[i]);
        copy->res->correct = now.correct;
        copy->res->submitted = now.submitted;
        copy->res->marked = now.marked;
        m_published[i] = copy;
    }
}

// Joins the head, one block per exercise and the tail. The list of published entries is taken
// once, so a publish during the loop doesn't affect this page, and no lock is held while images
// are fetched.
std::string CXtGrpParser::BuildGroupHtml(bool keepHighBytes, bool forHttpClients,
                                         Utils::CProgressCallback* progress) const
{
    const XtPagePieces pieces = GetXtPagePieces();
    std::string html = FormatXtPageHead(pieces.head) + pieces.bodyStart;
    const std::vector<XtGroupInfoPtr> entries = GetPublishedEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        // Passing the loaded exercise makes the parser copy it instead of reading the store again.
        const CXtParser parser(ResourceOf(entries[i]), m_exercises[i].get());
        const XTInfo& xt = parser.GetXt();
        std::string stem;
        parser.LocalizeImageUrls(keepHighBytes, xt.tg, stem, forHttpClients, progress);
        html += "\r\n<div>" + FormatXtNumberAndLabel(static_cast<int>(i + 1), xt.tx) + stem;
        if (xt.tx == "pdt")
            html += GetTrueFalseLine();
        html += "<br/><br/>\r\n</div>";
    }
    return html + pieces.tail;
}

std::string CXtGrpParser::GetStemHtml(size_t index, Utils::CProgressCallback* progress)
{
    // An empty group has to leave here, as the modulo at the end would otherwise divide by zero.
    if (m_entries.empty())
        return std::string();
    std::lock_guard<std::mutex> lock(m_httpLock);
    if (m_stems.empty()) {
        const std::vector<XtGroupInfoPtr> entries = GetPublishedEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            const CXtParser parser(ResourceOf(entries[i]), m_exercises[i].get());
            std::string stem;
            parser.LocalizeImageUrls(false, parser.GetXt().tg, stem, true, progress);
            m_stems.push_back(stem);
        }
    }
    // The index wraps round: in a group of 3, index 5 gives 5 % 3 = 2, the third stem.
    return m_stems[index % m_stems.size()];
}

std::string CXtGrpParser::GetHttpGroupHtml(Utils::CProgressCallback* progress)
{
    // Held during the whole build, so a second caller waits for the first result instead of
    // building its own. The build takes the published lock inside this one; code holding the
    // published lock must therefore not ask for this one.
    std::lock_guard<std::mutex> lock(m_httpLock);
    if (m_httpHtml.empty())
        m_httpHtml = BuildGroupHtml(false, true, progress);
    return m_httpHtml;
}

const std::vector<XTOptionList>& CXtGrpParser::GetOptionLists(Utils::CProgressCallback* progress)
{
    // Once built the lists never change, so the reference stays good after the lock.
    std::lock_guard<std::mutex> lock(m_httpLock);
    // A flag is used rather than a test for emptiness, so the list of an empty group also counts
    // as built.
    if (!m_optionListsBuilt) {
        const std::vector<XtGroupInfoPtr> entries = GetPublishedEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            CXtParser parser(ResourceOf(entries[i]), m_exercises[i].get());
            // The parser ends with this pass and its list with it; push_back copies the list
            // first, and the shared pointers in it keep the options alive.
            m_optionLists.push_back(parser.GetOptions(progress));
        }
        m_optionListsBuilt = true;
    }
    return m_optionLists;
}

bool WriteGroupPage(const CXtGrpParser& parser, const std::wstring& path)
{
    return WritePageFile(path, parser.BuildGroupHtml(true, false));
}

bool WriteGroupResultPage(const CXtGrpParser& parser, const std::wstring& path, const std::string& classId)
{
    const XtPagePieces pieces = GetXtPagePieces();
    std::string page = FormatXtPageHead(pieces.resultHead);
    // These are the live entries, because each row writes its counts into them. That ties this
    // function to the UI thread.
    const std::vector<XtGroupInfoPtr>& entries = parser.GetEntries();
    const XTInfoList& exercises = parser.GetExercises();
    for (size_t i = 0; i < entries.size(); ++i) {
        CourseResInfo* res = entries[i] ? entries[i]->res.get() : nullptr;
        page += ResultRow(pieces, static_cast<int>(i + 1), *exercises[i], res, classId);
    }
    return WritePageFile(path, page + pieces.tail);
}
