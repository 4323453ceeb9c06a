/*
 * Decides which windows get a skin object and owns those objects. The hook sees messages before
 * their window does, filters them by message and class, and passes creation to Attach and
 * destruction to Detach. Two maps are involved: m_objects records ownership here, while
 * SubClassMap serves message dispatch. A window normally leaves SubClassMap at WM_DESTROY and
 * m_objects only at WM_NCDESTROY, when the object is deleted. The constructor also prepares the
 * default styles that skin objects share.
 */
#include "skin/ThemeManager.h"

#include "foundation/CriticalSection.h"
#include "foundation/ShadowWnd.h"
#include "skin/SkinAccessors.h"
#include "skin/SkinConfig.h"
#include "skin/SkinCtrlClasses.h"
#include "skin/SkinCtrlFactory.h"
#include "skin/SkinScrollBar.h"
#include "skin/SkinWnd.h"

#include <commctrl.h>
#include <gdiplus.h>

#include <cwchar>
#include <set>

namespace SkinLib {

namespace {

// Orders names without regard to case, so \"EDIT\" and \"Edit\" count as one key in the set, just
// as Windows treats class names.
struct NoCaseLess {
    bool operator()(const Win32xx::CString& a, const Win32xx::CString& b) const
    {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    }
};

using ClassNameSet = std::set<Win32xx::CString, NoCaseLess>;

// This is the filter for the hook, not a promise of a skin: a listed class for which
// CreateSkinObject returns null stays unskinned.
const wchar_t* const kStandardClasses[] = {
    L"Button",
    L"Static",
    L"Edit",
    L"ComboBox",
    L"ComboLBox",
    L"ListBox",
    L"ScrollBar",
    L"toolbarwindow32",
    L"msctls_updown32",
    L"msctls_progress32",
    L"msctls_trackbar32",
    L"msctls_hotkey32",
    L"SHELLDLL_DefView",
    L"msctls_statusbar32",
    L"SysAnimate32",
    L"Richedit",
    L"RichEdit20W",
    L"SysDateTimePick32",
    L"SysMonthCal32",
    L"ReBarWindow32",
    L"tooltips_class32",
    L"ThumbnailVwExtWnd32",
    L"Shell DocObject View",
    L"Shell Embedding",
    L"VqOpenResWnd",
};

// Filled on its first lookup.
ClassNameSet& StandardClasses()
{
    static ClassNameSet classes;
    if (classes.empty())
        classes.insert(std::begin(kStandardClasses), std::end(kStandardClasses));
    return classes;
}

// Classes skinned as dialog frames; the program registers none.
ClassNameSet& CustomClasses()
{
    static ClassNameSet classes;
    return classes;
}

Utils::CriticalSection& InstanceLock()
{
    static Utils::CriticalSection lock;
    return lock;
}

// Being a function-local static, the holder is built on first use and destroys the manager at
// normal process exit.
std::unique_ptr<CThemeManager>& Holder()
{
    static std::unique_ptr<CThemeManager> holder;
    return holder;
}

bool ClassIs(const Win32xx::CString& className, const wchar_t* name)
{
    return _wcsicmp(className.c_str(), name) == 0;
}

} // namespace

bool IsSkinnableWindow(HWND wnd)
{
    const Win32xx::CString className = GetWindowClassName(wnd);
    if (className == L"#32770")
        return true;
    return StandardClasses().count(className) != 0 || CustomClasses().count(className) != 0;
}

CThemeManager* CThemeManager::Instance()
{
    return GetInstance();
}

CThemeManager* CThemeManager::GetInstance()
{
    // The lock is held through construction, so two first calls cannot build two managers. The
    // first call also fixes the skinned thread, since the constructor hooks the thread it runs on.
    Utils::ScopedLock lock(InstanceLock());
    if (!Holder())
        Holder().reset(new CThemeManager());
    return Holder().get();
}

CThemeManager::CThemeManager() : m_gdiplusToken(0), m_enabled(0), m_detoursInstalled(0), m_hook(nullptr)
{
    // GDI+ is started before anything else here, because BuildDefaultStyles fetches the frame
    // image and drawing code later relies on GDI+.
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
    INITCOMMONCONTROLSEX controls = {sizeof(controls), 0x6FF};
    ::InitCommonControlsEx(&controls);
    Utils::CShadowWnd::Initialize(::GetModuleHandleW(nullptr));
    InstallHook();
    InstallScrollBarDetours();
    BuildDefaultStyles();
}

CThemeManager::~CThemeManager()
{
    // Detours and hook go first, so neither can call into a manager whose map and styles are being
    // emptied.
    if (m_detoursInstalled) {
        ScrollBarDetours::Remove();
        m_detoursInstalled = 0;
    }
    if (m_hook != nullptr) {
        ::UnhookWindowsHookEx(m_hook);
        m_hook = nullptr;
    }
    m_objects.clear();
    // The manager's references to the styles, and through them to the frame image, are dropped
    // before GdiplusShutdown, since GDI+ objects must not be deleted after it.
    m_defaultButtonStyle.reset();
    m_defaultTextFrameStyle.reset();
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

void CThemeManager::InstallHook()
{
    if (m_hook != nullptr) {
        ::UnhookWindowsHookEx(m_hook);
        m_hook = nullptr;
    }
    // With the skin named NoSkin, in any letter case, m_hook stays null: no window is attached
    // automatically, though a direct call to Attach still works once enabled.
    if (CSkinConfig::GetInstance()->m_curSkin.CompareNoCase(L"NoSkin") == 0)
        return;
    // The module argument is null because the procedure lies in this process and the hook covers
    // one of its own threads.
    m_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, CallWndHookProc, nullptr, ::GetCurrentThreadId());
}

void CThemeManager::InstallScrollBarDetours()
{
    // A failure is not fatal: it is reported to the debugger, and m_detoursInstalled stays 0, so
    // the destructor does not try to remove anything.
    if (ScrollBarDetours::Install()) {
        m_detoursInstalled = 1;
    } else {
        ::OutputDebugStringW((L"SkinLib: scroll-bar detours not installed: " + ScrollBarDetours::LastError()).c_str());
    }
}

void CThemeManager::BuildDefaultStyles()
{
    auto button = std::make_shared<DefButtonSyle>();
    // COLORREF values read as 0xBBGGRR, so the hover border 0xEAB47E below is red 126, green 180,
    // blue 234. The six variables hold built-in colours before the lookups, while the single
    // lookups take theirs as second argument.
    COLORREF faceStart = 0xE5E5E5, faceEnd = 0xF0F0F0;
    COLORREF hoverStart = 0xFCECDC, hoverEnd = 0xFCF4EA;
    COLORREF pressedStart = 0xFCF4C4, pressedEnd = 0xFCECDA;
    GetSkinColorRefPair(kPushButtonFaceColor, kPushButtonFaceColorEnd, faceStart, faceEnd);
    GetSkinColorRefPair(kPushButtonHoverColor, kPushButtonHoverColorEnd, hoverStart, hoverEnd);
    GetSkinColorRefPair(kPushButtonPressedColor, kPushButtonPressedColorEnd, pressedStart, pressedEnd);
    button->m_faceStart = static_cast<int>(faceStart);
    button->m_faceEnd = static_cast<int>(faceEnd);
    button->m_disabledFace = static_cast<int>(GetSkinColorRef(kPushButtonDisabledColor, 0xEFEFEF));
    button->m_hoverStart = static_cast<int>(hoverStart);
    button->m_hoverEnd = static_cast<int>(hoverEnd);
    button->m_pressedStart = static_cast<int>(pressedStart);
    button->m_pressedEnd = static_cast<int>(pressedEnd);
    button->m_border = static_cast<int>(GetSkinColorRef(kPushButtonBorderColor, 0xACAC48));
    button->m_borderDisabled = static_cast<int>(GetSkinColorRef(kPushButtonBorderColorDisabled, 0xD9D9D9));
    button->m_borderHover = static_cast<int>(GetSkinColorRef(kPushButtonBorderColorHover, 0xEAB47E));
    button->m_borderPressed = static_cast<int>(GetSkinColorRef(kPushButtonBorderColorPressed, 0xE59D56));
    button->m_borderWidth = GetSkinInt(kPushButtonBorderWidth, 1);
    button->m_cornerRadius = GetSkinInt(kPushButtonCornerRadius, 0);
    m_defaultButtonStyle = button;

    const CSkinConfig* config = CSkinConfig::GetInstance();
    auto text = std::make_shared<TextFrameStyle>();
    text->m_frameImage = config->GetShadowImage();
    text->m_frameMargins = RECT{GetSkinInt(kShadeBackLeft, 0), GetSkinInt(kShadeBackTop, 0),
                                GetSkinInt(kShadeBackRight, 0), GetSkinInt(kShadeBackBottom, 0)};
    // Each lookup is handed the colour the new style already holds. The two background colours are
    // not looked up here and keep the values TextFrameStyle gives them.
    text->m_frameColor = GetSkinColorRef(kEditFrameColor, text->m_frameColor);
    text->m_disabledFrameColor = GetSkinColorRef(kEditFrameColorDis, text->m_disabledFrameColor);
    text->m_hoverFrameColor = GetSkinColorRef(kEditFrameColorHover, text->m_hoverFrameColor);
    text->m_focusFrameColor = GetSkinColorRef(kEditFrameColorHilite, text->m_focusFrameColor);
    text->m_frameWidth = GetSkinInt(kEditFrameWidth, 1);
    m_defaultTextFrameStyle = text;
}

std::shared_ptr<TextFrameStyle> CThemeManager::GetDefaultTextFrameStyle() const
{
    return m_defaultTextFrameStyle;
}

std::shared_ptr<DefButtonSyle> CThemeManager::GetDefaultButtonStyle() const
{
    return m_defaultButtonStyle;
}

CSubClassWnd* CThemeManager::FindSkinObject(HWND wnd) const
{
    auto it = m_objects.find(wnd);
    return it != m_objects.end() ? it->second : nullptr;
}

LRESULT CALLBACK CThemeManager::CallWndHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    CThemeManager* manager = GetInstance();
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The message is compared before the class name is fetched, because the hook runs for every
    // message sent on the thread and few pass this test.
    if (code == HC_ACTION && call != nullptr &&
        (call->message == WM_CREATE || call->message == WM_NCDESTROY || call->message == WM_INITDIALOG) &&
        IsSkinnableWindow(call->hwnd)) {
        MSG msg = {call->hwnd, call->message, call->wParam, call->lParam, 0, {0, 0}};
        manager->OnHookMessage(&msg);
    }
    // Reached for every code and message, so other hooks in the chain still get their turn.
    return ::CallNextHookEx(manager->m_hook, code, wParam, lParam);
}

