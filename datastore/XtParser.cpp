/*
 * Writes the pages of a single exercise and prepares its stem and options for HTTP clients. The
 * constructor decides what the parser holds: requirement text alone, or a full exercise with its
 * number and, for one type, its localized answer texts. Page methods ask for a path and pass it to
 * the free write functions, which join the template pieces around the text. Text bound for a page
 * or client goes through LocalizeImageUrls, which swaps image addresses for cached ones. The HTTP
 * results are built once under a lock.
 */
#include "datastore/XtParser.h"

#include "datastore/CacheFolders.h"
#include "datastore/CachePictures.h"
#include "datastore/CacheUrls.h"
#include "datastore/DbManager.h"
#include "datastore/HtmlResources.h"
#include "datastore/XtTemplates.h"
#include "foundation/StringUtils.h"

namespace {

// The width the return-button style is written with while its image has not been measured.
constexpr int kDefaultReturnButtonWidth = 152;

// A width of 0 or below, such as the -1 from before the measuring, gives way to the default.
std::string FormatButtonStyle(const std::string& style)
{
    const int width = GetReturnButtonWidth();
    return Utils::FormatString(style.c_str(), width > 0 ? width : kDefaultReturnButtonWidth);
}

} // namespace

std::string FormatXtPageHead(const std::string& head)
{
    return Utils::FormatString(head.c_str(), GetXtPageFont().c_str(), kXtPageFontSize);
}

std::string FormatXtNumberAndLabel(int number, const std::string& questionType)
{
    return Utils::FormatString("%d.", number) + Utils::WideToUtf8(GetXtTypeTitle(questionType).c_str());
}

// Loads the templates first, since the page functions take their pieces without loading them. The
// rest depends on the group kind and the exercise type.
CXtParser::CXtParser(const CourseResInfo& res, const XTInfo* source)
{
    LoadXtHtmlTemplates();
    m_resKind = res.groupKind;
    if (m_resKind == "4") {
        m_contentText = res.content;
        m_contentId = res.kcid;
        // Leaves the exercise empty and the number at 0; only the content text and its id are
        // filled for this kind.
        return;
    }
    if (source)
        m_xt = *source;
    else
        CDbManager::GetInstance()->LoadExercise(res.zyid, m_xt);
    m_inGroup = IsExerciseGroup(res);
    // Inside a group the exercise shows its place in the group, elsewhere its order in the list.
    m_number = m_inGroup ? res.groupNumber : res.order;
    // For other types both localized texts stay empty.
    if (m_xt.tx == "wendt") {
        LocalizeImageUrls(true, m_xt.dastr, m_localizedAnswer, false);
        LocalizeImageUrls(true, m_xt.dajx, m_localizedAnalysis, false);
    }
    // The width stays negative until an image was read, so a failed attempt is repeated by the
    // next parser and a successful one is not.
    if (GetReturnButtonWidth() < 0)
        MeasureReturnButton();
}

// Copies the text in stretches: what lies before an address, then its replacement, and after the
// loop the rest. With an address at 10 to 40, characters 0 to 9 are copied, the new address is
// added and copying resumes at 40. `out` is cleared at the start, so it must not be the same
// string as `text`.
bool CXtParser::LocalizeImageUrls(bool keepHighBytes, const std::string& text, std::string& out, bool forHttpClients,
                                  Utils::CProgressCallback* progress) const
{
    out.clear();
    size_t start = 0;
    size_t end = 0;
    size_t copied = 0;
    for (size_t from = 0; FindNextUrl(text, from, start, end); from = end) {
        out.append(text, copied, start - copied);
        const std::string address = text.substr(start, end - start);
        std::string local;
        if (CacheImageUrl(address, local, m_xt, forHttpClients, progress))
            out += Utils::UrlEncode(local, keepHighBytes);
        else
            out += address;
        copied = end;
    }
    out.append(text, copied, std::string::npos);
    return true;
}

