#pragma once

// WidgetHost: what the widgets of an overlay and its popups ask of the window their tree is drawn in,
// and nothing more. The overlay window implements it and the root of its tree (the frame) answers it;
// a widget reaches it through its root (CLayeredWidget::GetWidgetHost), so a popup never needs the
// overlay window's own header. Timers, commands and the widgets' own messages go to the window's handle,
// on which the window's message table runs them on the UI thread. UI thread, unless a call says otherwise.

#include "datastore/CourseResInfo.h"
#include "datastore/XtParser.h"

#include <windows.h>

#include <vector>

class OverlayHost;

class WidgetHost {
public:
    virtual ~WidgetHost() = default;

    // Any thread: the window the widgets' timers, commands and messages go to (null before it is made).
    virtual HWND GetHwnd() const = 0;
    // Hidden and drawn whole as it shows: a redraw now would be drawn again then.
    virtual bool WaitsForShow() const = 0;
    // Hands these areas of `source` to the screen with one update of the window.
    virtual BOOL RedrawRects(const std::vector<RECT>& areas, HDC source) = 0;

    // The resource the window is over, and the page model of its exercise (null for other resources).
    virtual CourseResPtr GetResource() const = 0;
    virtual XtParserPtr GetExerciseParser() const = 0;
    // The controller, through the list that holds the resource window; null for an overlay of its own.
    virtual OverlayHost* GetOverlayHost() const = 0;
};
