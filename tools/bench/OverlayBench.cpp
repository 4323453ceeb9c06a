// The overlay's repaint costs on a 1920 x 1080 overlay with its tool bars: one button repainted
// (Invalidate), a popup of the popup area's size shown and hidden as the answering run's result popups
// are, and the whole overlay redrawn (Redraw), each against the bare cost of handing a prepared buffer of
// the same window to UpdateLayeredWindow, measured in the same run; and the same hand-over with only a
// button's rectangle marked as changed.
//
// Usage: overlay_bench            prints the figures
//        overlay_bench show <s>   shows the overlay with its bars, a tooltip, the clock, a banner and a
//                                 popup over a plain window for <s> seconds (at most 60), for a screenshot

#include "tools/bench/BenchPaint.h"
#include "tools/bench/BenchTiming.h"

#include "foundation/MemDC.h"
#include "foundation/NineGrid.h"
#include "interaction/CommitPanel.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/InteractWnd.h"
#include "interaction/LayeredFrame.h"
#include "interaction/LayeredMsg.h"
#include "interaction/LayeredTooltip.h"
#include "interaction/PopupDlg.h"
#include "interaction/WidgetResources.h"

#include <windows.h>

#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

const int kRuns = 15;
const int kRepeats = 20;
const DWORD kLongestShowSeconds = 60;