const XTOptionList& CXtParser::GetOptions(Utils::CProgressCallback* progress)
{
    // Once built the list never changes, so the reference stays good after the lock.
    std::lock_guard<std::mutex> lock(m_httpLock);
    // A true/false exercise gets the list that was never filled, so the result is empty even if
    // the record has options.
    if (m_xt.tx == "pdt" || m_optionsBuilt)
        return m_optionCache;
    for (const auto& option : m_xt.options) {
        if (!option)
            continue;
        // The picture address is changed in a copy, because the option is shared with the exercise
        // record, which must keep its web address.
        auto copy = std::make_shared<XTOption>(*option);
        std::string local;
        if (!copy->xxtpdz.empty() && CacheImageUrl(option->xxtpdz, local, m_xt, true, progress))
            copy->xxtpdz = Utils::UrlEncode(local, false);
        // Null options were skipped, so positions here can differ from those in the record.
        m_optionCache.push_back(copy);
    }
    m_optionsBuilt = true;
    return m_optionCache;
}

std::string CXtParser::GetHttpStem(Utils::CProgressCallback* progress)
{
    std::lock_guard<std::mutex> lock(m_httpLock);
    // The flag marks a finished build even when the stem itself is empty, which a test of the
    // string could not tell.
    if (!m_httpStemBuilt) {
        LocalizeImageUrls(false, m_xt.tg, m_httpStem, true, progress);
        m_httpStemBuilt = true;
    }
    return m_httpStem;
}

std::wstring CXtParser::MakeExercisePage()
{
    const std::wstring path = GetExercisePagePath(m_xt);
    if (!path.empty())
        WriteExercisePage(path, *this, m_inGroup);
    return path;
}

std::wstring CXtParser::MakeDescriptionPage()
{
    const std::wstring path = GetDescriptionPagePath(m_xt);
    // An empty path needs no check here: WriteTextPage refuses it and the result is empty as well.
    return WriteTextPage(*this, path, m_localizedAnalysis) ? path : std::wstring();
}

std::wstring CXtParser::MakeCorrectAnswerPage()
{
    const std::wstring path = GetCorrectAnswerPagePath(m_xt);
    return WriteTextPage(*this, path, m_localizedAnswer) ? path : std::wstring();
}

std::wstring CXtParser::MakeContentPage()
{
    const std::wstring path = GetContentPagePath(m_contentId);
    return WriteTextPage(*this, path, m_contentText) ? path : std::wstring();
}

// Follows the template's order: head, optional button style, start of the body, optional button,
// then the exercise and the tail. Style and button depend on the same flag, so neither appears
// without the other.
bool WriteExercisePage(const std::wstring& path, const CXtParser& parser, bool showReturnButton)
{
    const XtPagePieces pieces = GetXtPagePieces();
    std::string stem;
    parser.LocalizeImageUrls(true, parser.GetXt().tg, stem, false);

    // Each piece is formatted on its own, so a '%' that one piece's value brings in is never read as a
    // format by the next pass.
    std::string page = FormatXtPageHead(pieces.head);
    if (showReturnButton)
        page += FormatButtonStyle(pieces.buttonStyle);
    page += pieces.bodyStart;
    if (showReturnButton)
        page += Utils::FormatString(pieces.button.c_str(), GetReturnButtonUrl().c_str());
    // The stem is appended and not passed through a format, so a "50%" in it stays as written.
    page += "\r\n<div>\r\n" + FormatXtNumberAndLabel(parser.GetNumber(), parser.GetXt().tx) + stem;
    if (parser.GetXt().tx == "pdt")
        page += GetTrueFalseLine();
    page += "\r\n</div>" + pieces.tail;
    return WritePageFile(path, page);
}

bool WriteTextPage(const CXtParser& parser, const std::wstring& path, const std::string& text)
{
    if (path.empty())
        return false;
    const XtPagePieces pieces = GetXtPagePieces();
    std::string body;
    parser.LocalizeImageUrls(true, text, body, false);
    // Closes the page with its own end tags, so the template's tail is not used here.
    return WritePageFile(path,
                         FormatXtPageHead(pieces.head) + pieces.bodyStart + "<div>\r\n" + body +
                             "\r\n</div>\r\n</body>\r\n</html>");
}
