/*
 * Runs the life of a full-screen resource window and the overlay that belongs to it: open, hide,
 * restore, close. Opening creates and shows this window first, then the overlay, and leaves the
 * viewer's show to a timer that WndProc hands to StartViewerShow. Escape hides the pair instead of
 * closing it, and Restore brings both back. The owner, when there is one, is told which window is
 * current, hidden or closed. Closing is carried out on the thread that made the window.
 */
#include "interaction/OpenResWnd.h"

#include "datastore/FileTypes.h"
#include "foundation/WindowThreadCall.h"
#include "interaction/DocViewer.h"
#include "interaction/InteractWnd.h"
#include "interaction/LayeredFrame.h"
#include "interaction/MouseClick.h"
#include "webclient/RunModeConfig.h"

#include <cwchar>

namespace {

// GetShowMode: 1 and 3 hide the resource window behind its overlay, 0 and 3 keep the overlay topmost.
bool ShowModeHidesWindow(int mode)
{
    return mode == 1 || mode == 3;
}

bool ShowModeRaisesOverlay(int mode)
{
    return mode == 0 || mode == 3;
}

// The viewer commands that make a viewer take the keyboard (and start a slide show) and give it back.
const int kViewerShowStart = 4;
const int kViewerShowEnd = 5;
// Key commands wrap at the number of viewer commands.
const int kViewerCommandCount = 18;

const wchar_t kUnavailableFormat[] =
    L"资源：%ls 不可用！\n它的文件不在本机，从服务器下载也没有成功：请检查网络连接后再打开。";
const wchar_t kMessageCaption[] = L"Olvix 客户端提示！";

bool IsPresentationMaterial(const CourseResInfo& res)
{
    // Both conditions must hold: a presentation file whose zyqf is not "1" is treated like any
    // other material, so KeyCommand repeats its commands.
    return res.zyqf == "1" && FileNameHasExt(kPresentationExtGroup, std::wstring(res.fileType.c_str()));
}

bool IsWindowsVistaOrLater()
{
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const BOOL ok = GetVersionExW(&version);
#pragma GCC diagnostic pop
    return ok && version.dwMajorVersion >= 6;
}

} // namespace

COPenResWnd::COPenResWnd(CourseResPtr resource, ResWndOwner* owner, int overlayKind)
    : m_resource(std::move(resource)), m_owner(owner), m_overlayKind(overlayKind),
      m_resourceAsOpened(m_resource ? *m_resource : CourseResInfo())
{
    // Only the overlay object is made here; its window comes in OpenAndShow, after this one
    // exists.
    m_overlay = std::make_shared<CInteractWnd>(this, overlayKind, m_resource);
}

COPenResWnd::~COPenResWnd()
{
    CloseDocViewer(m_viewer);
    m_overlay.reset();
    m_resource.reset();
}

void COPenResWnd::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

void COPenResWnd::PreCreate(CREATESTRUCT& cs)
{
    cs.lpszClass = kClassName;
    cs.style = WS_POPUP | WS_BORDER | WS_SYSMENU | (ShowsAsMade() ? WS_VISIBLE : 0);
    cs.dwExStyle |= WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
}

// Runs a step during which window messages may be handled. WndProc only notes an Escape that
// arrives meanwhile, so Hide cannot run halfway through the step. The key is posted again
// afterwards, with m_opening already cleared, and then hides the window. It is dropped if the step
// failed or the window is gone.
template<typename Step> bool COPenResWnd::HoldingEscape(Step&& step)
{
    m_opening = true;
    const bool done = step();
    m_opening = false;
    if (m_escapeWhileOpening && done && IsWindow())
        PostMessage(WM_KEYUP, VK_ESCAPE, 0);
    m_escapeWhileOpening = false;
    return done;
}

bool COPenResWnd::OpenShow()
{
    return HoldingEscape([this] { return OpenAndShow(); });
}