// A plain window standing for the opened document under the overlay.
class DocumentWnd : public Win32xx::CWnd {
public:
    void PreCreate(CREATESTRUCT& cs) override
    {
        cs.style = WS_POPUP | WS_VISIBLE;
        cs.x = 0;
        cs.y = 0;
        cs.cx = ::GetSystemMetrics(SM_CXSCREEN);
        cs.cy = ::GetSystemMetrics(SM_CYSCREEN);
    }
    void OnDraw(Win32xx::CDC* dc) override
    {
        const RECT client = GetClientRect();
        dc->FillSolidRect(client, RGB(236, 240, 244));
        Gdiplus::Graphics graphics(dc->GetHDC());
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        Gdiplus::Font font(L"WenQuanYi Micro Hei", 40.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush ink(Gdiplus::Color(255, 60, 60, 60));
        graphics.DrawString(L"第三章 光的折射（课件第 12 页）", -1, &font, Gdiplus::PointF(300.0f, 200.0f), &ink);
        Gdiplus::Pen rule(Gdiplus::Color(255, 180, 180, 180), 2.0f);
        for (int i = 0; i < 8; ++i)
            graphics.DrawLine(&rule, 300, 320 + i * 70, 1500, 320 + i * 70);
    }
};

// A popup in the popups' nine-grid frame, with a title and a line of text.
class ScenePopup : public CPopupDlg {
public:
    explicit ScenePopup(CLWidgetContainer* parent) : CPopupDlg(parent) { }
    void DrawContent(HDC target) override
    {
        auto graphics = WidgetGraphics(target);
        Gdiplus::SolidBrush paper(Gdiplus::Color(0xF8, 0xFF, 0xFF, 0xFF));
        graphics->FillRectangle(&paper, m_x + 6, m_y + 6, m_w - 12, m_h - 12);
        graphics.reset();
        const RECT box = GetRect();
        std::shared_ptr<Gdiplus::Bitmap> frame = InteractSkinImages::GetInstance()->Get(42);
        Utils::DrawNineGridFrame(target, box, frame.get());
        auto text = WidgetGraphics(target);
        text->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        Gdiplus::Font title(L"WenQuanYi Micro Hei", 26.0f, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
        Gdiplus::Font body(L"WenQuanYi Micro Hei", 20.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush ink(Gdiplus::Color(0xFE, 40, 40, 40));
        text->DrawString(L"随机点名", -1, &title, Gdiplus::PointF(m_x + 24.0f, m_y + 20.0f), &ink);
        text->DrawString(L"本节课已点名 3 位同学：张三、李四、王五", -1, &body,
                         Gdiplus::PointF(m_x + 24.0f, m_y + 80.0f), &ink);
    }
};

std::unique_ptr<CInteractWnd> MakeOverlay()
{
    std::unique_ptr<CInteractWnd> wnd(new CInteractWnd(nullptr, CInteractWnd::kDocument, nullptr));
    wnd->Create(nullptr);
    wnd->ShowWindow(SW_SHOWNOACTIVATE);
    wnd->Redraw();
    Bench::PumpPending();
    return wnd;
}

int RunFigures()
{
    std::unique_ptr<CInteractWnd> wnd = MakeOverlay();
    CLayeredFrame* frame = wnd->GetFrame();
    CImgButton* button = frame->FindButton(ID_BTN_RACE);
    if (!button || !wnd->GetBackBuffer()) {
        std::printf("overlay_bench: no overlay to measure\n");
        return 1;
    }
    const RECT window = wnd->GetWindowRect();
    // The system's update of the whole overlay, or of `dirty` alone; the buffer is not held beyond the
    // call, as the program holds none: the overlay draws an unheld buffer again.
    auto update = [&](const RECT* dirty) {
        for (int i = 0; i < kRepeats; ++i) {
            Win32xx::CClientDC screen(nullptr);
            POINT position = {window.left, window.top};
            SIZE size = {window.right - window.left, window.bottom - window.top};
            POINT source = {0, 0};
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            UPDATELAYEREDWINDOWINFO info = {};
            info.cbSize = sizeof(info);
            info.hdcDst = screen;
            info.pptDst = &position;
            info.psize = &size;
            info.hdcSrc = wnd->GetBackBuffer()->GetHDC();
            info.pptSrc = &source;
            info.pblend = &blend;
            info.dwFlags = ULW_ALPHA;
            info.prcDirty = dirty;
            ::UpdateLayeredWindowIndirect(wnd->GetHwnd(), &info);
        }
    };
    auto bare = [&]() { update(nullptr); };
    // Only a button's rectangle changed: what the system's update costs whatever the area.
    const RECT buttonArea = button->GetRect();
    auto bareDirty = [&]() { update(&buttonArea); };
    std::shared_ptr<CPopupDlg> popup(new ScenePopup(nullptr));
    const RECT popupArea = frame->GetPopupArea();
    const int popupId = frame->AddPopup(popup, popupArea.right - popupArea.left, popupArea.bottom - popupArea.top);
    // Each repeat shows it and hides it: two changes of the overlay.
    auto popupShowHide = [&]() {
        for (int i = 0; i < kRepeats / 2; ++i) {
            frame->ShowPopup(popupId, -1, false, true);
            frame->HidePopup(popupId);
        }
    };
    auto repaint = [&]() {
        for (int i = 0; i < kRepeats; ++i) {
            button->m_hover = i % 2;
            button->Invalidate();
        }
    };
    auto redraw = [&]() {
        for (int i = 0; i < kRepeats; ++i)
            wnd->Redraw();
    };
    // Where a full redraw's time goes: a back buffer made and freed, the overlay's content rendered into
    // one buffer made beforehand, and into a new buffer each time (its pages met for the first time).
    const RECT client = wnd->GetClientRect();
    Win32xx::CClientDC clientDc(wnd->GetHwnd());
    auto makeBuffer = [&]() {
        for (int i = 0; i < kRepeats; ++i) {
            Utils::MemDC made;
            made.Attach(client, &clientDc, FALSE);
        }
    };
    Utils::MemDC prepared;
    prepared.Attach(client, &clientDc, FALSE);
    auto renderPrepared = [&]() {
        for (int i = 0; i < kRepeats; ++i)
            frame->Render(prepared.GetHDC(), frame->GetRect());
        ::GdiFlush();
    };
    auto renderFresh = [&]() {
        for (int i = 0; i < kRepeats; ++i) {
            Utils::MemDC fresh;
            fresh.Attach(client, &clientDc, FALSE);
            frame->Render(fresh.GetHDC(), frame->GetRect());
            ::GdiFlush();
        }
    };
    // One warm-up round of each, then runs that take turns, so that the baseline and each figure meet the
    // same load of the machine (the X server's among it); the medians per call.
    const std::function<void()> measured[] = {bare,           repaint,     redraw,    makeBuffer,
                                              renderPrepared, renderFresh, bareDirty, popupShowHide};
    const size_t kinds = sizeof(measured) / sizeof(measured[0]);
    std::vector<std::vector<double>> samples(kinds);
    for (int run = -1; run < kRuns; ++run) {
        for (size_t kind = 0; kind < kinds; ++kind) {
            Bench::Stopwatch watch;
            measured[kind]();
            if (run >= 0)
                samples[kind].push_back(watch.ElapsedMs() / kRepeats);
        }
    }
    const double bareMs = Bench::Median(samples[0]);
    const double repaintMs = Bench::Median(samples[1]);
    const double redrawMs = Bench::Median(samples[2]);
    const double makeMs = Bench::Median(samples[3]);
    const double preparedMs = Bench::Median(samples[4]);
    const double freshMs = Bench::Median(samples[5]);
    const double bareDirtyMs = Bench::Median(samples[6]);
    const double popupMs = Bench::Median(samples[7]);
    std::printf("overlay %ldx%ld, %d children, median of %d runs of %d\n", window.right - window.left,
                window.bottom - window.top, static_cast<int>(frame->GetChildren().size()), kRuns, kRepeats);
    std::printf("bare UpdateLayeredWindow  %8.3f ms\n", bareMs);
    std::printf("  a button's area only    %8.3f ms  %.2fx\n", bareDirtyMs, bareDirtyMs / bareMs);
    std::printf("button repaint            %8.3f ms  %.2fx\n", repaintMs, repaintMs / bareMs);
    std::printf("popup shown or hidden     %8.3f ms  %.2fx\n", popupMs, popupMs / bareMs);
    std::printf("full redraw               %8.3f ms  %.2fx\n", redrawMs, redrawMs / bareMs);
    std::printf("  phases: buffer made and freed %.3f ms, content into a made buffer %.3f ms, into a new one %.3f ms\n",
                makeMs, preparedMs, freshMs);
    return 0;
}

int RunShow(DWORD seconds)
{
    DocumentWnd document;
    document.Create(nullptr);
    document.UpdateWindow();
    Bench::PumpPending();
    std::unique_ptr<CInteractWnd> wnd = MakeOverlay();
    CLayeredFrame* frame = wnd->GetFrame();

    auto* clock = new CCommitPanel(frame);
    clock->m_minutes = 1;
    clock->m_seconds = 30;
    clock->m_total = 40;
    clock->m_answered = 12;
    clock->SetRect((frame->m_w - clock->m_w) / 2, 16, clock->m_w, clock->m_h);

    std::shared_ptr<CPopupDlg> popup(new ScenePopup(nullptr));
    frame->AddPopup(popup, 640, 240);
    frame->PlaceChild(popup.get(), RECT{200, 640, 840, 880});
    frame->ShowPopup(popup->m_id, 760, false, true);

    CLayeredMsg* banner = frame->m_banner;
    banner->m_text = L"答题已完成";
    banner->m_displaySeconds = static_cast<int>(seconds) + 5;
    banner->Show(0);
    wnd->Redraw();

    CImgButton* race = frame->FindButton(ID_BTN_RACE);
    race->m_hover = 1;
    frame->m_tooltip->ShowFor(race, true, 0, 0);
    race->m_tooltipShown = 1;
    wnd->Redraw();

    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < seconds * 1000) {
        Bench::PumpPending();
        ::Sleep(50);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::shared_ptr<GdiplusSession> gdiplus = GdiplusSession::Shared();
    if (argc >= 2 && std::strcmp(argv[1], "show") == 0) {
        const DWORD seconds = argc >= 3 ? static_cast<DWORD>(std::atoi(argv[2])) : 10;
        return RunShow(std::min(seconds, kLongestShowSeconds));
    }
    return RunFigures();
}
