#pragma once

// The page model of one exercise (or of a homework requirement): it writes the exercise page, the
// answer-analysis, correct-answer and content pages into the exercise folders, with every image of the
// texts replaced by its cached copy, and gives the phone interface the option list and texts whose
// images point to the classroom server.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <memory>
#include <mutex>
#include <string>

namespace Utils {
class CProgressCallback;
}

class CXtParser {
public:
    // For a homework requirement (group kind "4") only the requirement text and lesson id are taken.
    // Otherwise the exercise is a copy of `source`, or read from the store when `source` is null.
    CXtParser(const CourseResInfo& res, const XTInfo* source);

    // Replaces every cacheable image address of `text` by the address of its cached copy ("file:///"
    // for the page viewer, the classroom server's address for HTTP clients), URL-encoded (blanks always;
    // bytes from 0x80 unless `keepHighBytes`). Addresses that are not images or cannot be cached stay as
    // they are. Always true. `progress` lets the caller end the downloads.
    bool LocalizeImageUrls(bool keepHighBytes, const std::string& text, std::string& out, bool forHttpClients,
                           Utils::CProgressCallback* progress = nullptr) const;

    // The options with picture addresses for HTTP clients, built on the first call; empty for a
    // true/false exercise. A picture that could not be cached keeps its web address, which the client
    // can still load. Any thread.
    const XTOptionList& GetOptions(Utils::CProgressCallback* progress = nullptr);
    // The stem with image addresses for HTTP clients, built on the first call. Any thread.
    std::string GetHttpStem(Utils::CProgressCallback* progress = nullptr);

    // The exercise page (with the return button inside an exercise group); its path even when it could
    // not be written, empty when the question type has no page.
    std::wstring MakeExercisePage();
    // These give the path of the written page, or empty when it could not be written.
    std::wstring MakeDescriptionPage();
    std::wstring MakeCorrectAnswerPage();
    std::wstring MakeContentPage();

    const XTInfo& GetXt() const { return m_xt; }
    const std::string& GetResKind() const { return m_resKind; }
    const std::string& GetContentText() const { return m_contentText; }
    const std::string& GetContentId() const { return m_contentId; }
    const std::string& GetLocalizedAnswer() const { return m_localizedAnswer; }
    const std::string& GetLocalizedAnalysis() const { return m_localizedAnalysis; }
    int GetNumber() const { return m_number; }
    bool IsInGroup() const { return m_inGroup; }

private:
    XTInfo m_xt;
    std::string m_contentText;
    std::string m_resKind;
    std::string m_localizedAnalysis;
    std::string m_localizedAnswer;
    std::string m_contentId;
    // The caches for HTTP clients, filled once under the lock.
    std::mutex m_httpLock;
    XTOptionList m_optionCache;
    bool m_optionsBuilt = false;
    std::string m_httpStem;
    bool m_httpStemBuilt = false;
    int m_number = 0;
    bool m_inGroup = false;
};
using XtParserPtr = std::shared_ptr<CXtParser>;

// The exercise page: number, question-type label and stem, the true/false line for a true/false
// exercise, and the return button when asked. False when the file cannot be written.
bool WriteExercisePage(const std::wstring& path, const CXtParser& parser, bool showReturnButton);
// A page holding `text` with its images cached. False when the file cannot be written.
bool WriteTextPage(const CXtParser& parser, const std::wstring& path, const std::string& text);

// The head of every exercise page, formatted with the page font and size.
std::string FormatXtPageHead(const std::string& head);
// "%d." with the number, then the question-type label, in UTF-8.
std::string FormatXtNumberAndLabel(int number, const std::string& questionType);
