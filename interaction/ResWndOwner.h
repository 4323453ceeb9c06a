#pragma once

// What a resource window needs of the list that holds it (the open-resource window manager): it tells
// the list when it becomes current, when it hides and when it goes, and takes the progress of its
// download from it.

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
};
