/*
 * Routes a skinned window's messages, sets up its frame and keeps its size within limits. WndProc
 * offers each message to three handlers in turn, and what none of them claims goes to the
 * subclassed procedure. SetupFrame runs once the system and the dialog procedure have handled
 * creation; it reads the fields they may have changed and builds caption buttons, size, region and
 * shadow from them, in that order. After that, size changes renew the region, while mouse and
 * timer messages update the button states. The cached m_style decides which buttons exist, so it
 * has to be read again after a style change.
 */
#include "skin/SkinWnd.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/SystemFonts.h"
#include "skin/SkinAccessors.h"
#include "skin/MessageBoxFit.h"
#include "skin/SkinConfig.h"
#include "skin/SkinStatic.h"
#include "skin/ThemeManager.h"

#include <algorithm>

namespace SkinLib {

namespace {

// Undocumented messages by which the themed system draws a caption and frame of its own.
// HandleFrameDrawing answers them with the skinned frame and does not pass them on.
const UINT kUahDrawCaption = 0x00AE;
const UINT kUahDrawFrame = 0x00AF;

// Compares the whole WPARAM. A control's notification carries its code in the high word, so one
// with a non-zero code does not match even if its low word equals one of these values.
bool IsSystemCommand(WPARAM command)
{
    switch (command) {
    case SC_SIZE:
    case SC_MOVE:
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_CLOSE:
    case SC_RESTORE:
        return true;
    default:
        return false;
    }
}

std::shared_ptr<Gdiplus::Bitmap> LoadImageFile(const wchar_t* path)
{
    // The shared pointer takes ownership of the bitmap. A null result becomes an empty pointer,
    // which the setters below test for.
    return std::shared_ptr<Gdiplus::Bitmap>(Utils::LoadBitmapFile(path));
}

// The style a message box's text static paints with: every text static starts from the default one.
TextFrameStyle MessageBoxTextStyle()
{
    const std::shared_ptr<TextFrameStyle> defaults = CThemeManager::GetInstance()->GetDefaultTextFrameStyle();
    return defaults ? *defaults : TextFrameStyle();
}

} // namespace

CSkinWnd::CSkinWnd()
    : m_captionHeight(GetSkinInt(kFormTitleHeight, 41)), m_titleCentered(GetSkinInt(kFormTitleAlignCenter, 1)),
      m_captionExtra(0), m_borderWidth(GetSkinInt(kFormBorderWidth, 1)),
      m_cornerRadius(GetSkinInt(kFormCornerRadius, 1)), m_captionBorderWidth(GetSkinInt(kFormCapBorderWidth, 1)),
      m_drawBorder(GetSkinInt(kFormBorderDraw, 1)), m_drawCaptionBorder(GetSkinInt(kFormCapBorder, 1)), m_drawTitle(1),
      m_bottomExtra(0), m_borderPadding(GetSkinInt(kFromBorderPadding, 3)), m_captionColorStart(0),
      m_captionColorEnd(0), m_captionBorderColor(GetSkinArgb(kFormCapBorderColor, RGB(82, 197, 226))),
      m_clientColorStart(0), m_clientColorEnd(0), m_pictureBack(GetSkinInt(kFormPictureBack, 0)), m_sizeToBackImage(0),
      m_clientPicture(0), m_drawShadow(GetSkinInt(kFormDrawShadow, 1)),
      m_borderColor(GetSkinArgb(kFormBorderColor, RGB(242, 242, 241))), m_shadowSize(5), m_shadowSharpness(9),
      m_shadowDarkness(100), m_shadowOffsetX(1), m_shadowOffsetY(2), m_shadowColor(0x323232), m_useShadowImage(1),
      m_showLogo(1), m_backgroundCallback(nullptr), m_style(0), m_exStyle(0), m_showSkinButton(0), m_showMenuButton(0),
      m_clickExpired(0), m_dragAnywhere(0), m_systemMenu(1),
      m_captionFont(Utils::SystemFonts::GetInstance()->Caption()), m_titleRect(), m_logoWidth(0), m_logoHeight(0),
      m_logoX(0), m_logoY(0), m_mouseDown(0), m_active(1), m_minTrackWidth(-1), m_minTrackHeight(-1), m_maxWidth(0),
      m_maxHeight(0), m_windowRegion(nullptr), m_scrollBarWidth(0), m_resizeZones(), m_logoRect(), m_captionRect(),
      m_ncTracking(0)
{
    // Makes a non-zero border width odd: 2 becomes 3, 4 becomes 5 and 1 stays. 0 remains 0,
    // meaning no border.
    if (m_borderWidth != 0)
        m_borderWidth |= 1;
    // The padding must cover the corner radius and both border widths, so it is raised to the
    // largest of them: a padding of 3 with a radius of 5 becomes 5. This has to follow the
    // rounding above to see the final border width.
    m_borderPadding = std::max({m_borderPadding, m_cornerRadius, m_borderWidth, m_captionBorderWidth});
    GetSkinArgbPair(kFormBackColorStart, kFormBackColorEnd, RGB(8, 173, 218), m_captionColorStart, m_captionColorEnd);
    GetSkinArgbPair(kClientColorStart, kClientColorEnd, RGB(237, 237, 237), m_clientColorStart, m_clientColorEnd);

    const CSkinConfig* config = CSkinConfig::GetInstance();
    m_images[kLogo] = config->GetImage(kImageLogo);
    m_images[kMaximize] = config->GetImage(kImageButtonMaxi);
    m_images[kMinimize] = config->GetImage(kImageButtonMini);
    m_images[kClose] = config->GetImage(kImageButtonClose);
    m_images[kRestore] = config->GetImage(kImageButtonRestore);
    m_images[kMenu] = config->GetImage(kImageButtonMenu);
    m_images[kSkin] = config->GetImage(kImageButtonSkin);
    m_scrollBarWidth = config->GetScrollBarCellSize().cx;

    RECT workArea = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    // The upper size limits start as the primary monitor's work area. OnGetMinMaxInfo and OnSizing
    // both enforce them.
    m_maxWidth = workArea.right - workArea.left;
    m_maxHeight = workArea.bottom - workArea.top;
}

CSkinWnd::~CSkinWnd()
{
    m_shadow.reset();
    m_sysButtons.clear();
    // The window owns its region and deletes it with itself.
    m_windowRegion = nullptr;
    m_icon.Release();
    m_pictureCache.reset();
}

void CSkinWnd::OnSubclassed(HWND wnd)
{
    m_wnd = wnd;
    AttachScrollBars();
}

void CSkinWnd::SetBackImage(const wchar_t* path)
{
    m_backImage = LoadImageFile(path);
    m_pictureCache.reset();
    // Set even when the file could not be loaded, so SetupFrame also checks the image before
    // taking its size. The window is resized there, not here.
    m_sizeToBackImage = 1;
}

void CSkinWnd::SetClientImage(const wchar_t* path)
{
    m_clientImage = LoadImageFile(path);
}

BOOL CSkinWnd::SetLogoImage(const wchar_t* path)
{
    // Loaded into a local first, so that a failed load leaves the current logo in place.
    auto image = LoadImageFile(path);
    if (!image)
        return FALSE;
    m_images[kLogo] = image;
    return TRUE;
}

BOOL CSkinWnd::SetTitleIcon(const wchar_t* path)
{
    auto image = LoadImageFile(path);
    if (!image)
        return FALSE;
    m_images[kTitleIcon] = image;
    return TRUE;
}

LRESULT CSkinWnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handler may write the result and still return false, as WM_NCPAINT and WM_SIZING can. The
    // value counts only when a handler claims the message; otherwise the base class gives the
    // answer.
    LRESULT result = 0;
    if (FollowSystemHandling(message, wParam, lParam, result) || HandleFrameDrawing(message, wParam, lParam, result) ||
        HandleFrameInput(message, wParam, lParam, result))
        return result;
    return CSubClassWnd::WndProc(message, wParam, lParam);
}

