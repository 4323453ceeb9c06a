// Scrolls a 1600x4800 picture in a 1920x1080 image window, one line per step (a scroll request and the
// paint it causes), against the floor of any such step: a plain window whose paint is one BitBlt of its
// client area from a prepared bitmap, invalidated and painted once per step, in the same run. Steps come
// at a hand's pace (one every 30 ms, as a wheel or a held key sends them; the wait between them is not
// timed, the messages handled in it are) and back to back (a burst, whose steps share the scroll bar's
// redraw). Prints the time per step of whole passes (medians of the runs) and their ratios (goal: within
// 2x at a hand's pace), and the system scroll bar's own redraw. Also a picture resource opened until drawn
// (the window made and shown with its overlay, the picture decoded and painted) against a plain window that
// decodes the same file with GDI+ and paints it scaled to its client; `open` runs only that figure. Needs a
// display (Xvfb, as scripts/test starts it). The picture lives on a data root of its own.
#include "datastore/CacheFolders.h"
#include "datastore/CachedFiles.h"
#include "datastore/DbManager.h"
#include "foundation/StringUtils.h"
#include "interaction/OpenImgWnd.h"
#include "tools/bench/BenchDataRoot.h"
#include "tools/bench/BenchPaint.h"
#include "tools/bench/BenchTiming.h"

#include <windows.h>

#include <gdiplus.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kPictureWidth = 1600, kPictureHeight = 4800;
constexpr int kClientWidth = 1920, kClientHeight = 1080;
constexpr int kRuns = 9;
// A hand's pace is slower than the bench's bursts: fewer runs keep the bench short.
constexpr int kPacedRuns = 5;
constexpr double kHandsPaceMs = 30.0;
constexpr int kOpenRuns = 3;

bool SavePicture(const std::wstring& path)
{
    Gdiplus::Bitmap bitmap(kPictureWidth, kPictureHeight, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&bitmap);
    for (int band = 0; band < kPictureHeight; band += 40) {
        Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, band), Gdiplus::Point(kPictureWidth, band + 40),
                                           Gdiplus::Color(255, band % 256, 90, 200),
                                           Gdiplus::Color(255, 30, (band / 4) % 256, 60));
        graphics.FillRectangle(&brush, 0, band, kPictureWidth, 40);
    }
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<unsigned char> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i) {
        if (_wcsicmp(codecs[i].MimeType, L"image/png") == 0)
            return bitmap.Save(path.c_str(), &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
    }
    return false;
}

CourseResPtr StorePicture(std::wstring& path)
{
    SCInfo material;
    material.id = "bench-picture";
    material.title = "bench";
    material.filetype = ".png";
    material.serverpath = "http://127.0.0.1:9/";
    material.update_time = std::to_string(GetTickCount());
    path = GetMaterialCachePath(material);
    if (!CDbManager::GetInstance()->SaveMaterial(material) || !SavePicture(path))
        return nullptr;
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = material.id;
    res->zyqf = "1";
    res->title = L"bench";
    res->fileType = L".png";
    return res;
}

void SetClientSize(HWND wnd, int width, int height)
{
    RECT window = {}, client = {};
    GetWindowRect(wnd, &window);
    GetClientRect(wnd, &client);
    MoveWindow(wnd, window.left, window.top, window.right - window.left + width - client.right,
               window.bottom - window.top + height - client.bottom, TRUE);
}

// One pass down the whole picture and back up, a line per step, then whatever the window left for later
// (the scroll bar's last position, which a burst of steps redraws once per frame) waited for and done:
// the pass's time per step in milliseconds, so that a redraw a step defers is counted, not hidden by a
// median.
double ScrollSteps(COpenImgWnd& wnd)
{
    const HWND hwnd = wnd.GetHwnd();
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd, SB_VERT, &info);
    const int steps = info.nMax - static_cast<int>(info.nPage) + 1;
    Bench::Stopwatch watch;
    for (int direction = 0; direction < 2; ++direction) {
        for (int i = 0; i < steps; ++i) {
            SendMessageW(hwnd, WM_VSCROLL, MAKEWPARAM(direction == 0 ? SB_LINEDOWN : SB_LINEUP, 0), 0);
            UpdateWindow(hwnd);
            GdiFlush();
        }
    }
    const ULONGLONG deadline = GetTickCount64() + 2000;
    while (wnd.IsScrollBarBehind() && GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Bench::PumpPending();
    }
    GdiFlush();
    return watch.ElapsedMs() / (2 * steps);
}

