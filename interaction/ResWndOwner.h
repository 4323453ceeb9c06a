#pragma once

// What a resource window needs of the list that holds it (the open-resource window manager): it tells
// the list when it becomes current, when it hides and when it goes, takes the progress of its download
// from it, and has the exercise pages open other resources through it.

#include "datastore/CourseResInfo.h"

class COPenResWnd;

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
};
