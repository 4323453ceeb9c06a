// Computed style of an element and the cascade that produces it.
#pragma once

#include "platform/htmlengine/include/htmlayout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hl {

struct Node;
struct StyleSheet;

typedef uint32_t Argb; // straight (not premultiplied) alpha

struct RectF {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct Length {
    enum Unit : uint8_t { Auto, Px, Percent };
    float value = 0;
    Unit unit = Auto;

    static Length px(float pixels) { return {pixels, Px}; }
    bool isAuto() const { return unit == Auto; }
    // Percentages of base; auto gives autoValue.
    float resolve(float base, float autoValue = 0) const
    {
        return unit == Px ? value : unit == Percent ? value * base / 100.0f : autoValue;
    }
};

enum class Display : uint8_t { None, Inline, Block, InlineBlock, ListItem, Table, TableRowGroup, TableRow, TableCell };
enum class BorderStyle : uint8_t { None, Solid, Dashed, Dotted, Double };
enum class TextAlign : uint8_t { Left, Center, Right };
enum class VerticalAlign : uint8_t { Baseline, Sub, Super, Top, Middle, Bottom };
enum class ListStyle : uint8_t { None, Disc, Circle, Square, Decimal };
enum class WhiteSpace : uint8_t { Normal, NoWrap, Pre };

enum Edge { Top = 0, Right = 1, Bottom = 2, Left = 3 };

struct ComputedStyle {
    Display display = Display::Inline;
    std::wstring fontFamily; // the first family of the list that exists, resolved by the fonts
    std::wstring fontFamilyList; // as declared
    float fontSize = 16;
    int fontWeight = 400;
    bool italic = false;
    bool underline = false;
    bool lineThrough = false;
    Argb color = 0xFF000000;
    Argb background = 0;
    Length margin[4] = {Length::px(0), Length::px(0), Length::px(0), Length::px(0)};
    Length padding[4] = {Length::px(0), Length::px(0), Length::px(0), Length::px(0)};
    float borderWidth[4] = {0, 0, 0, 0};
    BorderStyle borderStyle[4] = {BorderStyle::None, BorderStyle::None, BorderStyle::None, BorderStyle::None};
    Argb borderColor[4] = {0, 0, 0, 0}; // 0 alpha with colour bits 0: use the text colour
    bool borderColorSet[4] = {false, false, false, false};
    float outlineWidth = 0;
    BorderStyle outlineStyle = BorderStyle::None;
    Argb outlineColor = 0;
    Length width, height, maxWidth, minHeight = Length::px(0);
    TextAlign textAlign = TextAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Baseline;
    float lineHeight = 0; // 0: normal; > 0 pixels; < 0 minus a factor of the font size
    ListStyle listStyle = ListStyle::Disc;
    WhiteSpace whiteSpace = WhiteSpace::Normal;
    int cursor = -1; // HL_CURSOR_TYPE, -1 auto
    bool hidden = false; // visibility: hidden
    bool borderCollapse = false;
    float borderSpacing = 2;
    float textIndent = 0;
    std::string behavior;
};

struct Declaration {
    std::string property; // lower-case
    std::wstring value; // trimmed, without !important
    bool important = false;
};

// The built-in style sheet that gives elements their HTML look.
const StyleSheet& userAgentSheet();

// Computes node->style for every element of the tree (parents before children).
void cascade(Node* root, const std::vector<const StyleSheet*>& sheets, const std::string& media);

// The value declared for one property of one element, as written, or false when none is.
bool declaredValue(const Node* node, const std::vector<const StyleSheet*>& sheets, const std::string& media,
                   const std::string& property, std::wstring& value);

// Applies one declaration to a style; parent gives inherit and em values.
void applyDeclaration(ComputedStyle& style, const ComputedStyle& parent, const Declaration& decl);

} // namespace hl
