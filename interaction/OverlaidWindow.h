#pragma once

// OverlaidWindow: what an overlay and its frames ask of the resource window they lie over, and nothing
// more. COPenResWnd implements it, the exercise and group windows answer their own parts; the window hands
// itself to the overlay it makes, so that the overlay's and the frames' files need not include the
// windows' headers (the windows include the overlay's). UI thread, unless a call says otherwise.

#include "datastore/XtGrpParser.h"
#include "datastore/XtParser.h"

class ResWndOwner;

class OverlaidWindow {
public:
    virtual ~OverlaidWindow() = default;

    // The list that holds the window (the open-resource window manager); null for a window without one.
    virtual ResWndOwner* GetOwner() const = 0;
    // The overlay's minimize button: the window hides, its overlay with it.
    virtual void Hide() = 0;
    // Read and cleared by the overlay: the next left-button release it gets is the restore's own click.
    virtual bool TakeSwallowClick() = 0;

    // Any thread: the exercise window's page model; null for any other window.
    virtual XtParserPtr GetExerciseParser() const = 0;
    // The exercise group's window: its exercises in group order, the zoom of its page, its result page
    // (shown with the answers of the current class; any thread: whether it shows). Null, nothing and
    // false for any other window.
    virtual XtGrpParserPtr GetGroupParser() const = 0;
    virtual void ZoomPage(double factor) = 0;
    virtual void ShowResults() = 0;
    virtual bool IsResultsShown() const = 0;
};