void CThemeManager::OnHookMessage(const MSG* msg)
{
    if (!m_enabled)
        return;
    switch (msg->message) {
    case WM_NCDESTROY:
        Detach(msg->hwnd, msg);
        break;
    case WM_CREATE:
        // Dialogs wait for WM_INITDIALOG, when their child controls already exist; other windows
        // are attached at once.
        if (!IsDialogWindow(msg->hwnd))
            Attach(msg->hwnd);
        break;
    case WM_INITDIALOG:
        Attach(msg->hwnd);
        break;
    default:
        break;
    }
}

BOOL CThemeManager::Attach(HWND wnd)
{
    if (!m_enabled)
        return FALSE;
    const Win32xx::CString className = GetWindowClassName(wnd);
    // A repeated call keeps the existing object and still reports TRUE.
    if (FindSkinObject(wnd) != nullptr)
        return TRUE;
    CSubClassWnd* object = CreateSkinObject(className, static_cast<DWORD>(::GetWindowLongPtrW(wnd, GWL_STYLE)));
    if (object == nullptr)
        return FALSE;
    // Recorded before subclassing, so FindSkinObject already knows the window when the object's
    // OnSubclassed runs.
    m_objects[wnd] = object;
    object->SubclassWindow(wnd);
    return TRUE;
}

