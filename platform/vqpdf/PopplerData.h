#pragma once

// Poppler reads how a CJK font that a document names but does not carry encodes its text (the CMaps of
// the Adobe character collections and their tables from CIDs to Unicode) from files; without them it
// draws none of that text. The build puts the files, from Debian's poppler-data, in the folder
// "poppler-data" beside vqpdf.dll.

#include <string>

namespace vqpdf {

// That folder as poppler can use it (see AsciiPath); empty when it is missing or has no such path.
std::string PopplerDataFolder();

// An existing file or folder as an ASCII path: poppler lists folders with the ANSI functions and opens
// what it finds as UTF-8, so only ASCII means the same to both. Other paths fall back to their short
// (8.3) form. Empty when that is not ASCII either.
std::string AsciiPath(const std::wstring& path);

} // namespace vqpdf
