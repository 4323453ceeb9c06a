// The course tab strip's paint cost: a strip of 20 tabs painted in memory 200 times (the strip's own
// background and every tab, each as its WM_PAINT would) against the same 20 titles and periods with plain
// GDI+ in the same places of the same memory bitmap over a prepared picture of the strip, measured in the
// same run taking turns, in two pairs of equal work: cold (every tab resized or moved before each paint,
// so drawn afresh, against the texts drawn afresh) and kept (the tabs' finished looks copied, against the
// texts kept in buffers and copied). Also the strip's own part of the paint alone, and the floor of a tab's
// look: every element a tab draws, drawn afresh with plain GDI+ one call each.
//
// Usage: tabstrip_bench            prints the figures
//        tabstrip_bench show <s>   shows the lesson window at 1280 x 800 with five lessons as cards and
//                                  as course tabs for <s> seconds (at most 60), for a screenshot

#include "tools/bench/BenchPaint.h"
#include "tools/bench/BenchTiming.h"

#include "foundation/MemDC.h"
#include "foundation/SystemFonts.h"
#include "skin/SkinConfig.h"
#include "skin/ThemeManager.h"
#include "workspace/CourseDlg.h"
#include "workspace/OpenCourseTab.h"
#include "workspace/TabPanel.h"

#include <windows.h>

#include <commctrl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRuns = 5;
const int kPaints = 200;
// A kept paint is a few copies, tens of microseconds: one preemption on a shared machine outweighs a run
// of them, so the kept pair takes many short turns and gives the median turn scaled to kPaints.
const int kKeptTurns = 50;
const int kKeptTurnPaints = 20;
// A strip drawn afresh costs a hundred times one copied: fewer paints keep the cold pair's runs short.
const int kColdPaints = 20;
const int kTabs = 20;
const int kStripWidth = 2000;
const DWORD kLongestShowSeconds = 60;

const char* const kTitles[] = {"一元二次方程", "光的折射",   "古诗二首",   "细胞的结构", "英语阅读理解",
                               "化学方程式",   "近代史纲要", "地形与气候", "函数的图像", "电路基础"};
const char* const kPeriods[] = {"第一课时", "第二课时", ""};

std::shared_ptr<CourseInfo> MakeLesson(int i)
{
    auto lesson = std::make_shared<CourseInfo>();
    lesson->id = "k" + std::to_string(i);
    lesson->title = kTitles[i % std::size(kTitles)];
    lesson->ksname = kPeriods[i % std::size(kPeriods)];
    lesson->lx = i % 4 == 3 ? "1" : "0";
    return lesson;
}

// A plain window holding the strip, standing for the lesson window.
class HostWnd : public Win32xx::CWnd {
public:
    void PreCreate(CREATESTRUCT& cs) override
    {
        cs.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
        cs.x = 0;
        cs.y = 0;
        cs.cx = kStripWidth;
        cs.cy = CTabPanel::kTopGap + CTabPanel::kTabHeight;
    }
};

// Places the tabs over the strip, each `narrower` pixels narrower and `shift` pixels to the right of the
// strip's own layout: a tab whose size or place changed is drawn afresh at its next paint.
void PlaceTabs(CTabPanel& strip, int narrower, int shift)
{
    const int height = strip.GetHeight();
    strip.LayoutTabs({shift, 0, shift + kStripWidth - narrower * kTabs, height});
}

