#pragma once

// Which font file draws a font that a document names but does not carry. Poppler looks such a font up by
// its name among the files it was told of, and failing that takes "Helvetica" for a simple font, and
// "SimSun" (simplified Chinese) or "ArialUnicode" (any other collection) for a CID font. Its own table
// only knows the files of a Western Windows, so on a Chinese one, or under Wine with the free
// metric-compatible faces, it finds nothing and draws no text. The choice here names every one of those
// files, trying the Windows file first and then the free stand-ins.

#include <string>
#include <vector>

namespace vqpdf {

struct FontFile {
    std::string name; // as a PDF file names the font: ASCII, or Chinese in UTF-8 or in code page 936
    std::string path; // UTF-8, as poppler opens files
};

// For each known font name, the first of its candidate files that exists in fontsFolder; names none of
// whose files exist are left out.
std::vector<FontFile> ChooseFontFiles(const std::wstring& fontsFolder);

// The system's Fonts folder.
std::wstring SystemFontsFolder();

} // namespace vqpdf
