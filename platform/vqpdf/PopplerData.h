#pragma once

// Poppler reads how a CJK font that a document names but does not carry encodes its text (the CMaps of
// the Adobe character collections and their tables from CIDs to Unicode) from files; without them it
// draws none of that text. The build puts the files, from Debian's poppler-data, in the folder
// "poppler-data" beside vqpdf.dll.

#include <string>

namespace vqpdf {

// That folder as poppler can use it: an ASCII path (poppler lists folders with the ANSI functions and
// opens what it finds as UTF-8, so only ASCII means the same to both), falling back to the folder's
// short name. Empty when the folder is missing or has no such path.
std::string PopplerDataFolder();

} // namespace vqpdf
