/*
 * Checks skinned buttons by what they paint and what they report. Most tests build a dialog with
 * CreateCtrlDialog, bring the button into a state by sending it window messages, print its client
 * area into a surface and compare single pixels with expected colours. Near allows for small
 * colour differences. Each case gets a dialog of its own, so no state carries over from the one
 * before. Other tests look at the factory that picks the skin class, at click notifications and at
 * the image settings of a style.
 */
#include "CtrlTestSupport.h"
#include "SkinTestSupport.h"

#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "skin/SkinConfig.h"
#include "skin/ThemeManager.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

using CtrlTest::Control;
using CtrlTest::Hex;
using CtrlTest::Near;
using SkinLib::CSkinButton;

namespace {

const WORD kButtonId = 100;
const uint32_t kWhite = 0xFFFFFF;
// The colour of the tick. Colours here are written 0xRRGGBB, so this is red 08, green AD, blue DA.
const uint32_t kMark = 0x08ADDA;

CSkinButton* ButtonObject(HWND dialog, WORD id = kButtonId)
{
    // The cast gives null when the control's skin object is of another class. The callers use the
    // result unchecked, so they must pass a dialog whose button has this type.
    return dynamic_cast<CSkinButton*>(SkinLib::SubClassMap::Find(::GetDlgItem(dialog, id)));
}

// The states a test puts a button in before it is printed.
struct State {
    bool checked;
    bool hover;
    bool pressed;
    bool disabled;
};

// The messages are sent, not posted, so the button has handled them when this returns. Disabling
// comes last: a case with hover and disabled set gets its hover while still enabled, and shows
// which of the two wins when painting.
void Apply(HWND button, const State& state)
{
    if (state.checked)
        ::SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
    if (state.hover)
        ::SendMessageW(button, WM_MOUSEHOVER, 0, MAKELPARAM(2, 2));
    if (state.pressed)
        ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    if (state.disabled)
        ::EnableWindow(button, FALSE);
}

// Given to CreateCtrlDialog as its setup callback, because the flag lives in the skin object and
// cannot be set through a window style.
void SetPushLike(HWND dialog, void*)
{
    ButtonObject(dialog)->m_pushLike = 1;
}

} // namespace

TEST(ButtonTest, ButtonTypesGetTheirSkinObjects)
{
    struct Case {
        const wchar_t* className;
        DWORD style;
        const wchar_t* skinClass; // null: none
        // Checked for button objects alone; -1 marks the group box, which has no style to read a
        // kind from.
        int kind;
    };
    // The lower-case class name shows that the lookup ignores case. Owner-drawn and three-state
    // buttons are expected to get no skin object at all.
    const Case cases[] = {
        {L"Button", BS_PUSHBUTTON, L"CSkinButton", SkinLib::kPushButton},
        {L"Button", BS_DEFPUSHBUTTON, L"CSkinButton", SkinLib::kPushButton},
        {L"Button", BS_CHECKBOX, L"CSkinButton", SkinLib::kCheckBox},
        {L"button", BS_AUTOCHECKBOX, L"CSkinButton", SkinLib::kCheckBox},
        {L"Button", BS_RADIOBUTTON, L"CSkinButton", SkinLib::kRadioButton},
        {L"Button", BS_AUTORADIOBUTTON, L"CSkinButton", SkinLib::kRadioButton},
        {L"Button", BS_GROUPBOX, L"CSkinButton", -1},
        {L"Button", BS_OWNERDRAW, nullptr, 0},
        {L"Button", BS_3STATE, nullptr, 0},
        {L"Button", BS_AUTO3STATE, nullptr, 0},
        {L"Static", SS_LEFT, L"CSkinStatic", 0},
        {L"Edit", 0, L"CSkinEdit", 0},
        {L"ComboBox", CBS_DROPDOWNLIST, L"CSkinCombobox", 0},
        {L"msctls_progress32", 0, L"CSkinCtrl", 0},
        {L"SysTabControl32", 0, L"CSkinTab", 0},
    };
    SkinTest::EnabledManager();
    for (const Case& test : cases) {
        // The factory hands over ownership, so the object is deleted at the end of each round.
        std::unique_ptr<SkinLib::CSubClassWnd> object(
            SkinLib::CThemeManager::CreateSkinObject(test.className, test.style));
        const std::string name = Win32xx::CString(test.className).ToAnsi() + " style " + std::to_string(test.style);
        if (test.skinClass == nullptr) {
            EXPECT_EQ(nullptr, object) << name;
            continue;
        }
        ASSERT_NE(nullptr, object) << name;
        EXPECT_STREQ(test.skinClass, object->GetClassName().c_str()) << name;
        if (auto* button = dynamic_cast<CSkinButton*>(object.get())) {
            // A group box object reports the class name CSkinButton too, so a cast is what tells
            // it apart.
            if (test.kind < 0) {
                EXPECT_NE(nullptr, dynamic_cast<SkinLib::CSkinGpBox*>(button)) << name;
                EXPECT_EQ(nullptr, button->GetStyle()) << "a group box is painted by the system";
            } else {
                ASSERT_NE(nullptr, button->GetStyle()) << name;
                EXPECT_EQ(test.kind, button->GetStyle()->m_kind) << name;
            }
        }
    }
}

