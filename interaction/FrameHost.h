#pragma once

// FrameHost: what an overlay's frame asks of the overlay window it is the root of, besides what its
// widgets ask (WidgetHost), and nothing more. CInteractWnd implements it and hands itself to the frame it
// makes; so the frames' files need not include the overlay window, whose file includes theirs. UI thread.

#include "interaction/WidgetHost.h"

#include <string>

class OverlaidWindow;

class FrameHost : public WidgetHost {
public:
    // The overlay's client rectangle, which the frame covers and lays its bars out in.
    virtual RECT GetClientRect() const = 0;
    // The resource window under the overlay; null for an overlay of its own.
    virtual OverlaidWindow* GetOwner() const = 0;
    // The exercise frame's start and stop buttons: the run starts or stops under the overlay's answering
    // lock; false when the frame refused.
    virtual bool StartAnswering() = 0;
    virtual bool StopAnswering() = 0;
    // True when phones have sent pictures to project: the projection button works only then.
    virtual bool HasPhotosToProject() const = 0;
    // The controller's current class; empty without a controller.
    virtual std::string GetCurrentClassId() const = 0;
    // Gives the keyboard to the window under the overlay's centre (normally the resource's viewer).
    virtual void FocusWindowAtCentre() const = 0;
};