// Each case lets the subclassed procedure act first and returns its result, then adds the skin's
// part. Reversing that order would let the system or the dialog procedure overwrite the skin's
// work.
bool CSkinWnd::FollowSystemHandling(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_CREATE:
        // A dialog's frame is set up once its controls exist, at WM_INITDIALOG.
        if (IsDialogWindow(m_wnd))
            return false;
        result = CSubClassWnd::WndProc(message, wParam, lParam);
        if (IsSkinEnabled())
            SetupFrame();
        return true;
    case WM_INITDIALOG:
        result = CSubClassWnd::WndProc(message, wParam, lParam);
        // The dialog procedure may have destroyed the window while handling the message, so the
        // handle is checked before the frame is set up.
        if (IsSkinEnabled() && ::IsWindow(m_wnd)) {
            SetupFrame();
            // The text is fitted after SetupFrame, which may itself change the window's size.
            if (IsSystemMessageBox(m_wnd))
                FitMessageBoxText(m_wnd, CSkinStatic::PaintFont(MessageBoxTextStyle()));
        }
        return true;
    case WM_GETMINMAXINFO:
        result = CSubClassWnd::WndProc(message, wParam, lParam);
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return true;
    case WM_SETTEXT:
        // The system's handling draws its own caption straight onto the frame, with no WM_NCPAINT: the
        // skinned one is painted over it at once.
        result = CSubClassWnd::WndProc(message, wParam, lParam);
        if (IsSkinEnabled())
            OnNcPaint();
        return true;
    default:
        return false;
    }
}

