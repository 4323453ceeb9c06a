#pragma once

// Helpers of the widget and overlay tests: a real overlay window on the test display with a frame the
// test chooses, the pixels of the buffer the overlay handed to UpdateLayeredWindow, and widgets that
// record what reaches them.

#include "interaction/InteractWnd.h"
#include "interaction/LayeredFrame.h"
#include "interaction/LayeredWidget.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace WidgetTest {

// GDI+ for the whole test program.
void EnsureGdiplus();

// 0xAARRGGBB of the overlay's back buffer (the bitmap given to UpdateLayeredWindow).
uint32_t BackBufferPixel(const CInteractWnd& wnd, int x, int y);
// 0xAARRGGBB of a bitmap (one that is selected into a memory DC too); 0xDEADBEEF outside it.
uint32_t BitmapPixel(HBITMAP bitmap, int x, int y);

// All pixels of the back buffer, read once: for tests that look at many of them.
class BackBufferSnapshot {
public:
    explicit BackBufferSnapshot(const CInteractWnd& wnd);
    // 0xDEADBEEF outside the buffer.
    uint32_t At(int x, int y) const;

private:
    std::vector<uint32_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
};

// Where the back buffer differs from what a full redraw of the overlay draws: empty when nowhere, else how
// many pixels differ and the first of them. The overlay is redrawn whole.
std::string DifferencesFromFullRedraw(CInteractWnd& wnd);

// The process's GDI objects; where the system does not count them, the number of objects that could not
// be made before the per-process limit (each leaked object is one fewer that can be made).
int GdiObjectsInUse();

// Messages the overlay's thread has in its queue for it, taken out without dispatching.
std::vector<MSG> TakePosted(HWND wnd, UINT message);

// A frame with no bars, popups or banner of its own: the tests add what they need.
class BareFrame : public CLayeredFrame {
public:
    explicit BareFrame(CInteractWnd* host) : CLayeredFrame(host) { }
    void BuildToolbars() override { }
    void BuildExtraButtons() override { }
};

// An overlay shown on the test display, made with `factory` (the base frame when empty).
std::unique_ptr<CInteractWnd> MakeOverlay(CInteractWnd::FrameFactory factory = nullptr,
                                          CourseResPtr resource = nullptr);
// BareFrame overlays.
std::unique_ptr<CInteractWnd> MakeBareOverlay();

// tools/screens/take_popup_screenshots.sh asks for a scene by name: when it is this one, the popup's
// rectangle goes into the file the script waits for, and the overlay stays on the screen until the
// script has taken its picture and removed the file (a minute at most).
void HoldForScreenshot(const char* scene, const CLayeredWidget& popup);

// Counts the drawings of the tree that reach the area it covers.
class DrawCounter : public CLWidgetContainer {
public:
    explicit DrawCounter(CLWidgetContainer* parent) : CLWidgetContainer(parent) { }
    void Draw(HDC target) override
    {
        CLWidgetContainer::Draw(target);
        ++m_draws;
    }
    int m_draws = 0;
};

// Records the events that reach it into a shared log and answers as told.
class RecordingWidget : public CLWidgetContainer {
public:
    RecordingWidget(CLWidgetContainer* parent, std::string name, std::vector<std::string>* log)
        : CLWidgetContainer(parent), m_name(std::move(name)), m_log(log)
    {
    }

    bool OnLButtonDown(UINT flags, int x, int y) override
    {
        return Note("down", CLWidgetContainer::OnLButtonDown(flags, x, y));
    }
    bool OnMouseMove(UINT flags, int x, int y) override
    {
        return Note("move", CLWidgetContainer::OnMouseMove(flags, x, y));
    }
    bool OnMouseHover(UINT flags, int x, int y) override
    {
        return Note("hover", CLWidgetContainer::OnMouseHover(flags, x, y));
    }
    bool OnSetCursor(int x, int y) override { return Note("cursor", CLWidgetContainer::OnSetCursor(x, y)); }
    bool OnTimer(UINT_PTR id) override { return Note("timer", CLWidgetContainer::OnTimer(id)); }
    bool OnCommand(int id, LPARAM param) override { return Note("command", CLWidgetContainer::OnCommand(id, param)); }
    void Draw(HDC target) override;

    // Answers true (after its children) for these events.
    std::vector<std::string> m_takes;
    // Filled with this colour (0 draws nothing).
    uint32_t m_fill = 0;
    std::function<void()> m_onEvent;

private:
    bool Note(const char* what, bool childTook);

    std::string m_name;
    std::vector<std::string>* m_log;
};

} // namespace WidgetTest