// Waits until `paceMs` have passed since the step began. The wait itself is not the step's cost; the
// messages that arrive meanwhile (a redraw the step left to a timer) are, and their handling is returned.
double WaitOutStep(const Bench::Stopwatch& step, double paceMs)
{
    double handled = 0.0;
    for (int i = 0; i < 100 && step.ElapsedMs() < paceMs; ++i) {
        const double left = paceMs - step.ElapsedMs();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left > 1.0 ? left : 1.0), QS_ALLINPUT);
        Bench::Stopwatch handling;
        Bench::PumpPending();
        GdiFlush();
        handled += handling.ElapsedMs();
    }
    return handled;
}

// One pass down the whole picture and back up at a hand's pace: the time per step in milliseconds.
double PacedScrollSteps(COpenImgWnd& wnd)
{
    const HWND hwnd = wnd.GetHwnd();
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd, SB_VERT, &info);
    const int steps = info.nMax - static_cast<int>(info.nPage) + 1;
    double timed = 0.0;
    for (int direction = 0; direction < 2; ++direction) {
        for (int i = 0; i < steps; ++i) {
            Bench::Stopwatch step;
            SendMessageW(hwnd, WM_VSCROLL, MAKEWPARAM(direction == 0 ? SB_LINEDOWN : SB_LINEUP, 0), 0);
            UpdateWindow(hwnd);
            GdiFlush();
            timed += step.ElapsedMs();
            timed += WaitOutStep(step, kHandsPaceMs);
        }
    }
    return timed / (2 * steps);
}

// The baseline window: its whole paint is one BitBlt of the client area from a prepared bitmap.
LRESULT CALLBACK BlitWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(wnd, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC target = BeginPaint(wnd, &paint);
    HDC source = reinterpret_cast<HDC>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    BitBlt(target, 0, 0, kClientWidth, kClientHeight, source, 0, 0, SRCCOPY);
    EndPaint(wnd, &paint);
    return 0;
}

// The same number of steps on the baseline window, each its client invalidated and painted at once
// (back to back, or at the pace given, its waits untimed as the scroll steps' are): the path every
// visible change of a window takes to the screen; milliseconds per step.
double BlitSteps(int steps, double paceMs)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = BlitWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ImageScrollBenchBlit";
    RegisterClassW(&wc);
    HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, kClientWidth, kClientHeight,
                               nullptr, nullptr, wc.hInstance, nullptr);
    HDC screen = GetDC(wnd);
    HDC source = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kClientWidth, kClientHeight);
    HGDIOBJ old = SelectObject(source, bitmap);
    PatBlt(source, 0, 0, kClientWidth, kClientHeight, WHITENESS);
    ReleaseDC(wnd, screen);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(source));
    Bench::PumpPending();
    double timed = 0.0;
    for (int i = 0; i < steps; ++i) {
        Bench::Stopwatch step;
        InvalidateRect(wnd, nullptr, FALSE);
        UpdateWindow(wnd);
        GdiFlush();
        timed += step.ElapsedMs();
        if (paceMs > 0.0)
            timed += WaitOutStep(step, paceMs);
    }
    const double perStep = timed / steps;
    DestroyWindow(wnd);
    SelectObject(source, old);
    DeleteObject(bitmap);
    DeleteDC(source);
    return perStep;
}

// The part of a step that is the system's: the scroll bar redrawn at a new position, by itself.
double ScrollBarRedraws(HWND wnd, int steps)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    std::vector<double> samples;
    for (int i = 0; i < steps; ++i) {
        info.nPos = i % 2;
        Bench::Stopwatch watch;
        SetScrollInfo(wnd, SB_VERT, &info, TRUE);
        GdiFlush();
        samples.push_back(watch.ElapsedMs());
    }
    return Bench::Median(samples);
}

// The baseline window of an open: its paint draws the decoded picture scaled to the client's width with
// GDI+ into a bitmap, then copies the client's part of it, as the picture window's first paint does.
LRESULT CALLBACK PlainPictureWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(wnd, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC target = BeginPaint(wnd, &paint);
    auto* image = reinterpret_cast<Gdiplus::Image*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    RECT client;
    GetClientRect(wnd, &client);
    const int height = static_cast<int>(client.right * static_cast<double>(image->GetHeight()) / image->GetWidth());
    HDC buffer = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, height);
    HGDIOBJ old = SelectObject(buffer, bitmap);
    {
        Gdiplus::Graphics graphics(buffer);
        graphics.DrawImage(image, 0, 0, client.right, height);
    }
    BitBlt(target, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
    SelectObject(buffer, old);
    DeleteObject(bitmap);
    DeleteDC(buffer);
    EndPaint(wnd, &paint);
    return 0;
}

// The same file decoded by GDI+ and painted in a plain full-screen window, until drawn; milliseconds.
double OpenPlainPictureUntilDrawn(const std::wstring& path)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PlainPictureWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ImageScrollBenchPlainPicture";
    RegisterClassW(&wc);
    Bench::Stopwatch watch;
    Gdiplus::Image image(path.c_str());
    HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                               GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&image));
    ShowWindow(wnd, SW_SHOW);
    Bench::PumpUntilDrawn(wnd);
    const double ms = watch.ElapsedMs();
    DestroyWindow(wnd);
    Bench::PumpPending();
    return ms;
}

