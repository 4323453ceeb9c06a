#include "WidgetTestSupport.h"

#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/PopupDlg.h"
#include "framework/GdiObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class PopupDlgTest : public ::testing::Test {
protected:
    void SetUp() override { m_wnd = WidgetTest::MakeBareOverlay(); }
    CLayeredFrame* Frame() { return m_wnd->GetFrame(); }
    // A popup of 600 x 400 shown in the frame with `anchor`.
    std::shared_ptr<CPopupDlg> Show(const std::wstring& title, bool close, int anchor)
    {
        std::shared_ptr<CPopupDlg> popup(new CPopupDlg(nullptr));
        popup->SetTitle(title, false);
        popup->GetCloseButton()->m_visible = close ? 1 : 0;
        const int id = Frame()->AddPopup(popup, 600, 400);
        EXPECT_TRUE(Frame()->ShowPopup(id, anchor, false, true));
        Redraw();
        return popup;
    }
    // Draws the window and copies its back buffer once: the checks read hundreds of pixels, and reading
    // each from the bitmap would copy the whole buffer every time.
    void Redraw()
    {
        m_wnd->Redraw();
        m_drawn = std::make_unique<WidgetTest::BackBufferSnapshot>(*m_wnd);
    }
    uint32_t Pixel(int x, int y) { return m_drawn ? m_drawn->At(x, y) : 0xDEADBEEF; }
    static int Red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }

    std::unique_ptr<CInteractWnd> m_wnd;
    std::unique_ptr<WidgetTest::BackBufferSnapshot> m_drawn;
};

TEST_F(PopupDlgTest, HeaderCloseButtonAndArrowShapeTheBody)
{
    auto arrow = InteractSkinImages::GetInstance()->Get(43);
    auto close = InteractSkinImages::GetInstance()->Get(0);
    ASSERT_TRUE(arrow && close && InteractSkinImages::GetInstance()->Get(42));
    const int arrowW = static_cast<int>(arrow->GetWidth());
    const int closeH = static_cast<int>(close->GetHeight());
    const int header = closeH + 28;
    struct Case {
        const wchar_t* title;
        bool close;
        int anchor;
        int bodyTop; // from the popup's top
        int allowance;
    };
    const Case cases[] = {
        {L"", true, -1, 11 + 14 + closeH + 14, 0}, // no header: the close button's row
        {L"", false, -1, 11 + 14, 0}, // nothing but the gap
        {L"答案统计", true, -1, 11 + 14 + header, 0},
        {L"答案统计", true, 500, 11 + 14 + header, arrowW - 11}, // the arrow strip narrows frame and body
    };
    for (const Case& c : cases) {
        auto popup = Show(c.title, c.close, c.anchor);
        const RECT body = popup->BodyRect();
        EXPECT_EQ(popup->m_x + 25, body.left) << c.anchor;
        EXPECT_EQ(popup->m_y + c.bodyTop, body.top) << c.close;
        EXPECT_EQ(popup->m_x + popup->m_w - 25 - c.allowance, body.right) << c.anchor;
        EXPECT_EQ(popup->m_y + popup->m_h - 25, body.bottom);
        if (c.close) {
            CImgButton* button = popup->GetCloseButton();
            EXPECT_EQ(popup->m_x + popup->m_w - 25 - c.allowance - button->m_w, button->m_x);
            EXPECT_EQ(popup->m_y + 25, button->m_y);
        }
        // The header's gradient runs from white to 0xF0; without a header the body colour is there.
        const int innerLeft = popup->m_x + 11;
        const int innerTop = popup->m_y + 11;
        const uint32_t top = Pixel(innerLeft + 2, innerTop);
        const uint32_t lastHeaderRow = Pixel(innerLeft + 2, innerTop + header - 1);
        EXPECT_EQ(0xFEu, top >> 24);
        if (*c.title) {
            EXPECT_GT(Red(top), 0xFC);
            EXPECT_LT(Red(lastHeaderRow), 0xF4);
        } else {
            EXPECT_EQ(Red(top), Red(lastHeaderRow));
        }
        Frame()->HidePopup(popup->m_id);
        CLayeredWidget::RemoveChild(Frame(), popup.get());
    }
}

