#pragma once

#include <string>

// Document types of the viewer interface, by file extension.
enum DocType {
    kDocWord = 1, // "doc", "docx"
    kDocPresentation = 2, // "ppt", "pptx"
    kDocSpreadsheet = 3, // "xls", "xlsx", "csv"
    kDocText = 4, // "txt"
    kDocHtml = 5, // "html"
    kDocPdf = 6, // "pdf"
    kDocChm = 7, // "chm"
    kDocRtf = 8, // "rtf"
    kDocEpub = 9, // "epub"
    kDocXps = 10, // "xps"
    kDocDjvu = 11, // "djvu"
    kDocMobi = 12, // "mobi"
    kDocImage = 13, // pictures: shown by no viewer
    kDocOther = 14, // anything else
};

// The type of the text after the last "." of the path (the whole path when it has none), compared
// without regard to case.
int GetDocType(const std::wstring& path);

inline bool IsOfficeType(int type)
{
    return type >= kDocWord && type <= kDocSpreadsheet;
}
inline bool IsTextType(int type)
{
    return type == kDocText || type == kDocRtf;
}
// The types the document-viewer library shows.
inline bool IsVqPdfType(int type)
{
    return type == kDocPdf || type == kDocChm || (type >= kDocEpub && type <= kDocMobi);
}