int RunFigures()
{
    HostWnd host;
    host.Create(nullptr);
    CTabPanel strip;
    if (host.GetHwnd() == nullptr || strip.Create(host.GetHwnd()) == nullptr) {
        std::printf("tabstrip_bench: the windows could not be made\n");
        return 1;
    }
    const int height = strip.GetHeight();
    strip.MoveWindow(0, 0, kStripWidth, height, TRUE);
    std::vector<COpenCourseTab*> tabs;
    for (int i = 0; i < kTabs; ++i) {
        COpenCourseTab* tab = strip.AddTab();
        tab->SetCourse(MakeLesson(i), {});
        tabs.push_back(tab);
    }
    PlaceTabs(strip, 0, 0);
    Bench::PumpPending();

    const HDC screen = ::GetDC(nullptr);
    Win32xx::CDC target(::CreateCompatibleDC(screen));
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kStripWidth, height);
    const HGDIOBJ old = ::SelectObject(target.GetHDC(), bitmap);

    const RECT stripArea = {0, 0, kStripWidth, height};
    const auto paintStrip = [&] {
        strip.DrawBackground(&target, &stripArea);
        for (COpenCourseTab* tab : tabs)
            tab->Paint(&target);
    };
    // Cold: every tab a pixel wider or narrower than at the paint before, as a tab added to or closed in
    // the strip leaves the others (what a new tab draws), or a pixel to the side (a tab moved).
    int layout = 0;
    const auto resizeTabs = [&] { PlaceTabs(strip, ++layout % 2, 0); };
    const auto moveTabs = [&] { PlaceTabs(strip, 0, ++layout % 2); };

    LOGFONTW logFont = Utils::SystemFonts::Instance()->Status();
    logFont.lfHeight += 2;
    // A tab's title and period drawn with plain GDI+, as the baseline and the floor both draw them.
    const auto drawTexts = [&](Gdiplus::Graphics& graphics, HDC dc, COpenCourseTab& tab, const RECT& client) {
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        Gdiplus::Font font(dc, &logFont);
        Gdiplus::SolidBrush ink(Gdiplus::Color(0xFE, 0, 0, 0));
        Gdiplus::StringFormat format;
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        const float width = static_cast<float>(client.right);
        graphics.DrawString(tab.GetTitle().c_str(), -1, &font, Gdiplus::RectF(20.0f, 8.0f, width / 2, 30.0f), &format,
                            &ink);
        graphics.DrawString(tab.GetPeriodName().c_str(), -1, &font, Gdiplus::RectF(width / 2, 8.0f, width / 2, 30.0f),
                            &format, &ink);
    };
    // The baseline copies a prepared picture of the strip's size first, as the strip paints its own part;
    // then each tab's texts, drawn afresh into a buffer of the tab's size (cold), or kept in one and
    // copied (kept), as the tabs keep their finished looks.
    Utils::MemDC stripPicture;
    stripPicture.Attach(stripArea, nullptr, FALSE);
    stripPicture.FillSolidRect(stripArea, RGB(0xFA, 0xFA, 0xFA));
    const auto paintPlainCold = [&] {
        target.BitBlt(0, 0, kStripWidth, height, stripPicture.GetHDC(), 0, 0, SRCCOPY);
        for (COpenCourseTab* tab : tabs) {
            const RECT client = tab->GetClientRect();
            Utils::MemDC buffer(client, &target, FALSE);
            Gdiplus::Graphics graphics(buffer.GetHDC());
            drawTexts(graphics, buffer.GetHDC(), *tab, client);
        }
    };
    const std::vector<double> cold = Bench::TimedPaintsInTurns(
        kRuns, kColdPaints, {{resizeTabs, paintStrip}, {moveTabs, paintStrip}, {[] {}, paintPlainCold}});
    const double resizedMs = cold[0];
    const double movedMs = cold[1];
    const double plainColdMs = cold[2];

    PlaceTabs(strip, 0, 0);
    paintStrip();
    std::vector<std::unique_ptr<Utils::MemDC>> keptTexts;
    for (COpenCourseTab* tab : tabs) {
        const RECT client = tab->GetClientRect();
        keptTexts.push_back(std::make_unique<Utils::MemDC>());
        keptTexts.back()->Attach(client, nullptr, FALSE);
        keptTexts.back()->FillSolidRect(client, RGB(0xFF, 0xFF, 0xFF));
        Gdiplus::Graphics graphics(keptTexts.back()->GetHDC());
        drawTexts(graphics, keptTexts.back()->GetHDC(), *tab, client);
    }
    const auto paintPlainKept = [&] {
        target.BitBlt(0, 0, kStripWidth, height, stripPicture.GetHDC(), 0, 0, SRCCOPY);
        for (const auto& texts : keptTexts) {
            const RECT& area = texts->GetArea();
            target.BitBlt(0, 0, area.right, area.bottom, texts->GetHDC(), 0, 0, SRCCOPY);
        }
    };
    // The strip's own part of a paint alone takes its turns with the pair.
    std::vector<double> kept = Bench::TimedPaintsInTurns(
        kKeptTurns, kKeptTurnPaints,
        {{[] {}, paintStrip}, {[] {}, paintPlainKept}, {[] {}, [&] { strip.DrawBackground(&target, &stripArea); }}});
    for (double& ms : kept)
        ms *= static_cast<double>(kPaints) / kKeptTurnPaints;
    const double keptMs = kept[0];
    const double plainKeptMs = kept[1];
    const double backgroundMs = kept[2];

    // The floor of a tab's look drawn afresh: its elements drawn with plain GDI+, one call each, into the
    // same bitmap (the shadow as one prepared picture of the tab's size, the face, the frame, the two
    // strokes of the cross, the icon, the period and the title).
    const std::shared_ptr<Gdiplus::Bitmap> skinShadow = SkinLib::CSkinConfig::GetInstance()->GetShadowImage();
    std::vector<std::unique_ptr<Gdiplus::Bitmap>> shadows;
    for (COpenCourseTab* tab : tabs) {
        const RECT client = tab->GetClientRect();
        shadows.push_back(std::make_unique<Gdiplus::Bitmap>(client.right, client.bottom, PixelFormat32bppARGB));
        Gdiplus::Graphics graphics(shadows.back().get());
        if (skinShadow)
            graphics.DrawImage(skinShadow.get(), 0, 0, client.right, client.bottom);
    }
    const double floorMs = Bench::TimedPaints(
        kRuns, kColdPaints, [] {},
        [&] {
            for (size_t i = 0; i < tabs.size(); ++i) {
                COpenCourseTab* tab = tabs[i];
                const RECT client = tab->GetClientRect();
                Utils::MemDC buffer(client, &target, FALSE);
                Gdiplus::Graphics graphics(buffer.GetHDC());
                graphics.DrawImage(shadows[i].get(), 0, 0, client.right, client.bottom);
                Gdiplus::SolidBrush face(Gdiplus::Color(0xFE, 0xFF, 0xFF, 0xFF));
                graphics.FillRectangle(&face, 0, 5, client.right - 6, client.bottom - 5);
                Gdiplus::Pen frame(Gdiplus::Color(0xFE, 0xD2, 0xD2, 0xD2), 1.0f);
                graphics.DrawRectangle(&frame, 0, 4, client.right - 6, client.bottom - 5);
                Gdiplus::Pen cross(Gdiplus::Color(0xFE, 0xFF, 0x00, 0x00), 1.0f);
                graphics.DrawLine(&cross, client.right - 13, 8, client.right - 9, 12);
                graphics.DrawLine(&cross, client.right - 9, 8, client.right - 13, 12);
                if (const std::shared_ptr<Gdiplus::Bitmap> icon = tab->GetIcon())
                    graphics.DrawImage(icon.get(), 6, 10, icon->GetWidth(), icon->GetHeight());
                drawTexts(graphics, buffer.GetHDC(), *tab, client);
            }
        });

    ::SelectObject(target.GetHDC(), old);
    ::DeleteObject(bitmap);
    ::DeleteDC(target.GetHDC());
    ::ReleaseDC(nullptr, screen);

    const auto ratio = [](double ms, double baseMs) { return baseMs > 0.0 ? ms / baseMs : 0.0; };
    std::printf("tab strip of %d tabs, medians of %d runs:\n", kTabs, kRuns);
    std::printf(
        "  cold (%d paints), every tab resized before each paint: %.1f ms; plain GDI+ titles and periods drawn afresh: "
        "%.1f ms; ratio %.2fx (goal: within 1.5x)\n",
        kColdPaints, resizedMs, plainColdMs, ratio(resizedMs, plainColdMs));
    std::printf("  cold, every tab moved before each paint: %.1f ms; ratio %.2fx to the same texts drawn afresh\n",
                movedMs, ratio(movedMs, plainColdMs));
    std::printf("  kept (%d paints: the median of %d turns of %d), the tabs' finished looks copied: %.1f ms; the same "
                "texts kept in buffers and copied: %.1f ms; ratio %.2fx (goal: within 1.5x)\n",
                kPaints, kKeptTurns, kKeptTurnPaints, keptMs, plainKeptMs, ratio(keptMs, plainKeptMs));
    std::printf("  of which the strip's background alone (%d paints): %.1f ms\n", kPaints, backgroundMs);
    std::printf("  plain GDI+ of every element of the tabs drawn afresh (the floor of their look, %d paints): %.1f "
                "ms; the "
                "resized strip's ratio to it %.2fx; the floor's own ratio to the texts %.2fx\n",
                kColdPaints, floorMs, ratio(resizedMs, floorMs), ratio(floorMs, plainColdMs));
    return 0;
}