// What a GDI+ fill of the body's colour leaves over each of `below`.
std::vector<uint32_t> BodyFilledOver(const std::vector<uint32_t>& below)
{
    const int count = static_cast<int>(below.size());
    const BITMAPINFO info = Win32xx::TopDownBitmapInfo32(count, 1);
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = ::SelectObject(dc, bitmap);
    std::copy(below.begin(), below.end(), static_cast<uint32_t*>(bits));
    {
        Gdiplus::Graphics graphics(dc);
        Gdiplus::SolidBrush body{Gdiplus::Color(CPopupDlg::kBodyColour)};
        graphics.FillRectangle(&body, Gdiplus::Rect(0, 0, count, 1));
    }
    ::GdiFlush();
    std::vector<uint32_t> filled(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + count);
    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return filled;
}

// The body is nearly always drawn over nothing, and then filled without GDI+: it must look as GDI+'s
// fill does, over nothing and over a widget below it alike, whole and in a repaint of part of it.
TEST_F(PopupDlgTest, TheBodyLooksAsAGdiplusFillOverNothingAndOverWhatLiesBelow)
{
    const uint32_t widgetColour = 0xFF3366CC;
    const std::vector<uint32_t> expected = BodyFilledOver({0, widgetColour});
    for (int widget = 0; widget < 2; ++widget) {
        std::vector<std::string> log;
        auto* below = new WidgetTest::RecordingWidget(Frame(), "below", &log);
        below->m_fill = widget ? widgetColour : 0;
        std::shared_ptr<CPopupDlg> popup(new CPopupDlg(nullptr));
        const int id = Frame()->AddPopup(popup, 600, 400);
        // Well above the middle: a fill taken upside down lands elsewhere.
        Frame()->PlaceChild(popup.get(), RECT{100, 60, 700, 460});
        const RECT body = popup->BodyRect();
        below->SetRect(body.left + 100, body.top + 100, 50, 50);
        ASSERT_TRUE(Frame()->ShowPopup(id, -1, false, true));
        const struct {
            const char* what;
            std::function<void()> draw;
        } drawings[] = {
            {"drawn whole", [&] { m_wnd->Redraw(); }},
            {"a part repainted",
             [&] {
                 popup->InvalidateArea(RECT{body.left + 90, body.top + 90, body.left + 130, body.top + 130});
             }},
        };
        for (const auto& d : drawings) {
            d.draw();
            const WidgetTest::BackBufferSnapshot drawn(*m_wnd);
            EXPECT_EQ(expected[0], drawn.At(body.left + 95, body.top + 95)) << d.what << ", widget " << widget;
            EXPECT_EQ(expected[0], drawn.At(body.right - 2, body.bottom - 2)) << d.what << ", widget " << widget;
            EXPECT_EQ(expected[widget], drawn.At(body.left + 120, body.top + 120)) << d.what << ", widget " << widget;
        }
        Frame()->HidePopup(id);
        CLayeredWidget::RemoveChild(Frame(), popup.get());
        CLayeredWidget::RemoveChild(Frame(), below);
    }
}