TEST(ButtonTest, CheckBoxPaintsTheStripFrameOfItsState)
{
    // The skin's strip: 16-pixel frames normal, hover, pressed, disabled, then the same four checked,
    // with a white, light blue, blue or grey face and a blue (grey when disabled) tick.
    struct Case {
        // The state selects the frame: checked adds 4 to 0 normal, 1 hover, 2 pressed or 3
        // disabled. Checked and disabled is frame 4 + 3 = 7, with a grey face and a grey tick.
        State state;
        uint32_t face;
        uint32_t mark; // the face colour again when unchecked
    };
    // The fourth case is hovered and disabled and expects the disabled grey, so disabled goes
    // before hover. The third is hovered and pressed and expects the pressed blue.
    const Case cases[] = {
        {{false, false, false, false}, kWhite, kWhite},   {{false, true, false, false}, 0xF0FAFE, 0xF0FAFE},
        {{false, true, true, false}, 0xD6F0FA, 0xD6F0FA}, {{false, true, false, true}, 0xF4F4F4, 0xF4F4F4},
        {{true, false, false, false}, kWhite, kMark},     {{true, true, false, false}, 0xF0FAFE, kMark},
        {{true, false, false, true}, 0xF4F4F4, 0xBEBEBE},
    };
    ASSERT_TRUE(SkinLib::CSkinConfig::GetInstance()->GetImage(SkinLib::kImageButtonCheck)) << "skin images missing";
    for (const Case& test : cases) {
        HWND dialog = CtrlTest::CreateCtrlDialog({{L"Button", kButtonId, BS_CHECKBOX, 10, 10, 120, 14, L"选项"}});
        ASSERT_NE(nullptr, dialog);
        HWND button = ::GetDlgItem(dialog, kButtonId);
        Apply(button, test.state);
        int width = 0, height = 0;
        auto surface = CtrlTest::PrintClient(button, width, height);
        // The 16-pixel frame is centred vertically, with an odd remainder rounded up: for a height
        // of 23 this is (23 - 16 + 1) / 2 = 4.
        const int top = (height - 16 + 1) / 2;
        const std::string name = "checked " + std::to_string(test.state.checked) + " hover " +
            std::to_string(test.state.hover) + " pressed " + std::to_string(test.state.pressed) + " disabled " +
            std::to_string(test.state.disabled);
        // Two points within the frame: the first lies on the face beside the tick, the second on
        // the tick itself. Unchecked, both show the face colour.
        EXPECT_TRUE(Near(surface->At(5, top + 5), test.face)) << name << ": " << Hex(surface->At(5, top + 5));
        EXPECT_TRUE(Near(surface->At(7, top + 10), test.mark)) << name << ": " << Hex(surface->At(7, top + 10));
        // The text follows the image (dark, or grey when disabled) over the dialog's background.
        int dark = 0;
        // Counting starts at x = 18, clear of the 16-pixel image. A pixel is dark when its lowest
        // byte, blue, is below 0xB0; the background's 0xED is not, so any hit comes from text.
        for (int y = 0; y < height; ++y)
            for (int x = 18; x < width; ++x)
                dark += (surface->At(x, y) & 0xFF) < 0xB0 ? 1 : 0;
        EXPECT_GT(dark, 0) << name;
        // The top right corner lies away from image and text, so it must show the plain dialog
        // background.
        EXPECT_TRUE(Near(surface->At(width - 2, 1), 0xEDEDED)) << name << ": " << Hex(surface->At(width - 2, 1));
        ::DestroyWindow(dialog);
    }
}