bool CSkinWnd::HandleFrameDrawing(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_NCCALCSIZE:
        // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the full mask
        // keeps out a window that merely has a border.
        if ((::GetWindowLongW(m_wnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION)
            return false;
        result = OnNcCalcSize(static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
        return true;
    case WM_NCHITTEST: {
        RECT window = {};
        ::GetWindowRect(m_wnd, &window);
        // Screen coordinates are negative on a monitor left of or above the primary one, so the
        // words are sign-extended: 0xFFF6 is -10, which in a window starting at -100 gives 90.
        // OnNcHitTest receives window coordinates.
        POINT point = {static_cast<short>(LOWORD(lParam)) - window.left,
                       static_cast<short>(HIWORD(lParam)) - window.top};
        result = OnNcHitTest(&point);
        return true;
    }
    case WM_NCPAINT:
        result = 0;
        // When nothing was painted the message stays unclaimed, and the subclassed procedure
        // paints the frame.
        return OnNcPaint() != FALSE;
    case WM_NCACTIVATE:
        m_active = wParam != 0;
        // Default handling would draw the system's caption, so it runs only when the skin did not
        // paint. TRUE lets the system go on with the change of activation.
        result = OnNcPaint() ? TRUE : CSubClassWnd::WndProc(message, wParam, lParam);
        return true;
    case kUahDrawCaption:
    case kUahDrawFrame:
    case WM_UNINITMENUPOPUP:
        OnNcPaint();
        result = 0;
        return true;
    case WM_SIZING:
        result = TRUE;
        // TRUE tells the system that the rectangle was changed. An unchanged one goes on to the
        // subclassed procedure, which may set limits of its own.
        return OnSizing(static_cast<UINT>(wParam), reinterpret_cast<RECT*>(lParam)) != FALSE;
    default:
        return false;
    }
}

bool CSkinWnd::HandleFrameInput(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_NCMOUSEMOVE:
        OnNcMouseMove(static_cast<UINT>(wParam), lParam);
        return true;
    case WM_NCMOUSELEAVE:
        // Tracking ends with the leave, so the next move over the frame starts it again.
        OnNcMouseLeave();
        return false;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // Set before the handler runs, because the button states tell a press from a hover by this
        // flag.
        m_mouseDown = 1;
        m_active = 1;
        return OnNcLButtonDown(static_cast<UINT>(wParam), lParam) != FALSE;
    case WM_NCLBUTTONUP:
        m_mouseDown = 0;
        OnNcLButtonUp(static_cast<UINT>(wParam), lParam);
        return true;
    case WM_NCRBUTTONUP:
        return OnNcRButtonUp(static_cast<UINT>(wParam), lParam) != FALSE;
    case WM_LBUTTONUP:
        // A press on the frame may be released over the client area, which sends no
        // WM_NCLBUTTONUP. Clearing the flag here keeps a button from still counting as pressed;
        // the client still gets the message.
        m_mouseDown = 0;
        return false;
    case WM_COMMAND:
        // The system menu that a right click on the caption shows answers with WM_COMMAND.
        if (!IsSystemCommand(wParam))
            return false;
        ::SendMessageW(m_wnd, WM_SYSCOMMAND, wParam, lParam);
        return true;
    case WM_TIMER:
        return OnTimer(wParam) != FALSE;
    default:
        return false;
    }
}

// A window without a full caption gets no buttons and no new size, but still its region and,
// unless it is a child, its shadow.
void CSkinWnd::SetupFrame()
{
    m_style = static_cast<DWORD>(::GetWindowLongW(m_wnd, GWL_STYLE));
    m_exStyle = static_cast<DWORD>(::GetWindowLongW(m_wnd, GWL_EXSTYLE));
    if ((m_style & WS_CAPTION) == WS_CAPTION) {
        RECT window = {};
        ::GetWindowRect(m_wnd, &window);
        int width = window.right - window.left;
        int height = window.bottom - window.top;
        if (m_sizeToBackImage && m_backImage) {
            // A window as large as its picture must not be resized or maximised. The style is read
            // again below so that CreateSysButtons leaves out the maximise button.
            ModifyStyle(WS_THICKFRAME | WS_MAXIMIZEBOX, 0);
            width = static_cast<int>(m_backImage->GetWidth());
            height = static_cast<int>(m_backImage->GetHeight());
        }
        m_style = static_cast<DWORD>(::GetWindowLongW(m_wnd, GWL_STYLE));
        CreateSysButtons();
        if (!m_sizeToBackImage) {
            // The window grows by as much as the skin's caption is taller than the system's, so
            // that the extra height is not taken from the client area. With system parts of 23, 1
            // and 4 and a caption of 41 it grows by 13; a lower caption does not shrink it.
            const int systemCaption =
                ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYBORDER) + ::GetSystemMetrics(SM_CYFRAME);
            if (m_captionHeight > systemCaption)
                height += m_captionHeight - systemCaption;
        }
        // The frame is recomputed with the new size, so that the window takes this frame's borders even
        // when its size does not change.
        ::SetWindowPos(m_wnd, nullptr, 0, 0, width, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_FRAMECHANGED);
    }
    // While minimised, the window rectangle is not that of the restored window, so a region cut
    // from it would have the wrong size.
    if (!::IsIconic(m_wnd))
        UpdateWindowRegion();
    // The test for an existing shadow keeps a second set-up from creating another one.
    if ((m_style & WS_CHILD) == 0 && m_drawShadow && !m_shadow) {
        m_shadow = std::make_shared<Utils::CShadowWnd>(TRUE);
        m_shadow->Create(m_wnd);
        m_shadow->SetPosition(m_shadowOffsetX, m_shadowOffsetY);
        // A size outside -20 to 20 is not passed on, and the shadow keeps the one it has.
        // Sharpness and darkness below follow the same rule with their own ranges.
        if (m_shadowSize >= -20 && m_shadowSize <= 20)
            m_shadow->SetSize(m_shadowSize);
        if (m_shadowSharpness >= 0 && m_shadowSharpness <= 20)
            m_shadow->SetSharpness(m_shadowSharpness);
        if (m_shadowDarkness >= 0 && m_shadowDarkness <= 255)
            m_shadow->SetDarkness(m_shadowDarkness);
        m_shadow->SetColor(m_shadowColor);
        const CSkinConfig* config = CSkinConfig::GetInstance();
        m_shadow->SetImage(m_useShadowImage ? config->GetShadowImage() : nullptr, config->GetShadowMargins());
        m_shadow->Update(m_wnd);
        // The shadow shows itself on creation; a dialog not shown yet gets it when it is shown.
        if (!::IsWindowVisible(m_wnd))
            m_shadow->Show(m_wnd, false);
    }
}

