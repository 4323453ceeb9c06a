#pragma once

// The window of one opened resource: a borderless window over the whole screen with the resource's
// overlay (CInteractWnd) floating above it. Subclasses show the resource in it (a document viewer, a
// picture, an exercise page); this base places, shows, hides, restores and closes the window and hands
// key commands to its viewer.
//
// Lifetime: the owner (the open-resource list) makes the object and calls OpenShow once; false means no
// window came about and the owner drops the object. Close destroys overlay and window on the window's
// thread and then tells the owner, whose dropping the object may end its life: nothing of the object is
// touched after OnWindowClosed. Threads: everything on the UI thread, except KeyCommand (remote page
// control) and Close, which hands itself to the window's thread.

#include "datastore/CourseResInfo.h"
#include "framework/Wnd.h"
#include "interaction/OverlaidWindow.h"
#include "interaction/ResWndOwner.h"

#include <windows.h>

#include <memory>

class CInteractWnd;
struct ViewerHandle;

class COPenResWnd : public Win32xx::CWnd, public OverlaidWindow {
public:
    static constexpr wchar_t kClassName[] = L"VqOpenResWnd";
    // How long a close from another thread waits for the window's thread.
    static constexpr DWORD kCloseWaitMs = 5000;
    // The viewer gets the keyboard only once the windows above settled after showing: a timer of the
    // window's, so that the open returns with the resource drawn and the thread is not held meanwhile.
    static constexpr DWORD kSettleMs = 500;
    static constexpr UINT_PTR kSettleTimerId = 0x5E7;
    // Key commands are repeated this often, this far apart, for viewers that drop keys while busy.
    static constexpr int kKeyRepeats = 3;
    static constexpr DWORD kKeyRepeatGapMs = 10;
    // The window's own message: PostClose.
    static constexpr UINT kMsgPostedClose = WM_USER + 0x101;

    COPenResWnd(CourseResPtr resource, ResWndOwner* owner, int overlayKind);
    ~COPenResWnd() override;

    virtual bool IsGroupWindow() const { return false; }
    void Hide() override;
    virtual void Close();
    // Close once the message that is being handled is done: a handler of the window's own overlay or
    // page (the overlay's close button, a page row that opens another resource) must not destroy the
    // windows it runs in. Dropped with the window when it goes first.
    void PostClose();
    virtual bool OpenShow();
    virtual void Restore();
    virtual bool KeyCommand(int code);
    // WM_SIZE; nonzero when handled.
    virtual BOOL OnSize(UINT type, int cx, int cy);

    void ActivateCentreWindow() const;

    void PreRegisterClass(WNDCLASS& wc) override;
    void PreCreate(CREATESTRUCT& cs) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CourseResPtr GetResource() const { return m_resource; }
    // The resource as it was when the window was made, a copy no thread writes: other threads compare
    // this one, since the UI thread rewrites the resource's own record in place (its lesson id when the
    // exercise group takes the exercise or the lesson gets it back, its answer counts).
    const CourseResInfo& GetResourceAsOpened() const { return m_resourceAsOpened; }
    std::shared_ptr<CInteractWnd> GetOverlay() const { return m_overlay; }
    int GetOverlayKind() const { return m_overlayKind; }
    ViewerHandle* GetViewer() const { return m_viewer; }
    ResWndOwner* GetOwner() const override { return m_owner; }
    bool TakeSwallowClick() override;
    // The exercise and group windows answer these (OverlaidWindow); this window has neither page.
    XtParserPtr GetExerciseParser() const override { return nullptr; }
    XtGrpParserPtr GetGroupParser() const override { return nullptr; }
    void ZoomPage(double) override { }
    void ShowResults() override { }
    bool IsResultsShown() const override { return false; }

protected:
    // How windows show themselves in this installation (GetShowMode, 0 to 3).
    virtual int ReadShowMode() const;
    // Whether the window shows as it is made, before it covers the screen. A page shown then is laid out
    // and painted at the size the window was made with, and again once it is placed.
    virtual bool ShowsAsMade() const { return true; }
    // The lesson window's download progress through the owner, or null.
    Utils::CProgressCallback* DownloadProgress() const;
    // "资源：%s 不可用！" with the resource's title and why, over this window.
    void ShowUnavailable() const;
    // `format` ("%ls" the resource's title) as an error box over this window.
    void ShowResourceError(const wchar_t* format) const;

    CourseResPtr m_resource;
    std::shared_ptr<CInteractWnd> m_overlay;
    ResWndOwner* m_owner;
    ViewerHandle* m_viewer = nullptr;
    int m_overlayKind;
    RECT m_savedRect = {};
    int m_swallowClick = 0;

private:
    bool OpenAndShow();
    // The viewer's show started once the windows settled (the settle timer's end).
    void StartViewerShow();
    // Runs `step` with an Escape that comes meanwhile held back until it is done: the viewer waits on
    // other processes and threads with messages pumped, and an Escape handled inside would hide the
    // window and stop its viewer halfway through showing.
    template<typename Step> bool HoldingEscape(Step&& step);

    const CourseResInfo m_resourceAsOpened;

    bool m_opening = false;
    bool m_escapeWhileOpening = false;

    void CloseHere();
};