TEST(ButtonTest, PushButtonFaceFollowsItsState)
{
    struct Case {
        DWORD style;
        State state;
        bool pushLike;
        uint32_t face;
    };
    // Hover together with pressed expects the pressed colour, so pressed goes before hover.
    const Case cases[] = {
        {BS_PUSHBUTTON, {false, false, false, false}, false, 0xDDDDDD},
        {BS_PUSHBUTTON, {false, true, false, false}, false, 0xBEE6FD},
        {BS_PUSHBUTTON, {false, true, true, false}, false, 0xC4E5F6},
        {BS_PUSHBUTTON, {false, false, false, true}, false, 0x969696},
        // A push-like check box that is checked takes the pressed colours.
        {BS_AUTOCHECKBOX, {true, false, false, false}, true, 0xC4E5F6},
        {BS_AUTOCHECKBOX, {false, false, false, false}, true, 0xDDDDDD},
    };
    for (const Case& test : cases) {
        // The text is empty so that the pixel in the middle, read below, belongs to the face and
        // not to a letter.
        HWND dialog = CtrlTest::CreateCtrlDialog({{L"Button", kButtonId, test.style, 10, 10, 80, 20, L""}}, nullptr,
                                                 test.pushLike ? SetPushLike : nullptr);
        ASSERT_NE(nullptr, dialog);
        HWND button = ::GetDlgItem(dialog, kButtonId);
        Apply(button, test.state);
        int width = 0, height = 0;
        auto surface = CtrlTest::PrintClient(button, width, height);
        EXPECT_TRUE(Near(surface->At(width / 2, height / 2), test.face))
            << "style " << test.style << " case face " << Hex(test.face) << ": "
            << Hex(surface->At(width / 2, height / 2));
        ::DestroyWindow(dialog);
    }
}

TEST(ButtonTest, ClickTogglesCheckBoxAndNotifiesTheParent)
{
    CtrlTest::Notifications notifications;
    // WS_GROUP on the first radio button starts a new group, which the second one joins. Without
    // it the check box would belong to the same group.
    HWND dialog =
        CtrlTest::CreateCtrlDialog({{L"Button", kButtonId, BS_AUTOCHECKBOX, 10, 10, 120, 14, L"记住密码"},
                                    {L"Button", kButtonId + 1, BS_AUTORADIOBUTTON | WS_GROUP, 10, 30, 120, 14, L"一"},
                                    {L"Button", kButtonId + 2, BS_AUTORADIOBUTTON, 10, 50, 120, 14, L"二"}},
                                   &notifications);
    ASSERT_NE(nullptr, dialog);
    // Press and release at the same point inside the button make one click. Pumping afterwards
    // lets anything the click has posted arrive before the results are checked.
    auto click = [](HWND button) {
        ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
        ::SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(8, 8));
        FrameworkTest::PumpMessages();
    };
    HWND check = ::GetDlgItem(dialog, kButtonId);
    click(check);
    EXPECT_EQ(BST_CHECKED, ::SendMessageW(check, BM_GETCHECK, 0, 0));
    EXPECT_EQ(1, notifications.Count(WM_COMMAND, kButtonId, BN_CLICKED));
    // A button that stayed pressed would go on painting its pressed face after the click.
    EXPECT_EQ(0, ButtonObject(dialog)->m_pressed) << "released";
    int width = 0, height = 0;
    auto surface = CtrlTest::PrintClient(check, width, height);
    // The same point on the tick as in the strip test, since (height - 15) / 2 equals (height - 16
    // + 1) / 2.
    EXPECT_TRUE(Near(surface->At(7, (height - 15) / 2 + 10), kMark)) << "painted checked";
    click(check);
    EXPECT_EQ(BST_UNCHECKED, ::SendMessageW(check, BM_GETCHECK, 0, 0));
    EXPECT_EQ(2, notifications.Count(WM_COMMAND, kButtonId, BN_CLICKED));

    // Radio buttons of one group.
    click(::GetDlgItem(dialog, kButtonId + 1));
    // Selecting the second button must clear the first, which happens within one group only.
    click(::GetDlgItem(dialog, kButtonId + 2));
    EXPECT_EQ(BST_UNCHECKED, ::SendMessageW(::GetDlgItem(dialog, kButtonId + 1), BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_CHECKED, ::SendMessageW(::GetDlgItem(dialog, kButtonId + 2), BM_GETCHECK, 0, 0));
    EXPECT_EQ(1, notifications.Count(WM_COMMAND, kButtonId + 2, BN_CLICKED));
    ::DestroyWindow(dialog);
}

