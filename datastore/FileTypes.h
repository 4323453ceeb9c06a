#pragma once

// The program's one table of file-type extensions and the groups that classify them. The lesson window
// decides by extension what must be downloaded before it opens, the cache what it fetches ahead, the
// resource windows which viewer to use and the resource rows which picture to draw; all of them look
// the extension up here, so they never disagree.

#include <string>

constexpr int kDocExtCount = 33;
constexpr int kDocExtGroupEntries = 40;

// Wide extensions with their dot, in the fixed order that groups and pictures refer to by index.
// ".lesson", ".exercise" and ".xtgroup" only pick pictures; ".def" is the default picture.
extern const wchar_t* const DocExtTable[kDocExtCount];

// Indices into DocExtTable; a group is a start position in this array and a count.
extern const int DocExtGroups[kDocExtGroupEntries];

struct DocExtGroup {
    int start;
    int count;
};

constexpr DocExtGroup kVideoExtGroup{0, 11};
constexpr DocExtGroup kAudioExtGroup{11, 3};
// Played straight from the server rather than fetched ahead.
constexpr DocExtGroup kNotPreCachedExtGroup{14, 3};
constexpr DocExtGroup kImageExtGroup{17, 4};
constexpr DocExtGroup kOfficeExtGroup{29, 6};
constexpr DocExtGroup kPresentationExtGroup{35, 2};
constexpr DocExtGroup kPdfExtGroup{37, 1};
constexpr DocExtGroup kSpreadsheetExtGroup{38, 2};

// True when the lower-cased text contains, anywhere, one of the `count` extensions of the group that
// starts at `groupStart`. A substring test on purpose: ".doc" also matches ".docx" and ".rm" matches
// ".rmvb". A group outside the array matches nothing.
bool FileNameHasExt(int groupStart, const std::wstring& text, int count);
bool FileNameHasExt(const DocExtGroup& group, const std::wstring& text);
// The same test on UTF-8 text (file types and titles as the service sends them).
bool FileNameHasExtUtf8(const DocExtGroup& group, const std::string& text);
// The index of the first table extension, in table order, that the lower-cased text contains; -1 for
// none. The same substring test: "a.docx" meets ".doc" before ".docx".
int FindDocExt(const std::wstring& text);

// A material with no resource window of its own: anything but an Office document, a PDF or an image.
bool IsUnviewableFile(const std::wstring& fileName);