TEST_F(PopupDlgTest, TheArrowStopsElevenPixelsAboveTheBottomAndTheTitleStaysInItsPlace)
{
    auto arrowImage = InteractSkinImages::GetInstance()->Get(43);
    ASSERT_TRUE(arrowImage);
    const int arrowW = static_cast<int>(arrowImage->GetWidth());
    const int arrowH = static_cast<int>(arrowImage->GetHeight());
    // The lowest opaque row of the picture right of the frame's edge, and a column in it.
    int lowRow = -1, lowColumn = -1;
    for (int y = arrowH - 1; y >= 0 && lowRow < 0; --y) {
        for (int x = 12; x < arrowW; ++x) {
            Gdiplus::Color colour;
            arrowImage->GetPixel(x, y, &colour);
            if (colour.GetA() == 0xFF) {
                lowRow = y;
                lowColumn = x;
                break;
            }
        }
    }
    ASSERT_GE(lowRow, 0);

    auto popup = Show(std::wstring(200, L'长'), true, -1);
    const int bottom = popup->m_y + popup->m_h;
    popup->SetAnchor(bottom); // the popup moves down by half the arrow, the arrow stays inside
    EXPECT_EQ(bottom + arrowH / 2, popup->m_y + popup->m_h);
    Redraw();
    const int arrowTop = popup->m_y + popup->m_h - 11 - arrowH;
    const int x = popup->m_x + popup->m_w - arrowW + 1 + lowColumn;
    EXPECT_EQ(0xFFu, Pixel(x, arrowTop + lowRow) >> 24);
    EXPECT_EQ(0u, Pixel(x, popup->m_y + popup->m_h - 11 + (arrowH - 1 - lowRow)) >> 24);

    bool pinned = true;
    EXPECT_EQ(L"[" + std::wstring(200, L'长') + L"]", popup->GetTitle(&pinned));
    EXPECT_FALSE(pinned);
    // A title wider than the header is cut where the close button's gap begins, and nothing is drawn after.
    const RECT title = popup->TitleRect(popup->GetTitle());
    CImgButton* close = popup->GetCloseButton();
    EXPECT_EQ(popup->m_x + 11, title.left);
    EXPECT_EQ(close->m_x - 14, title.right);
    EXPECT_EQ(popup->m_y + 18, title.top);
    for (int row = title.top; row < title.bottom; ++row) {
        const int band = Red(Pixel(close->m_x - 1, row));
        for (int column = title.right; column < close->m_x; ++column)
            ASSERT_EQ(band, Red(Pixel(column, row))) << column << "," << row;
    }
    bool ink = false;
    for (int column = title.right - 40; column < title.right && !ink; ++column) {
        for (int row = title.top; row < title.bottom; ++row)
            ink = ink || Red(Pixel(column, row)) < 0xC0;
    }
    EXPECT_TRUE(ink); // the ellipsis at the end
    const RECT shortTitle = popup->TitleRect(L"[短]");
    EXPECT_LT(shortTitle.right - shortTitle.left, title.right - title.left);
    EXPECT_NEAR((title.left + title.right) / 2, (shortTitle.left + shortTitle.right) / 2, 1); // both centred

    // Without its frame picture the popup draws nothing of its own; its close button still draws.
    popup->m_frameImage.reset();
    Redraw();
    const RECT body = popup->BodyRect();
    EXPECT_EQ(0u, Pixel(body.left + 5, body.top + 5) >> 24);
    EXPECT_EQ(0u, Pixel(popup->m_x + popup->m_w - 2, arrowTop + lowRow) >> 24);
    EXPECT_NE(0u, Pixel(close->m_x + close->m_w / 2, close->m_y + close->m_h / 2) >> 24);
}

TEST_F(PopupDlgTest, ShowingLoadsTheContentUntilItIsMarkedLoaded)
{
    struct Counting : CPopupDlg {
        Counting() : CPopupDlg(nullptr) { }
        void LoadContent() override { m_contentLoaded = ++loads >= 2; }
        int loads = 0;
    };
    std::shared_ptr<Counting> popup(new Counting);
    EXPECT_FALSE(popup->m_visible);
    EXPECT_EQ(-1, popup->m_anchor);
    const int id = Frame()->AddPopup(popup, 300, 200);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Frame()->ShowPopup(id, -1, false, true));
        ASSERT_TRUE(Frame()->HidePopup(id));
    }
    EXPECT_EQ(2, popup->loads);
    popup->SetTitle(L"", true);
    bool pinned = false;
    EXPECT_EQ(L"", popup->GetTitle(&pinned)); // an empty title shows nothing, pinned or not
    EXPECT_TRUE(pinned);
}

} // namespace
