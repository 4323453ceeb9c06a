// Style sheet parsing: rules, selectors, declarations and the value syntax (colours, lengths).
#pragma once

#include "platform/htmlengine/Style.h"

#include <string>
#include <vector>

namespace hl {

struct AttrCondition {
    std::string name;
    std::wstring value;
    enum Op : uint8_t { Exists, Equals, Includes } op = Exists;
};

enum PseudoClass : unsigned { PseudoHover = 1, PseudoActive = 2, PseudoFirstChild = 4, PseudoLink = 8 };

struct Compound {
    std::string tag; // empty or "*": any
    std::string id;
    std::vector<std::string> classes;
    std::vector<AttrCondition> attrs;
    unsigned pseudo = 0;
};

// Compounds from left to right; combinators[i] joins parts[i] and parts[i + 1]: ' ', '>' or '+'.
struct Selector {
    std::vector<Compound> parts;
    std::vector<char> combinators;
    int specificity = 0;
};

struct Rule {
    Selector selector;
    std::vector<Declaration> declarations;
    int order = 0;
};

struct StyleSheet {
    std::vector<Rule> rules;
    std::wstring baseUrl; // relative url() values resolve against it
};

// Parses a style sheet; rules inside @media blocks are kept only for the given medium (or "all").
// Unknown at-rules, unsupported selectors and malformed rules are skipped.
void parseStyleSheet(const std::wstring& text, const std::string& media, StyleSheet& sheet, int& order);
std::vector<Declaration> parseDeclarations(const std::wstring& text);
// A comma-separated selector list; false when any selector is not supported.
bool parseSelectors(const std::string& text, std::vector<Selector>& out);
bool matches(const Selector& selector, const Node* node);

bool parseColor(const std::wstring& text, Argb& color);
// Lengths in px, pt, em, ex, %, in, cm, mm or a bare 0; em and ex are of fontSize.
bool parseLength(const std::wstring& text, float fontSize, Length& out, bool allowAuto = true);
std::vector<std::wstring> splitValues(const std::wstring& text);
std::wstring toLower(const std::wstring& text);
std::string narrow(const std::wstring& ascii);

} // namespace hl