// Rebuilds the list from m_style and the two show flags, so both have to be current. The buttons
// keep a plain pointer to this object and must not be used after it is gone.
void CSkinWnd::CreateSysButtons()
{
    m_sysButtons.clear();
    if ((m_style & WS_CAPTION) != WS_CAPTION)
        return;
    m_sysButtons.push_back(std::make_shared<CNcSysButton>(this, CNcSysButton::kClose));
    if (m_style & WS_MAXIMIZEBOX)
        m_sysButtons.push_back(std::make_shared<CNcSysButton>(this, CNcSysButton::kMaxRestore));
    if (m_style & WS_MINIMIZEBOX)
        m_sysButtons.push_back(std::make_shared<CNcSysButton>(this, CNcSysButton::kMinimize));
    if (m_showMenuButton)
        m_sysButtons.push_back(std::make_shared<CNcSysButton>(this, CNcSysButton::kMenu));
    if (m_showSkinButton)
        m_sysButtons.push_back(std::make_shared<CNcSysButton>(this, CNcSysButton::kSkin));
}

void CSkinWnd::UpdateWindowRegion()
{
    if (::GetWindowLongW(m_wnd, GWL_STYLE) & WS_CHILD)
        return;
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    if (width <= 0 || height <= 0)
        return;
    // A radius of 0 or 1 gives an ellipse of 0 and so square corners; 6 gives 5. The region below
    // is made one pixel larger each way because CreateRoundRectRgn leaves out its right and bottom
    // edge.
    const int ellipse = m_cornerRadius != 0 ? m_cornerRadius - 1 : 0;
    // The system owns the region once it is set and deletes the one it replaces.
    m_windowRegion = ::CreateRoundRectRgn(0, 0, width + 1, height + 1, ellipse, ellipse);
    ::SetWindowRgn(m_wnd, m_windowRegion, TRUE);
}

