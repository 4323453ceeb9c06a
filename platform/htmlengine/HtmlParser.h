// HTML text to a document tree, through libxml2's forgiving HTML parser.
#pragma once

#include <string>
#include <vector>

namespace hl {

struct Node;

// A style sheet source in document order: the text of a <style> element, or the address of a
// <link rel="stylesheet">.
struct SheetSource {
    bool external = false;
    std::wstring text; // the sheet, or its address as written
};

struct ParsedHtml {
    Node* root = nullptr; // the html element; the caller owns the reference
    std::vector<SheetSource> sheets;
};

// Never fails: broken markup is repaired the way browsers repair it and empty input gives an
// empty html/body pair. The character set is the one the page declares, else UTF-8 when the bytes
// are valid UTF-8, else the ANSI code page.
ParsedHtml parseHtml(const unsigned char* data, size_t size);

std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::wstring& text);

} // namespace hl
