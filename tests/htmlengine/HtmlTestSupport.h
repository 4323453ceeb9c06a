#pragma once

// Fixtures of the engine's tests: pictures made on the fly, a laid-out document, a 32-bit DIB
// section whose pixels can be read back, and element lookup.

#include "platform/htmlengine/DisplayList.h"
#include "platform/htmlengine/Dom.h"
#include "platform/htmlengine/Fonts.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace HtmlTest {

// A PNG file's bytes: a picture of one colour.
std::vector<unsigned char> MakePng(int width, int height, uint32_t argb);

// A page parsed, styled and laid out for a width, without any view.
class LaidOut {
public:
    LaidOut(const std::string& html, float width);
    ~LaidOut();
    hl::Node* root = nullptr;
    hl::FontCache fonts;
    hl::DisplayList list;
    // The first element with that id (or, without one, that tag), null when there is none.
    hl::Node* Find(const std::string& idOrTag) const;
    // The text items of the display list, in paint order.
    std::vector<const hl::PaintItem*> Texts() const;

private:
    std::vector<std::unique_ptr<struct hl::StyleSheet>> m_sheets;
};

// A 32-bit DIB section, bottom-up like the popups' bitmaps unless asked otherwise.
class Dib {
public:
    enum class Rows { BottomUp, TopDown };
    Dib(int width, int height, uint32_t fill, Rows rows = Rows::BottomUp);
    ~Dib();
    HBITMAP Handle() const { return m_bitmap; }
    uint32_t Pixel(int x, int y) const;
    // Pixels in the rectangle that differ from the colour.
    int CountNot(int x, int y, int w, int h, uint32_t argb) const;
    int width, height;

private:
    HBITMAP m_bitmap = nullptr;
    uint32_t* m_bits = nullptr;
    Rows m_rows;
};

bool IsDark(uint32_t argb);

} // namespace HtmlTest