int CSkinWnd::OnSize(UINT, int, int)
{
    UpdateWindowRegion();
    // A vertical gradient depends on the full height, so the whole background is drawn again;
    // repainting just the newly exposed part would leave a seam. A single colour does not need
    // this.
    if (m_clientColorStart != m_clientColorEnd) {
        Win32xx::CClientDC dc(m_wnd);
        OnEraseBkgnd(&dc);
    }
    return 0;
}

void CSkinWnd::OnGetMinMaxInfo(MINMAXINFO* info)
{
    if ((::GetWindowLongW(m_wnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION || info == nullptr)
        return;
    RECT workArea = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    // The minimum is first raised to the dialog's own value, where -1 or 0 means none, and then
    // cut to the maximum. The maximum therefore wins: a minimum of 2000 with a limit of 1920 ends
    // as 1920.
    if (m_minTrackWidth > 0)
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, m_minTrackWidth);
    if (m_minTrackHeight > 0)
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, m_minTrackHeight);
    info->ptMinTrackSize.x = std::min<LONG>(info->ptMinTrackSize.x, m_maxWidth);
    info->ptMinTrackSize.y = std::min<LONG>(info->ptMinTrackSize.y, m_maxHeight);
    // The system may place a maximised window slightly outside the screen to hide its borders, for
    // example at -8. This frame draws its own, so the position is moved back to the work area's
    // edge.
    info->ptMaxPosition.x = std::max<LONG>(info->ptMaxPosition.x, workArea.left);
    info->ptMaxPosition.y = std::max<LONG>(info->ptMaxPosition.y, workArea.top);
    info->ptMaxSize.x = std::min<LONG>(info->ptMaxSize.x, std::min<LONG>(workArea.right - workArea.left, m_maxWidth));
    // One pixel less than the smaller limit: a work area 1040 high allows at most 1039.
    info->ptMaxSize.y =
        std::min<LONG>(info->ptMaxSize.y, std::min<LONG>(workArea.bottom - workArea.top, m_maxHeight) - 1);
}