namespace {

// Four 20 x 10 frames: red, green, blue, yellow.
std::shared_ptr<Gdiplus::Bitmap> FourFrameStrip()
{
    auto strip = std::make_shared<Gdiplus::Bitmap>(80, 10, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(strip.get());
    const Gdiplus::Color colors[] = {Gdiplus::Color(255, 255, 0, 0), Gdiplus::Color(255, 0, 255, 0),
                                     Gdiplus::Color(255, 0, 0, 255), Gdiplus::Color(255, 255, 255, 0)};
    // Frame i covers the x range from i * 20 to i * 20 + 19, so the blue one, i = 2, lies at 40 to
    // 59.
    for (int i = 0; i < 4; ++i) {
        Gdiplus::SolidBrush brush(colors[i]);
        graphics.FillRectangle(&brush, i * 20, 0, 20, 10);
    }
    return strip;
}

} // namespace

TEST(ButtonTest, ImageStripButtonTakesOneFrameAndShowsItsState)
{
    struct Case {
        State state;
        uint32_t color;
    };
    // The frames are taken in the order normal, hover, pressed, disabled. The last case is hovered
    // as well, yet expects the fourth frame, yellow.
    const Case cases[] = {
        {{false, false, false, false}, 0xFF0000},
        {{false, true, false, false}, 0x00FF00},
        {{false, true, true, false}, 0x0000FF},
        {{false, true, false, true}, 0xFFFF00},
    };
    for (const Case& test : cases) {
        HWND dialog = CtrlTest::CreateCtrlDialog({{L"Button", kButtonId, BS_PUSHBUTTON, 10, 10, 80, 30, L"开始"}});
        ASSERT_NE(nullptr, dialog);
        HWND button = ::GetDlgItem(dialog, kButtonId);
        // Kept to show that SetImage resizes the button but does not move it.
        RECT before = {};
        ::GetWindowRect(button, &before);
        SkinLib::CButtonStyleSetting setting(button);
        ASSERT_NE(nullptr, setting.GetButtonStyle());
        // Mode 6 is taken modulo 4: an image strip.
        ASSERT_TRUE(setting.SetImage(4, 6, FourFrameStrip()));
        EXPECT_EQ(SkinLib::kDrawImageStrip, setting.GetButtonStyle()->m_drawMode);
        // With this at 0 the button's text stays off the image, so the middle of the frame can be
        // read as a pure colour.
        EXPECT_EQ(0, ButtonObject(dialog)->m_textOverImage);
        RECT after = {};
        ::GetWindowRect(button, &after);
        EXPECT_EQ(before.left, after.left);
        EXPECT_EQ(before.top, after.top);
        // The button takes the size of one frame, 20 x 10, and not that of the strip or of the
        // dialog template.
        EXPECT_EQ(20, after.right - after.left);
        EXPECT_EQ(10, after.bottom - after.top);
        Apply(button, test.state);
        int width = 0, height = 0;
        auto surface = CtrlTest::PrintClient(button, width, height);
        // (10, 5) is the middle of the 20 x 10 button.
        EXPECT_TRUE(Near(surface->At(10, 5), test.color)) << Hex(test.color) << ": " << Hex(surface->At(10, 5));
        ::DestroyWindow(dialog);
    }
}

TEST(ButtonTest, SetImageNeedsASkinnedButton)
{
    HWND dialog = CtrlTest::CreateCtrlDialog({{L"Button", kButtonId, BS_GROUPBOX, 10, 10, 120, 60, L"分组"},
                                              {L"Static", kButtonId + 1, SS_LEFT, 20, 30, 60, 10, L"文字"}});
    ASSERT_NE(nullptr, dialog);
    SkinLib::CButtonStyleSetting groupSetting(::GetDlgItem(dialog, kButtonId));
    // The group box does have a skin object. It is the missing button style that makes SetImage
    // fail, and the call must return false instead of using a null style.
    EXPECT_NE(nullptr, groupSetting.GetSkinObject());
    EXPECT_EQ(nullptr, groupSetting.GetButtonStyle());
    EXPECT_FALSE(groupSetting.SetImage(4, 2, FourFrameStrip()));
    SkinLib::CButtonStyleSetting staticSetting(::GetDlgItem(dialog, kButtonId + 1));
    // A static control has a skin object of another class, so it is refused as well.
    EXPECT_FALSE(staticSetting.SetImage(4, 2, FourFrameStrip()));

    // The group box's text is drawn transparently over the skin's client brush.
    HDC dc = ::GetDC(dialog);
    // Sends the dialog the message a control sends before it paints, with a real device context,
    // so that both answers can be read: the returned brush and the background mode set on the
    // context.
    const LRESULT brush = ::SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                         reinterpret_cast<LPARAM>(::GetDlgItem(dialog, kButtonId)));
    // Read before the context is released, because its settings need not survive that.
    EXPECT_EQ(TRANSPARENT, ::GetBkMode(dc));
    ::ReleaseDC(dialog, dc);
    // The brush must be the configuration's own handle. It is shared, so whoever receives it must
    // not delete it.
    EXPECT_EQ(reinterpret_cast<LRESULT>(SkinLib::CSkinConfig::GetInstance()->m_clientBrush), brush);
    ::DestroyWindow(dialog);
}