BOOL CThemeManager::Detach(HWND wnd, const MSG*)
{
    auto it = m_objects.find(wnd);
    if (it == m_objects.end())
        return FALSE;
    CSubClassWnd* object = it->second;
    // OnDetaching runs while FindSkinObject still returns the object, OnDetached after the entry
    // is gone; only then is it deleted. Its destructor normally finds the window already released
    // at WM_DESTROY.
    if (object != nullptr)
        object->OnDetaching();
    m_objects.erase(it);
    if (object != nullptr) {
        object->OnDetached();
        delete object;
    }
    return TRUE;
}

// The first match wins: dialog frames, then whatever CreateControlSkinObject returns, then the
// classes below. Only that factory uses the style bits. The caller owns the new object, which is
// not attached to a window yet.
CSubClassWnd* CThemeManager::CreateSkinObject(const Win32xx::CString& className, DWORD style)
{
    if (CustomClasses().count(className) != 0 || ClassIs(className, L"#32770"))
        return new CSkinWnd();
    if (CSubClassWnd* control = CreateControlSkinObject(className, style))
        return control;
    if (ClassIs(className, L"ComboLBox"))
        return new CSkinCombolbox();
    if (ClassIs(className, L"SysListView32"))
        return new CSkinListview();
    if (ClassIs(className, L"SysTreeView32"))
        return new CSkinTreeview();
    if (ClassIs(className, L"ListBox"))
        return new CSkinListbox();
    if (ClassIs(className, L"Richedit") || ClassIs(className, L"RichEdit20W"))
        return new CSkinRichedit();
    if (ClassIs(className, L"ComboBoxEx32"))
        return new CSkinComboboxex();
    if (ClassIs(className, L"msctls_updown32"))
        return new CSkinSpinButton();
    if (ClassIs(className, L"VqOpenResWnd"))
        return new CSkinVqDocView();
    return nullptr;
}

} // namespace SkinLib
