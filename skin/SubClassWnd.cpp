/*
 * Routes the messages of a skinned window to its skin object. SkinWindowProc looks the window up
 * in one map and, while the skin is enabled, hands the message to WndProc, which calls a virtual
 * handler and goes on to the previous procedure unless the handler claims the message.
 * Notifications that reach a parent are first offered to the child's own object. SubclassWindow
 * fills the map and swaps the procedure, and Unsubclass undoes both; WM_DESTROY triggers
 * Unsubclass, but the object itself stays alive until its owner deletes it.
 */
#include "skin/SubClassWnd.h"

#include "foundation/MemDC.h"
#include "skin/SkinAccessors.h"
#include "skin/SkinConfig.h"
#include "skin/SkinScrollBar.h"
#include "skin/WndProcChain.h"

#include <map>

namespace SkinLib {

namespace {

const wchar_t kPrevProcProperty[] = L"SkinLib.PrevWndProc";

std::map<HWND, CSubClassWnd*>& Map()
{
    static std::map<HWND, CSubClassWnd*> map;
    return map;
}

// The child a parent's notification is about, or null when it is not reflected.
HWND ReflectionTarget(HWND parent, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The first group names the control by its identifier in wParam, the second by its handle in
    // lParam. Scroll messages from a window's own scroll bars have a null lParam, so they are not
    // reflected.
    switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
        return ::GetDlgItem(parent, static_cast<int>(wParam));
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<HWND>(lParam);
    case WM_PARENTNOTIFY:
        // These two events carry the child's handle in lParam; for a mouse click it holds
        // coordinates, which must not be read as a window.
        if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY)
            return reinterpret_cast<HWND>(lParam);
        return nullptr;
    default:
        return nullptr;
    }
}

// The WM_CTLCOLOR values from EDIT to STATIC are consecutive, so a range test covers them. A
// message added here also needs a case in ReflectionTarget, or no child is found for it.
bool IsReflected(UINT message)
{
    switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
        return true;
    default:
        return message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC;
    }
}

// Gives 0 when there is no child, no skin object or no interest, so WndProc treats the three alike
// and goes on to the previous procedure.
LRESULT ReflectToChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND child = ReflectionTarget(parent, message, wParam, lParam);
    if (child == nullptr)
        return 0;
    CSubClassWnd* object = SubClassMap::Find(child);
    return object != nullptr ? object->OnReflectedMessage(message, wParam, lParam) : 0;
}

} // namespace

namespace SubClassMap {

CSubClassWnd* Find(HWND wnd)
{
    // Uses find rather than operator[], so looking up an unskinned window adds no null entry.
    auto it = Map().find(wnd);
    return it != Map().end() ? it->second : nullptr;
}

void Set(HWND wnd, CSubClassWnd* object)
{
    Map()[wnd] = object;
}

void Erase(HWND wnd)
{
    Map().erase(wnd);
}

size_t Count()
{
    return Map().size();
}

} // namespace SubClassMap

CSubClassWnd::CSubClassWnd() : m_wnd(nullptr), m_prevWndProc(nullptr), m_skinEnabled(1), m_skinScrollBars(0)
{
}

// After WM_DESTROY the map entry is already gone and Unsubclass returns at once. Otherwise it runs
// here, and its virtual calls reach the CSubClassWnd versions because the derived part is already
// destroyed.
CSubClassWnd::~CSubClassWnd()
{
    if (m_wnd != nullptr) {
        Unsubclass(this);
        m_wnd = nullptr;
        m_prevWndProc = nullptr;
    }
}

Win32xx::CString CSubClassWnd::GetClassName()
{
    return L"CSubClassWnd";
}

int CSubClassWnd::OnEraseBkgnd(Win32xx::CDC*)
{
    return 0;
}

int CSubClassWnd::OnSize(UINT, int, int)
{
    return 0;
}

int CSubClassWnd::OnMouseMove(UINT, POINT*)
{
    return 0;
}

int CSubClassWnd::OnMouseHover(UINT, POINT*)
{
    return 0;
}

int CSubClassWnd::OnMouseLeave()
{
    return 0;
}

// An override that returns non-zero keeps WM_PAINT from the previous procedure, so it must
// validate the window itself, for example with BeginPaint and EndPaint, or Windows keeps sending
// the message.
int CSubClassWnd::OnPaint()
{
    return 0;
}

void CSubClassWnd::OnWinIniChange(WPARAM, LPARAM)
{
}

void CSubClassWnd::SetHwnd(HWND wnd)
{
    m_wnd = wnd;
}

int CSubClassWnd::AttachScrollBars()
{
    m_skinScrollBars = AttachSkinScrollBars(m_wnd) ? 1 : 0;
    return m_skinScrollBars;
}

