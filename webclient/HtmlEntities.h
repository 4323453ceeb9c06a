#pragma once

// Decoding of HTML character references in lesson titles (UTF-8 in, UTF-8 out): named references of
// HTML 4.01 ("&amp;"), decimal ("&#8364;") and hexadecimal ("&#x41;") ones. An unknown or unterminated
// named reference is kept as written; an unterminated numeric one is dropped; a numeric reference to
// zero, a surrogate or a value beyond U+10FFFF gives U+FFFD. The text is read once, byte by byte,
// and never past its end.

#include <cstddef>
#include <string>

std::string DecodeHtmlEntities(const std::string& text);

// The code point of a named reference (case-sensitive); false for a name not in the table.
bool FindHtmlEntity(const std::string& name, unsigned& codePoint);
size_t HtmlEntityCount();