TEST(ButtonTest, ImageFileMakesAFourStateStrip)
{
    TestSupport::TempFolder folder;
    ASSERT_TRUE(folder.Write(L"start.bmp", CtrlTest::BitmapFile(80, 24, [](int, int) { return 0xFF202020u; })));
    SkinLib::ButtonStyle style(SkinLib::kPushButton);
    // Set to a wrong count on purpose, so that the 4 checked below can only come from
    // SetImageFile.
    style.m_stateCount = 8;
    // Returns the size of the whole strip and not of one frame, with the width in the low word and
    // the height in the high word: 24 * 65536 + 80 = 1572944.
    EXPECT_EQ(static_cast<DWORD>(MAKELONG(80, 24)), style.SetImageFile(folder.File(L"start.bmp").c_str()));
    EXPECT_EQ(4, style.m_stateCount);
    EXPECT_EQ(SkinLib::kDrawImageStrip, style.m_drawMode);
    // A second reference to the same bitmap, so that the comparison after the failed load checks
    // for the same object and not just for some image.
    std::shared_ptr<Gdiplus::Bitmap> loaded = style.m_image;
    ASSERT_TRUE(loaded);
    // An unreadable file keeps the image but has switched the style already.
    style.m_drawMode = SkinLib::kDrawShape;
    // 0 is the failure result. It cannot be mistaken for the packed size of a loaded image, which
    // has a width and a height above 0.
    EXPECT_EQ(0u, style.SetImageFile(folder.File(L"missing.png").c_str()));
    EXPECT_EQ(loaded, style.m_image);
    EXPECT_EQ(SkinLib::kDrawImageStrip, style.m_drawMode);
}

