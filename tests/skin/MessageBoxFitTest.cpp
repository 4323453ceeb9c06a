#include "CtrlTestSupport.h"
#include "SkinTestSupport.h"

#include "skin/MessageBoxFit.h"
#include "skin/SkinStatic.h"
#include "skin/SkinStyles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const wchar_t kCaption[] = L"Olvix提示！";
const UINT_PTR kLookTimer = 61;
const UINT kLookMs = 100;
// A box not up and painted by then fails the case.
const int kMostLooks = 100;

// What the look at a shown box found.
struct Look {
    bool found = false;
    int lines = 0; // the text's lines wrapped at its static's width, in the font it is painted in
    int inkBands = 0; // runs of rows with dark pixels: one per painted line
    int inkRight = -1; // the right-most and bottom-most dark pixel, in the static
    int inkBottom = -1;
    int width = 0;
    int height = 0;
    bool textInsideBox = false;
    bool buttonInsideBox = false;
};

Look g_look;
int g_looks = 0;

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
        inner.bottom <= outer.bottom;
}

int WrappedLines(HWND text, int width)
{
    std::wstring content(static_cast<size_t>(::GetWindowTextLengthW(text)) + 1, L'\0');
    content.resize(static_cast<size_t>(::GetWindowTextW(text, &content[0], static_cast<int>(content.size()))));
    const std::shared_ptr<SkinLib::TextFrameStyle> style =
        SkinLib::CThemeManager::GetInstance()->GetDefaultTextFrameStyle();
    const LOGFONTW logFont = SkinLib::CSkinStatic::PaintFont(style ? *style : SkinLib::TextFrameStyle());
    HDC screen = ::GetDC(nullptr);
    int lines = 0;
    {
        Gdiplus::Graphics graphics(screen);
        Gdiplus::Font font(screen, &logFont);
        Gdiplus::RectF box;
        INT fitted = 0;
        graphics.MeasureString(content.c_str(), -1, &font, Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(width), 0),
                               nullptr, &box, &fitted, &lines);
    }
    ::ReleaseDC(nullptr, screen);
    return lines;
}

void LookAt(HWND box)
{
    const HWND text = ::GetDlgItem(box, SkinLib::kMessageBoxTextId);
    const HWND button = ::GetDlgItem(box, IDOK);
    if (text == nullptr || button == nullptr)
        return;
    ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Look look;
    look.found = true;
    auto surface = CtrlTest::CaptureWindow(text, look.width, look.height);
    look.lines = WrappedLines(text, look.width);
    bool inBand = false;
    for (int y = 0; y < look.height; ++y) {
        bool ink = false;
        for (int x = 0; x < look.width; ++x) {
            if ((surface->At(x, y) & 0xFF) < 0x80) {
                ink = true;
                look.inkRight = std::max(look.inkRight, x);
                look.inkBottom = y;
            }
        }
        look.inkBands += ink && !inBand ? 1 : 0;
        inBand = ink;
    }
    RECT client = {};
    ::GetClientRect(box, &client);
    RECT textRect = {};
    ::GetWindowRect(text, &textRect);
    ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&textRect), 2);
    RECT buttonRect = {};
    ::GetWindowRect(button, &buttonRect);
    ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&buttonRect), 2);
    look.textInsideBox = Inside(textRect, client);
    look.buttonInsideBox = Inside(buttonRect, client) && buttonRect.top >= textRect.bottom;
    g_look = look;
}

// tools/screens/take_popup_screenshots.sh asks for a box by its scene name ("msgbox-<index>"): its
// rectangle goes into the file the script waits for, and the box stays up until the script removed it.
void HoldForScreenshot(HWND box, int index)
{
    const char* wanted = std::getenv("OLVIX_SCREENSHOT_SCENE");
    const char* ready = std::getenv("OLVIX_SCREENSHOT_READY");
    if (!wanted || !ready || std::string(wanted) != "msgbox-" + std::to_string(index))
        return;
    RECT rect = {};
    ::GetWindowRect(box, &rect);
    std::ofstream(ready) << rect.right - rect.left << "x" << rect.bottom - rect.top << "+" << rect.left << "+"
                         << rect.top << "\n";
    for (int i = 0; i < 600 && std::ifstream(ready).good(); ++i) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
        ::Sleep(100);
    }
}

int g_index = 0;

void CALLBACK OnLook(HWND, UINT, UINT_PTR timer, DWORD)
{
    const HWND box = ::FindWindowW(L"#32770", kCaption);
    if ((box == nullptr || !::IsWindowVisible(box)) && ++g_looks < kMostLooks)
        return;
    ::KillTimer(nullptr, timer);
    if (box != nullptr) {
        LookAt(box);
        HoldForScreenshot(box, g_index);
    }
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Shows the box as the program does and looks at it once it is up.
Look ShowAndLook(const std::wstring& text)
{
    g_look = Look();
    g_looks = 0;
    const UINT_PTR timer = ::SetTimer(nullptr, kLookTimer, kLookMs, OnLook);
    ::MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONWARNING);
    ::KillTimer(nullptr, timer);
    return g_look;
}

} // namespace

// The program's longest advice, in the skinned box: the skin's font is larger than the one the system
// sized the box for, and lines that ran past its edge hid what to do. Each line the text wraps into is
// painted, whole and inside the box.
TEST(MessageBoxFitTest, EveryLineOfTheProgramsLongestMessagesIsPaintedInsideItsBox)
{
    SkinTest::EnabledManager();
    const wchar_t* const texts[] = {
        L"资源：第一课 牛顿第一定律.docx 无法显示！\n本机没有能打开 Office 文档的程序：请安装 Microsoft Office 或 "
        L"WPS Office 后再打开。",
        L"资源：微课视频.mp4 无法打开！\n视频、文本和网页资源由程序自带的浏览器打开，但程序文件夹中没有找到它（Google "
        L"Chrome\\chrome.exe）：请重新安装本程序。",
        L"课堂互动服务无法使用端口 8888：它已被本机的其他程序占用，学生的手机和遥控暂时连不上本机。\n请关闭占用该端口"
        L"的程序；端口空出后课堂互动服务会自动启动。",
        L"开课失败，请检查网络连接并稍候再试!",
    };
    for (const wchar_t* text : texts) {
        const Look look = ShowAndLook(text);
        ++g_index;
        SCOPED_TRACE(testing::Message() << std::wstring(text).substr(0, 12).c_str() << ": text " << look.width << " x "
                                        << look.height << ", " << look.lines << " lines");
        ASSERT_TRUE(look.found);
        EXPECT_GE(look.lines, 1);
        EXPECT_EQ(look.lines, look.inkBands) << "lines painted";
        EXPECT_LT(look.inkRight, look.width - 1) << "the last glyph of the widest line is inside";
        EXPECT_LT(look.inkBottom, look.height - 1) << "the last line is inside";
        EXPECT_TRUE(look.textInsideBox);
        EXPECT_TRUE(look.buttonInsideBox);
        // Within the screen.
        EXPECT_LE(look.width, ::GetSystemMetrics(SM_CXSCREEN));
    }
}
