#pragma once

// What a resource window needs of the list that holds it (the open-resource window manager): it tells
// the list when it becomes current, when it hides and when it goes, takes the progress of its download
// from it, and has the exercise pages open other resources through it.

#include "datastore/CourseResInfo.h"

#include <memory>

class CInteractWnd;
class COPenResWnd;
class OverlayHost;

namespace Utils {
class CProgressCallback;
}

class ResWndOwner {
public:
    virtual ~ResWndOwner() = default;
    // The window is shown: the one current before it is hidden.
    virtual void SetCurrentWindow(COPenResWnd* wnd) = 0;
    virtual void OnWindowHidden(COPenResWnd* wnd) = 0;
    // The window is destroyed; the list drops it, which may end the object's life.
    virtual void OnWindowClosed(COPenResWnd* wnd) = 0;
    // The lesson window's download progress, or null when there is no lesson window.
    virtual Utils::CProgressCallback* GetDownloadProgress() = 0;
    // Opens (or brings back) the resource's window; false when it did not open.
    virtual bool Open(const CourseResPtr& res) = 0;
    // Brings the exercise group's window back to the front.
    virtual void ActivateXtGroupWnd() = 0;
    // The overlay of the window in front, held for the caller; null without one.
    virtual std::shared_ptr<CInteractWnd> GetCurrentOverlay() = 0;
    // The controller the windows ask for the class, the lesson window and the program's state; null
    // for a list without one.
    virtual OverlayHost* GetOverlayHost() = 0;

    // The overlay's buttons: close the resource's course tab with its windows, walk the tab's list.
    // Called from the windows' own handlers, so a window they close goes once the handler is done.
    virtual void CloseTabOfResource(const CourseResPtr& res) = 0;
    virtual bool OpenNext() = 0;
    virtual bool OpenPrevious() = 0;
    // What the navigation buttons show: whether there is a neighbour, and "position/count" in the tab.
    virtual bool HasNext(const CourseResPtr& res) = 0;
    virtual bool HasPrevious(const CourseResPtr& res) = 0;
    virtual int GetResIndex(const CourseResPtr& res) = 0;
    virtual int GetResCount(const CourseResPtr& res) = 0;
};
