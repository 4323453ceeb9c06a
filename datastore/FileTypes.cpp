/*
 * Classifies file names by searching their lower-cased text for extensions from one table. Groups
 * are runs of indices into that table, so an extension can belong to several of them; the group
 * tests share one bounded search, while FindDocExt walks the table itself.
 */
#include "datastore/FileTypes.h"

#include "foundation/StringUtils.h"

#include <windows.h>

// An entry's position is its identity: inserting one in the middle would shift the numbers in
// DocExtGroups.
const wchar_t* const DocExtTable[kDocExtCount] = {
    L".avi", L".bmp", L".xls",  L".xlsx", L".flv", L".gif",  L".jpeg", L".jpg",    L".mkv",      L".mov",     L".mp3",
    L".3gp", L".mp4", L".mpeg", L".mpg",  L".pdf", L".png",  L".ppt",  L".pptx",   L".rar",      L".rm",      L".rmvb",
    L".swf", L".txt", L".wma",  L".wmv",  L".doc", L".docx", L".zip",  L".lesson", L".exercise", L".xtgroup", L".def",
};

// The header's groups are offsets into this array: images start at 17 because 11, 3 and 3 entries
// come before. Lengthening a row moves every later start.
const int DocExtGroups[kDocExtGroupEntries] = {
    0,  4,  8,  9,  12, 13, 14, 20, 21, 25, 11, // video
    10, 12, 24, // audio
    4,  5,  22, // not fetched ahead
    1,  6,  16, 7, // images
    2,  3,  15, 17, 18, 19, 23, 26, // documents and archives
    2,  3,  17, 18, 26, 27, // Office documents
    17, 18, // presentations
    15, // PDF
    2,  3, // spreadsheets
};

namespace {

std::wstring LowerCase(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

} // namespace

bool FileNameHasExt(int groupStart, const std::wstring& text, int count)
{
    // Subtracting from the array's size avoids overflow in start plus count: 38 with 2 passes, 39
    // with 2 does not.
    if (groupStart < 0 || count <= 0 || groupStart > kDocExtGroupEntries - count)
        return false;
    const std::wstring lower = LowerCase(text);
    for (int i = groupStart; i < groupStart + count; ++i) {
        if (lower.find(DocExtTable[DocExtGroups[i]]) != std::wstring::npos)
            return true;
    }
    return false;
}

int FindDocExt(const std::wstring& text)
{
    const std::wstring lower = LowerCase(text);
    for (int index = 0; index < kDocExtCount; ++index) {
        if (lower.find(DocExtTable[index]) != std::wstring::npos)
            return index;
    }
    return -1;
}

bool FileNameHasExt(const DocExtGroup& group, const std::wstring& text)
{
    return FileNameHasExt(group.start, text, group.count);
}

bool FileNameHasExtUtf8(const DocExtGroup& group, const std::string& text)
{
    return FileNameHasExt(group, Utils::Utf8ToWide(text));
}

bool IsUnviewableFile(const std::wstring& fileName)
{
    return !FileNameHasExt(kOfficeExtGroup, fileName) && !FileNameHasExt(kPdfExtGroup, fileName) &&
        !FileNameHasExt(kImageExtGroup, fileName);
}