int RunShow(DWORD seconds)
{
    CCourseDlg dialog;
    if (dialog.DoModeless(nullptr) == nullptr) {
        std::printf("tabstrip_bench: the lesson window could not be made\n");
        return 1;
    }
    dialog.SetWindowPos(nullptr, 0, 0, 1280, 800, SWP_NOZORDER);
    dialog.ShowWindow(SW_SHOWNORMAL);
    CourseList day;
    for (int i = 0; i < 5; ++i)
        day.push_back(MakeLesson(i));
    dialog.SetCourseList(day);
    for (const auto& lesson : day)
        dialog.OpenCourseTab(lesson);
    const ULONGLONG end = ::GetTickCount64() + seconds * 1000ULL;
    while (::GetTickCount64() < end) {
        Bench::PumpPending();
        ::Sleep(20);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // GDI+ stays up until the process ends: the file-type pictures are cached for the process.
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    ::InitCommonControls();
    SkinLib::CThemeManager::Instance()->SetEnabled(1);
    if (argc >= 2 && std::strcmp(argv[1], "show") == 0) {
        const DWORD seconds = argc >= 3 ? static_cast<DWORD>(std::atoi(argv[2])) : 10;
        return RunShow(std::min(seconds, kLongestShowSeconds));
    }
    return RunFigures();
}