bool COPenResWnd::OpenAndShow()
{
    if (!Create(nullptr))
        return false;
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    MoveWindow(-2, -2, cx + 4, cy + 4, TRUE);
    if (m_owner)
        m_owner->SetCurrentWindow(this);
    SetWindowPos(HWND_TOP, 0, 0, cx + 4, cy + 4, SWP_SHOWWINDOW);
    // Modes 0 and 2 leave the window visible; mode 2 also leaves the overlay out of the topmost
    // band.
    const int mode = ReadShowMode();
    if (ShowModeHidesWindow(mode))
        ShowWindow(SW_HIDE);
    SetForegroundWindow();
    // The overlay is drawn and handed to the screen once, as it shows, with its navigation as the tab has it.
    m_overlay->Create(nullptr);
    if (CLayeredFrame* frame = m_overlay->GetFrame())
        frame->RefreshNavButtons();
    // Shown without activation, as ActivateCentreWindow decides below which window gets the
    // foreground.
    m_overlay->ShowWindow(SW_SHOWNOACTIVATE);
    if (ShowModeRaisesOverlay(mode))
        m_overlay->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW);
    ActivateCentreWindow();
    // The resource is drawn now, not once the message loop gets to it after the wait: the wait is for
    // the viewer's keyboard alone, and a window without a viewer (a picture, an exercise) has none.
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (m_viewer)
        SetTimer(kSettleTimerId, kSettleMs, nullptr);
    return true;
}

void COPenResWnd::StartViewerShow()
{
    // A window timer repeats until killed, so without this the show would be started again every
    // kSettleMs.
    KillTimer(kSettleTimerId);
    if (m_viewer)
        HoldingEscape([this] {
            DocViewerCommand(kViewerShowStart, m_viewer);
            // True lets an Escape noted during the command be posted again.
            return true;
        });
}

void COPenResWnd::Hide()
{
    // As a close does: a run goes on only where the teacher sees it. A show still waiting for the windows
    // to settle does not start.
    m_overlay->EndRunsBeforeHiding();
    KillTimer(kSettleTimerId);
    // The viewer ends its show while its window is still visible.
    if (m_viewer)
        DocViewerCommand(kViewerShowEnd, m_viewer);
    m_savedRect = {-2, -2, GetSystemMetrics(SM_CXSCREEN) + 2, GetSystemMetrics(SM_CYSCREEN) + 2};
    ShowWindow(SW_HIDE);
    if (m_overlay->IsWindow())
        m_overlay->ShowWindow(SW_HIDE);
    m_overlay->OnHostHidden();
    if (m_owner)
        m_owner->OnWindowHidden(this);
}

void COPenResWnd::Restore()
{
    ShowWindow(SW_SHOW);
    SetWindowPos(HWND_TOP, m_savedRect.left, m_savedRect.top, m_savedRect.right, m_savedRect.bottom, SWP_NOMOVE);
    SetForegroundWindow();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The overlay goes topmost here in every show mode, unlike on opening, where only modes 0 and
    // 3 do so.
    if (m_overlay->IsWindow()) {
        m_overlay->ShowWindow(SW_SHOW);
        m_overlay->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW);
    }
    ActivateCentreWindow();
    m_overlay->OnHostRestored();
    if (m_owner)
        m_owner->SetCurrentWindow(this);
    if (m_viewer)
        DocViewerCommand(kViewerShowStart, m_viewer);
    if (m_resource && FileNameHasExt(kSpreadsheetExtGroup, std::wstring(m_resource->fileType.c_str()))) {
        const RECT rect = GetWindowRect();
        MouseClickAt((rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2);
        // Marks the click just injected, so that one call of TakeSwallowClick reports it.
        if (IsWindowsVistaOrLater())
            m_swallowClick = 1;
    }
}

