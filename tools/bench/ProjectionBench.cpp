// The photo projection popup with a 4000 x 3000 photo on a full-screen overlay: the time of one zoom
// step (a new rendering of the view, then the popup's repaint) and of one drag-scroll paint (a copy out
// of the rendering, then the popup's repaint), against a plain GDI+ draw of the same photo scaled to
// the viewer's view, measured in the same run. Needs a display (Xvfb, as scripts/test starts it).

#include "tools/bench/BenchPaint.h"
#include "tools/bench/BenchTiming.h"

#include "foundation/MemDC.h"
#include "framework/DC.h"
#include "interaction/CoursePopups.h"
#include "interaction/ImgProjectDlg.h"
#include "interaction/InteractWnd.h"
#include "interaction/LayeredFrame.h"
#include "interaction/LayeredImgCtrl.h"
#include "interaction/WidgetResources.h"
#include "tests/interaction/ImgTestPictures.h"

#include <windows.h>

#include <gdiplus.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const int kRuns = 9;
const int kRepeats = 10;
const int kPhotoWidth = 4000;
const int kPhotoHeight = 3000;
// Each drag moves the picture this far, back and forth.
const int kDragStep = 24;

std::wstring TempPhotoPath()
{
    wchar_t folder[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"projection_bench_" + std::to_wstring(::GetCurrentProcessId()) + L".bmp";
}

int RunFigures()
{
    const std::wstring photo = TempPhotoPath();
    // Squares of changing colour: a photo's detail, not a flat fill that draws faster than one.
    if (!WidgetTest::WriteBmp(photo, kPhotoWidth, kPhotoHeight, [](int x, int y) {
            return static_cast<uint32_t>((x * 255 / kPhotoWidth) << 16 | (y * 255 / kPhotoHeight) << 8 |
                                         ((x / 50 + y / 50) % 2 ? 0xC0 : 0x20));
        })) {
        std::printf("projection_bench: cannot write the photo\n");
        return 1;
    }
    std::unique_ptr<CInteractWnd> wnd(new CInteractWnd(nullptr, CInteractWnd::kDocument, nullptr));
    wnd->Create(nullptr);
    wnd->ShowWindow(SW_SHOWNOACTIVATE);
    wnd->Redraw();
    Bench::PumpPending();
    CLayeredFrame* frame = wnd->GetFrame();
    frame->ShowProjection(0, true, true);
    auto* popup = dynamic_cast<CImgProjectDlg*>(GetProjectionPopup().get());
    if (!popup || popup->LoadPhotos({photo}) != 1) {
        ::DeleteFileW(photo.c_str());
        std::printf("projection_bench: the popup did not load the photo\n");
        return 1;
    }
    CLayeredImgCtrl* viewer = popup->GetViewer();
    const RECT view = viewer->GetViewRect();
    const int viewW = view.right - view.left;
    const int viewH = view.bottom - view.top;

    // The baseline: the photo (as the viewer holds it) drawn scaled into a buffer of the view's size.
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromFile(photo.c_str(), FALSE));
    Gdiplus::Bitmap held(kPhotoWidth, kPhotoHeight, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics copy(&held);
        copy.DrawImage(decoded.get(), 0, 0, kPhotoWidth, kPhotoHeight);
    }
    decoded.reset();
    ::DeleteFileW(photo.c_str());
    Win32xx::CClientDC screen(nullptr);
    Utils::MemDC target;
    target.Attach(RECT{0, 0, viewW, viewH}, &screen, FALSE);
    auto plain = [&]() {
        for (int i = 0; i < kRepeats; ++i) {
            Gdiplus::Graphics graphics(target.GetHDC());
            graphics.DrawImage(&held, 0, 0, viewW, viewH);
        }
    };
    // Zoom steps: one up the ladder from the fit and back, each rendering anew.
    auto zoom = [&]() {
        for (int i = 0; i < kRepeats; ++i) {
            if (i % 2 == 0)
                viewer->ZoomIn();
            else
                viewer->ZoomOut();
        }
    };
    // Drag-scroll paints one step up from the fit, where the picture is larger than the view.
    auto drag = [&]() {
        const int x = view.left + viewW / 2;
        const int y = view.top + viewH / 2;
        viewer->OnLButtonDown(0, x, y);
        for (int i = 0; i < kRepeats; ++i) {
            const int d = i % 2 == 0 ? -kDragStep : 0;
            viewer->OnMouseMove(MK_LBUTTON, x + d, y + d);
        }
        viewer->OnLButtonUp(0, x, y);
    };
    plain();
    zoom();
    const double plainMs = Bench::MedianMs(kRuns, plain) / kRepeats;
    const double zoomMs = Bench::MedianMs(kRuns, zoom) / kRepeats;
    viewer->ZoomIn();
    drag();
    const double dragMs = Bench::MedianMs(kRuns, drag) / kRepeats;
    std::printf("photo %dx%d in a %dx%d view, median of %d runs of %d\n", kPhotoWidth, kPhotoHeight, viewW, viewH,
                kRuns, kRepeats);
    std::printf("plain GDI+ draw scaled to the view  %8.3f ms\n", plainMs);
    std::printf("zoom step (render and repaint)      %8.3f ms  %.2fx\n", zoomMs, zoomMs / plainMs);
    std::printf("drag-scroll paint                   %8.3f ms  %.2fx\n", dragMs, dragMs / plainMs);
    SetProjectionPopup(nullptr, 0);
    return 0;
}

} // namespace

int main()
{
    std::shared_ptr<GdiplusSession> gdiplus = GdiplusSession::Shared();
    return RunFigures();
}