void CSubClassWnd::OnSubclassed(HWND wnd)
{
    m_wnd = wnd;
}

void CSubClassWnd::DetachScrollBars()
{
    // The flag limits this to scroll bars that were really replaced, and clearing it makes a
    // second call do nothing.
    if (m_skinScrollBars) {
        DetachSkinScrollBars(m_wnd);
        m_skinScrollBars = 0;
    }
}

void CSubClassWnd::OnUnsubclassed()
{
}

void CSubClassWnd::OnDetaching()
{
}

void CSubClassWnd::OnDetached()
{
}

BOOL CSubClassWnd::IsSkinEnabled()
{
    return m_skinEnabled;
}

void CSubClassWnd::EnableSkin(BOOL enable)
{
    m_skinEnabled = enable;
    ::InvalidateRect(m_wnd, nullptr, TRUE);
}

LRESULT CSubClassWnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))))
            return 0;
        break;
    case WM_PAINT:
        if (OnPaint())
            return 0;
        break;
    case WM_ERASEBKGND:
        if (wParam != 0) {
            Win32xx::CDC dc(reinterpret_cast<HDC>(wParam));
            const int result = OnEraseBkgnd(&dc);
            // The DC belongs to the sender, so the handle is taken out before the local wrapper is
            // destroyed.
            dc.Detach();
            if (result)
                return result;
        }
        break;
    case WM_WININICHANGE:
        OnWinIniChange(wParam, lParam);
        break;
    case WM_MOUSEMOVE:
        // Skips the handler when the left button alone is down; with Ctrl held as well, wParam is
        // no longer equal to MK_LBUTTON and the handler runs.
        if (wParam != MK_LBUTTON) {
            // The casts through short keep the sign: a low word of 0xFFFF becomes -1, not 65535,
            // which matters when the mouse is captured and moves left of the window.
            POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (OnMouseMove(static_cast<UINT>(wParam), &point))
                return 0;
        }
        break;
    case WM_MOUSEHOVER: {
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (OnMouseHover(static_cast<UINT>(wParam), &point))
            return 0;
        break;
    }
    case WM_MOUSELEAVE:
        if (OnMouseLeave())
            return 0;
        break;
    default:
        if (IsReflected(message)) {
            const LRESULT result = ReflectToChild(m_wnd, message, wParam, lParam);
            if (result != 0)
                return result;
        }
        break;
    }
    return CallPrevWindowProc(message, wParam, lParam);
}

LRESULT CSubClassWnd::OnReflectedMessage(UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CSubClassWnd::CallPrevWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Covers an object whose previous procedure has not been stored, as before SubclassWindow or
    // after it was called with null.
    if (m_prevWndProc == nullptr)
        return ::DefWindowProcW(m_wnd, message, wParam, lParam);
    return ::CallWindowProcW(m_prevWndProc, m_wnd, message, wParam, lParam);
}

BOOL CSubClassWnd::SubclassWindow(HWND wnd)
{
    if (wnd == nullptr) {
        if (m_wnd != nullptr)
            Unsubclass(this);
        m_wnd = nullptr;
        m_prevWndProc = nullptr;
        return TRUE;
    }
    if (m_wnd != nullptr || !::IsWindow(wnd))
        return FALSE;
    // The window keeps the object it has: the result is TRUE, yet this object stays unattached and
    // its GetHwnd remains null.
    if (SubClassMap::Find(wnd) != nullptr)
        return TRUE;
    // The entry and m_wnd come before the procedure swap, because SkinWindowProc finds the object
    // through the map. OnSubclassed comes last, so overrides see the previous procedure already
    // stored.
    SubClassMap::Set(wnd, this);
    SetHwnd(wnd);
    m_prevWndProc = WndProcChain::Install(wnd, SkinWindowProc, kPrevProcProperty);
    OnSubclassed(wnd);
    return TRUE;
}

void CSubClassWnd::Unsubclass(CSubClassWnd* object)
{
    HWND wnd = object->m_wnd;
    // Only the object registered for the window may take it off; this also turns a repeated call
    // into a no-op. m_wnd is left set, and the callers that want to reuse the object clear it.
    if (wnd == nullptr || SubClassMap::Find(wnd) != object)
        return;
    object->DetachScrollBars();
    WndProcChain::Remove(wnd, SkinWindowProc, object->m_prevWndProc, kPrevProcProperty);
    SubClassMap::Erase(wnd);
    object->OnUnsubclassed();
}

CSubClassWnd* CSubClassWnd::GetParentSkinObject() const
{
    return SubClassMap::Find(::GetParent(m_wnd));
}