BOOL CSkinWnd::OnSizing(UINT edge, RECT* rect)
{
    BOOL changed = FALSE;
    if (rect->right - rect->left > m_maxWidth) {
        // The dragged edge gives way and the opposite one stays, or the window would slide along
        // with the mouse. With a limit of 1000 and a left edge dragged to 100 against a right edge
        // at 1300, the left edge becomes 300.
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
            rect->left = rect->right - m_maxWidth;
        else if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
            rect->right = rect->left + m_maxWidth;
        changed = TRUE;
    }
    if (rect->bottom - rect->top > m_maxHeight) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
            rect->top = rect->bottom - m_maxHeight;
        else if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
            rect->bottom = rect->top + m_maxHeight;
        changed = TRUE;
    }
    return changed;
}

BOOL CSkinWnd::OnTimer(UINT_PTR id)
{
    // Both timers are stopped at their first tick and so fire once per start. Other ids return
    // FALSE and reach the dialog's own timer handling.
    if (id == 101) {
        ::KillTimer(m_wnd, 101);
        m_clickExpired = 1;
        return TRUE;
    }
    if (id == 102) {
        ::KillTimer(m_wnd, 102);
        // Uses the cursor's position at the tick, so a button that the mouse has left in the
        // meantime loses its hover state.
        UpdateButtonStates(CursorInWindow());
        RepaintButtons();
        return TRUE;
    }
    return FALSE;
}

// Shows the window's system menu at the click. Without one, or with m_systemMenu cleared, FALSE
// passes the message on. The choice comes back as WM_COMMAND, which HandleFrameInput turns into
// WM_SYSCOMMAND.
BOOL CSkinWnd::OnNcRButtonUp(UINT, LPARAM lParam)
{
    HMENU menu = m_systemMenu ? ::GetSystemMenu(m_wnd, FALSE) : nullptr;
    if (menu == nullptr)
        return FALSE;
    const bool zoomed = ::IsZoomed(m_wnd) != FALSE;
    // The maximise box alone decides here whether Size and Maximize are offered. A maximised
    // window has both greyed and Restore enabled; in a normal one Restore is greyed.
    const bool sizable = (::GetWindowLongW(m_wnd, GWL_STYLE) & WS_MAXIMIZEBOX) != 0;
    const struct {
        UINT id;
        bool grey;
    } items[] = {
        {SC_RESTORE, !zoomed},
        {SC_MOVE, false},
        {SC_SIZE, zoomed || !sizable},
        {SC_MINIMIZE, false},
        {SC_MAXIMIZE, zoomed || !sizable},
        {SC_CLOSE, false},
    };
    for (const auto& item : items) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STATE;
        info.fState = item.grey ? MFS_GRAYED : MFS_ENABLED;
        ::SetMenuItemInfoW(menu, item.id, FALSE, &info);
    }
    ::TrackPopupMenu(menu, TPM_LEFTBUTTON, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), 0,
                     m_wnd, nullptr);
    return TRUE;
}

POINT CSkinWnd::CursorInWindow() const
{
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    // Relative to the window's top left corner, not the client area's, to match the caption
    // buttons' rectangles: a cursor at (500, 300) over a window at (400, 250) gives (100, 50).
    return POINT{cursor.x - window.left, cursor.y - window.top};
}

} // namespace SkinLib