void COPenResWnd::Close()
{
    const HWND wnd = GetHwnd();
    // Without a window there is no thread to switch to, and the close runs on the caller's.
    if (wnd && GetWindowThreadProcessId(wnd, nullptr) != GetCurrentThreadId()) {
        // Windows belong to the thread that made them: a close from the classroom server runs there.
        Utils::CallOnWindowThread(
            wnd, [this] { CloseHere(); }, kCloseWaitMs);
        return;
    }
    CloseHere();
}

void COPenResWnd::PostClose()
{
    // Returns at once; the close runs when the message loop reaches the message, not inside the
    // caller's handler.
    PostMessage(kMsgPostedClose);
}

void COPenResWnd::CloseHere()
{
    CloseDocViewer(m_viewer);
    // Cleared so that the destructor does not close the same viewer a second time.
    m_viewer = nullptr;
    if (m_overlay->IsWindow())
        m_overlay->Destroy();
    Destroy();
    // Comes last: no member is read after the owner has been told.
    if (m_owner)
        m_owner->OnWindowClosed(this);
}

bool COPenResWnd::KeyCommand(int code)
{
    if (!IsWindowVisible() || IsIconic())
        return false;
    ActivateCentreWindow();
    // Code 22, for example, becomes 22 % 18 = 4, the command that starts the show.
    code %= kViewerCommandCount;
    DocViewerCommand(code, m_viewer);
    if (!m_resource || IsPresentationMaterial(*m_resource))
        return true;
    // Counts from 1 because the command was already sent once above, making kKeyRepeats sends in
    // all. The calling thread sleeps through the gaps. Presentations, and windows without a
    // resource, get the single send.
    for (int repeat = 1; repeat < kKeyRepeats; ++repeat) {
        Sleep(kKeyRepeatGapMs);
        DocViewerCommand(code, m_viewer);
    }
    return true;
}

BOOL COPenResWnd::OnSize(UINT, int, int)
{
    // FALSE lets WM_SIZE go on to the default handling; a nonzero result would end it in WndProc.
    return FALSE;
}

void COPenResWnd::ActivateCentreWindow() const
{
    const RECT client = GetClientRect();
    // WindowFromPoint expects screen coordinates. The client centre serves because the window
    // covers the screen from about its origin. Whatever visible window lies there gets the
    // foreground, which need not be this one.
    const POINT centre = {client.right / 2, client.bottom / 2};
    if (HWND target = WindowFromPoint(centre))
        ::SetForegroundWindow(target);
}

bool COPenResWnd::TakeSwallowClick()
{
    const bool set = m_swallowClick != 0;
    // Reading clears the mark, so a second call returns false until Restore sets it again.
    m_swallowClick = 0;
    return set;
}

int COPenResWnd::ReadShowMode() const
{
    return GetShowMode();
}

Utils::CProgressCallback* COPenResWnd::DownloadProgress() const
{
    return m_owner ? m_owner->GetDownloadProgress() : nullptr;
}

void COPenResWnd::ShowUnavailable() const
{
    ShowResourceError(kUnavailableFormat);
}

void COPenResWnd::ShowResourceError(const wchar_t* format) const
{
    wchar_t text[512];
    // The format must take exactly one wide string, the title, which is empty without a resource.
    swprintf(text, sizeof(text) / sizeof(text[0]), format, m_resource ? m_resource->title.c_str() : L"");
    MessageBoxW(GetHwnd(), text, kMessageCaption, MB_ICONERROR);
}

LRESULT COPenResWnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))
            return 0;
        break;
    case kMsgPostedClose:
        Close();
        return 0;
    case WM_TIMER:
        if (wParam == kSettleTimerId) {
            StartViewerShow();
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_ESCAPE) {
            // During HoldingEscape the key is only noted; otherwise it hides the window at once.
            // Either way it does not reach the default handling.
            if (m_opening)
                m_escapeWhileOpening = true;
            else
                Hide();
            return 0;
        }
        break;
    default:
        break;
    }
    return WndProcDefault(message, wParam, lParam);
}