CSubClassWnd* CSubClassWnd::GetDialogSkinObject() const
{
    for (HWND wnd = ::GetParent(m_wnd); wnd != nullptr; wnd = ::GetParent(wnd)) {
        // The nearest dialog ends the search even if it has no skin object; the result is then
        // null and dialogs further up are not tried.
        if (IsDialogWindow(wnd))
            return SubClassMap::Find(wnd);
    }
    return nullptr;
}

BOOL CSubClassWnd::ModifyStyle(DWORD remove, DWORD add)
{
    if (m_wnd == nullptr)
        return FALSE;
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_wnd, GWL_STYLE));
    // Bits in both masks end up set: style 5 with remove 4 and add 4 stays 5, and the result is
    // FALSE. After changing frame styles the caller still has to call SetWindowPos with
    // SWP_FRAMECHANGED.
    const DWORD newStyle = (style & ~remove) | add;
    if (newStyle == style)
        return FALSE;
    ::SetWindowLongW(m_wnd, GWL_STYLE, static_cast<LONG>(newStyle));
    return TRUE;
}

bool CSubClassWnd::GetClientRectNormalized(RECT* rect) const
{
    ::GetClientRect(m_wnd, rect);
    if (rect->right < rect->left)
        rect->right = rect->left;
    if (rect->bottom < rect->top)
        rect->bottom = rect->top;
    return rect->right > rect->left && rect->bottom > rect->top;
}

Win32xx::CString CSubClassWnd::GetWindowText() const
{
    wchar_t text[1024] = {};
    ::GetWindowTextW(m_wnd, text, 1024);
    return Win32xx::CString(text);
}

LRESULT CALLBACK SkinWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CSubClassWnd* object = SubClassMap::Find(wnd);
    if (object == nullptr)
        return WndProcChain::Forward(wnd, message, wParam, lParam, kPrevProcProperty);
    if (message == WM_DESTROY) {
        // The previous procedure is copied first, so the object is not needed after Unsubclass.
        // WM_DESTROY therefore never reaches the object's WndProc from here; cleanup belongs in
        // OnUnsubclassed.
        WNDPROC previous = object->m_prevWndProc;
        CSubClassWnd::Unsubclass(object);
        return ::CallWindowProcW(previous, wnd, message, wParam, lParam);
    }
    if (object->IsSkinEnabled())
        return object->WndProc(message, wParam, lParam);
    return object->CallPrevWindowProc(message, wParam, lParam);
}

CSkinCtrl::CSkinCtrl() : m_dialogObject(nullptr)
{
}

int CSkinCtrl::OnDrawItem(DRAWITEMSTRUCT*)
{
    return 0;
}

LRESULT CSkinCtrl::OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DRAWITEM) {
        const int result = OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return result;
    }
    if (message == WM_CTLCOLORSTATIC) {
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // The configuration keeps the brush, so receivers must not delete it. A null brush would
        // give 0, which counts as not handled.
        return reinterpret_cast<LRESULT>(CSkinConfig::GetInstance()->m_clientBrush);
    }
    return 0;
}

void CSkinCtrl::DrawParentBackground(Win32xx::CDC* dc)
{
    // A dialog object once found is kept for later paints; a null result is looked up again next
    // time.
    if (m_dialogObject == nullptr)
        m_dialogObject = GetDialogSkinObject();
    if (m_dialogObject == nullptr)
        return;
    HWND dialog = m_dialogObject->GetHwnd();
    POINT origin = {0, 0};
    ::ClientToScreen(dialog, &origin);
    // Converts the control's screen rectangle to the dialog's client coordinates. With the client
    // origin at (200, 150) and the control at (260, 190)-(340, 214), place is (60, 40)-(140, 64).
    RECT place = {};
    ::GetWindowRect(m_wnd, &place);
    ::OffsetRect(&place, -origin.x, -origin.y);
    if (::IsRectEmpty(&place))
        return;
    // A buffer of the control's own size placed where the control lies: the dialog renders its background
    // in its client coordinates and only the piece under the control is made. A buffer of the whole
    // client area for each control's paint made a dialog of many controls slow to come on screen.
    Utils::MemDC piece;
    piece.Attach(place, dc, FALSE);
    if (piece.GetHDC() == nullptr)
        return;
    ::SendMessageW(dialog, WM_PRINT, reinterpret_cast<WPARAM>(piece.GetHDC()), PRF_CLIENT | PRF_ERASEBKGND);
    // With that example, 80 by 24 pixels go from (60, 40) to (0, 0). The print request leaves out
    // PRF_CHILDREN, so the dialog is not asked to draw its controls, this one included, into the
    // background.
    dc->BitBlt(0, 0, place.right - place.left, place.bottom - place.top, piece, place.left, place.top, SRCCOPY);
}

} // namespace SkinLib
