/*
 * Maps a file name to a document type by a linear search of a fixed extension table, whose entries
 * are lower case and have no dot.
 */
#include "interaction/DocType.h"

#include <windows.h>

namespace {

struct ExtensionType {
    const wchar_t* extension;
    int type;
};

const ExtensionType kExtensionTypes[] = {
    {L"doc", kDocWord},        {L"docx", kDocWord},        {L"ppt", kDocPresentation}, {L"pptx", kDocPresentation},
    {L"xls", kDocSpreadsheet}, {L"xlsx", kDocSpreadsheet}, {L"csv", kDocSpreadsheet},  {L"txt", kDocText},
    {L"html", kDocHtml},       {L"pdf", kDocPdf},          {L"chm", kDocChm},          {L"rtf", kDocRtf},
    {L"epub", kDocEpub},       {L"xps", kDocXps},          {L"djvu", kDocDjvu},        {L"mobi", kDocMobi},
    {L"bmp", kDocImage},       {L"jpeg", kDocImage},       {L"jpg", kDocImage},        {L"gif", kDocImage},
    {L"png", kDocImage},       {L"tiff", kDocImage},       {L"mng", kDocImage},        {L"ico", kDocImage},
    {L"pcx", kDocImage},       {L"tga", kDocImage},        {L"wmf", kDocImage},        {L"wbmp", kDocImage},
    {L"jbg", kDocImage},       {L"j2k", kDocImage},
};

} // namespace

int GetDocType(const std::wstring& path)
{
    // A path ending in a dot gives an empty extension and so kDocOther, while a bare "pdf" is
    // taken as the extension itself.
    const size_t dot = path.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? path : path.substr(dot + 1);
    for (const ExtensionType& entry : kExtensionTypes) {
        // The ordinal comparison ignores case independently of the user's locale; -1 marks the
        // table's text as null-terminated.
        if (::CompareStringOrdinal(extension.c_str(), static_cast<int>(extension.size()), entry.extension, -1, TRUE) ==
            CSTR_EQUAL)
            return entry.type;
    }
    return kDocOther;
}
