#pragma once

// CThemeManager: the entry point of the skin library. A process-wide singleton created on the UI thread
// at start-up. It watches every window created on that thread through a WH_CALLWNDPROC hook and, once
// enabled, gives each window of a skinnable class its skin object (subclassing it) at WM_CREATE, or at
// WM_INITDIALOG for a dialog, and removes and deletes that object at WM_NCDESTROY. It also starts GDI+
// and the common controls, registers the drop-shadow class, detours the scroll-bar functions, and holds
// the default styles every new skin object starts from. Windows of other threads are never skinned.

#include "framework/CString.h"
#include "skin/SkinStyles.h"

#include <windows.h>

#include <cstddef>
#include <map>
#include <memory>

namespace SkinLib {

class CSubClassWnd;

class CThemeManager {
public:
    // The singleton, created on first use (on the UI thread).
    static CThemeManager* Instance();
    static CThemeManager* GetInstance();

    virtual ~CThemeManager();

    CThemeManager(const CThemeManager&) = delete;
    CThemeManager& operator=(const CThemeManager&) = delete;

    // Does nothing while the manager is disabled.
    virtual void OnHookMessage(const MSG* msg);
    // Gives the window its skin object; FALSE while disabled or for a class without one.
    virtual BOOL Attach(HWND wnd);
    // Removes and deletes the window's skin object; FALSE when it has none.
    virtual BOOL Detach(HWND wnd, const MSG* msg);

    // The factory: a new skin object for a window of `className`, or null.
    static CSubClassWnd* CreateSkinObject(const Win32xx::CString& className, DWORD style);

    // Skinning starts when the application enables the manager; disabling stops new attachments and
    // removals, while attached objects keep working.
    void SetEnabled(int enabled) { m_enabled = enabled; }
    int IsEnabled() const { return m_enabled; }
    BOOL IsHookInstalled() const { return m_hook != nullptr; }
    BOOL AreScrollBarDetoursInstalled() const { return m_detoursInstalled; }

    std::shared_ptr<TextFrameStyle> GetDefaultTextFrameStyle() const;
    std::shared_ptr<DefButtonSyle> GetDefaultButtonStyle() const;

    // The skin object the manager created for `wnd`, or null.
    CSubClassWnd* FindSkinObject(HWND wnd) const;
    size_t GetSkinObjectCount() const { return m_objects.size(); }

private:
    CThemeManager();

    static LRESULT CALLBACK CallWndHookProc(int code, WPARAM wParam, LPARAM lParam);
    void InstallHook();
    void InstallScrollBarDetours();
    void BuildDefaultStyles();

    ULONG_PTR m_gdiplusToken;
    int m_enabled;
    int m_detoursInstalled;
    std::shared_ptr<DefButtonSyle> m_defaultButtonStyle;
    std::shared_ptr<TextFrameStyle> m_defaultTextFrameStyle;
    std::map<HWND, CSubClassWnd*> m_objects;
    HHOOK m_hook;
};

// The window filter of the hook: dialogs ("#32770", exactly so) and the standard control classes.
bool IsSkinnableWindow(HWND wnd);

} // namespace SkinLib