namespace {

// Setup callback that turns the button into a link with black text in every state, so any other
// text colour in the picture must come from the link's own rule.
void MakeLink(HWND dialog, void*)
{
    CSkinButton* button = ButtonObject(dialog);
    button->m_link = 1;
    SkinLib::ButtonStyle* style = button->GetStyle();
    // A negative height gives the character height, here 28 pixels. Large bold letters have wide
    // solid strokes, which the pixel counts below depend on.
    style->m_font.lfHeight = -28;
    style->m_font.lfWeight = FW_BOLD;
    style->m_textColor = style->m_hoverTextColor = style->m_pressedTextColor = RGB(0, 0, 0);
}

} // namespace

TEST(ButtonTest, LinkHasNoFrameAndTakesTheHotColourOnHoverAndOnceVisited)
{
    const COLORREF hot = ::GetSysColor(COLOR_HOTLIGHT);
    // A COLORREF holds red in its lowest byte, while the surface's pixels are 0xRRGGBB, so the
    // channels are swapped: RGB(0, 102, 204) is 0xCC6600 as a COLORREF and becomes 0x0066CC.
    const uint32_t hotRgb = (GetRValue(hot) << 16) | (GetGValue(hot) << 8) | GetBValue(hot);
    struct Case {
        const char* name;
        bool hover;
        bool visit;
        bool hotText;
    };
    // The hot colour is expected for a hovered link and equally for a visited one that is not
    // hovered.
    const Case cases[] = {
        {"normal", false, false, false},
        {"hover", true, false, true},
        {"visited", false, true, true},
    };
    for (const Case& test : cases) {
        HWND dialog = CtrlTest::CreateCtrlDialog({{L"Button", kButtonId, BS_PUSHBUTTON, 10, 10, 120, 24, L"课程详情"}},
                                                 nullptr, MakeLink);
        ASSERT_NE(nullptr, dialog);
        HWND button = ::GetDlgItem(dialog, kButtonId);
        // The press and release lie at (-5, -5), outside the client area, so the link becomes
        // visited without a pointer position over it. MAKELPARAM keeps each -5 as the word 0xFFFB,
        // which is read back as a signed number.
        if (test.visit) {
            ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, -5));
            ::SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(-5, -5));
            FrameworkTest::PumpMessages();
        }
        if (test.hover)
            ::SendMessageW(button, WM_MOUSEHOVER, 0, MAKELPARAM(2, 2));
        int width = 0, height = 0;
        auto surface = CtrlTest::PrintClient(button, width, height);
        int hotPixels = 0, blackPixels = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The tolerance of 12 takes in the solid parts of the letters and leaves out most
                // of their blended edges.
                hotPixels += Near(surface->At(x, y), hotRgb, 12) ? 1 : 0;
                blackPixels += Near(surface->At(x, y), 0x000000, 12) ? 1 : 0;
            }
        }
        // Edges of black text blend towards the background, so the hot colour is counted in glyph
        // cores only: many of them, and no black at all.
        if (test.hotText) {
            // The two limits belong together: more than 300 hot pixels prove that the text was
            // drawn in that colour, and fewer than 5 black ones that it was not also drawn in the
            // normal colour.
            EXPECT_GT(hotPixels, 300) << test.name << ": " << hotPixels << " of " << Hex(hotRgb);
            EXPECT_LT(blackPixels, 5) << test.name;
        } else {
            // The hot pixels are not limited here, as the normal state is sufficiently shown by
            // the black ones.
            EXPECT_GT(blackPixels, 300) << test.name << ": " << blackPixels;
        }
        // A frame would run along the border and cover (1, 1), so the dialog's background colour
        // there shows that none was drawn.
        EXPECT_TRUE(Near(surface->At(1, 1), 0xEDEDED)) << test.name << ": no frame, " << Hex(surface->At(1, 1));
        ::DestroyWindow(dialog);
    }
}