// The two opens take turns; medians of kOpenRuns.
void PrintOpenFigure(const CourseResPtr& res, const std::wstring& path)
{
    std::vector<double> opened, plain;
    for (int run = 0; run < kOpenRuns; ++run) {
        opened.push_back(Bench::OpenUntilDrawn<COpenImgWnd>(res));
        plain.push_back(OpenPlainPictureUntilDrawn(path));
    }
    const double openedMs = Bench::Median(opened);
    const double plainMs = Bench::Median(plain);
    std::printf("image_scroll_bench: a %dx%d PNG resource opened until drawn (window, overlay, decode, paint), "
                "%d runs:\n",
                kPictureWidth, kPictureHeight, kOpenRuns);
    std::printf("    picture window: %.1f ms\n", openedMs);
    std::printf("    plain window, the file decoded by GDI+ and drawn scaled: %.1f ms\n", plainMs);
    std::printf("    ratio: %.2fx\n", plainMs > 0 ? openedMs / plainMs : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    int result = 1;
    {
        Bench::DataRoot root(L"olvix_image_scroll_bench");
        CCacheUtil folders("bench");
        std::wstring path;
        const CourseResPtr res = folders.IsOk() ? StorePicture(path) : nullptr;
        const bool openOnly = argc > 1 && std::string(argv[1]) == "open";
        if (res)
            PrintOpenFigure(res, path);
        COpenImgWnd wnd(res, nullptr);
        if (res && openOnly) {
            result = 0;
        } else if (res && wnd.OpenShow()) {
            SetClientSize(wnd.GetHwnd(), kClientWidth, kClientHeight);
            Bench::PumpPending();
            UpdateWindow(wnd.GetHwnd());
            std::vector<double> scroll, blit, bar;
            SCROLLINFO info = {};
            info.cbSize = sizeof(info);
            info.fMask = SIF_ALL;
            GetScrollInfo(wnd.GetHwnd(), SB_VERT, &info);
            const int steps = 2 * (info.nMax - static_cast<int>(info.nPage) + 1);
            std::vector<double> pacedScroll, pacedBlit;
            for (int run = 0; run < kPacedRuns; ++run) {
                pacedScroll.push_back(PacedScrollSteps(wnd));
                pacedBlit.push_back(BlitSteps(steps, kHandsPaceMs));
                Bench::PumpPending();
            }
            for (int run = 0; run < kRuns; ++run) {
                scroll.push_back(ScrollSteps(wnd));
                blit.push_back(BlitSteps(steps, 0.0));
                bar.push_back(ScrollBarRedraws(wnd.GetHwnd(), steps));
                Bench::PumpPending();
            }
            const double scrollMs = Bench::Median(scroll);
            const double blitMs = Bench::Median(blit);
            std::printf("image_scroll_bench: %dx%d picture in a %dx%d window, %d steps per run, %d runs\n",
                        kPictureWidth, kPictureHeight, kClientWidth, kClientHeight, steps, kRuns);
            const double barMs = Bench::Median(bar);
            const double pacedScrollMs = Bench::Median(pacedScroll);
            const double pacedBlitMs = Bench::Median(pacedBlit);
            std::printf("  at a hand's pace (a step every %.0f ms, the wait untimed), %d runs:\n", kHandsPaceMs,
                        kPacedRuns);
            std::printf("    scroll step (request + paint + the bar's redraw): %.3f ms\n", pacedScrollMs);
            std::printf("    plain BitBlt paint of a client: %.3f ms\n", pacedBlitMs);
            std::printf("    ratio: %.2fx (goal: within 2x)\n", pacedBlitMs > 0 ? pacedScrollMs / pacedBlitMs : 0.0);
            std::printf("  back to back (a burst), %d runs:\n", kRuns);
            std::printf("    scroll step (request + paint, the bar's deferred redraw included): %.3f ms\n", scrollMs);
            std::printf("    plain BitBlt paint of a client: %.3f ms\n", blitMs);
            std::printf("    the system scroll bar redrawn alone: median %.3f ms\n", barMs);
            std::printf("    ratio: %.2fx\n", blitMs > 0 ? scrollMs / blitMs : 0.0);
            std::printf("    floor of a step that redraws the bar (bar + plain paint): %.2fx\n",
                        blitMs > 0 ? (barMs + blitMs) / blitMs : 0.0);
            wnd.Close();
            result = 0;
        } else {
            std::printf("image_scroll_bench: the picture window did not open\n");
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return result;
}
