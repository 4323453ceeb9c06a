/*
 * Picks the skin object for a window from its class name and, for buttons, from the type in its
 * style. A window that matches no case gets null. The object comes from new and nothing here keeps
 * it.
 */
#include "skin/SkinCtrlFactory.h"

#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinEdit.h"
#include "skin/SkinProgress.h"
#include "skin/SkinStatic.h"
#include "skin/SkinTab.h"

#include <cwchar>

namespace SkinLib {

namespace {

// Windows ignores case in window class names, so "BUTTON" has to match "Button".
bool ClassIs(const Win32xx::CString& className, const wchar_t* name)
{
    return _wcsicmp(className.c_str(), name) == 0;
}

CSubClassWnd* CreateButtonSkinObject(DWORD style)
{
    // The button type is a number and not a set of flags, so it is masked and compared whole:
    // BS_AUTORADIOBUTTON is 9, which contains the bit of BS_DEFPUSHBUTTON, 1.
    switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        return new CSkinButton(kPushButton);
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        return new CSkinButton(kCheckBox);
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return new CSkinButton(kRadioButton);
    case BS_GROUPBOX:
        return new CSkinGpBox();
    default:
        return nullptr;
    }
}

} // namespace

CSubClassWnd* CreateControlSkinObject(const Win32xx::CString& className, DWORD style)
{
    if (ClassIs(className, L"Button"))
        return CreateButtonSkinObject(style);
    if (ClassIs(className, L"Static"))
        return new CSkinStatic();
    if (ClassIs(className, L"Edit"))
        return new CSkinEdit();
    if (ClassIs(className, L"ComboBox"))
        return new CSkinCombobox();
    if (ClassIs(className, L"SysTabControl32"))
        return new CSkinTab();
    if (ClassIs(className, L"msctls_progress32"))
        return new CSkinProgress();
    return nullptr;
}

} // namespace SkinLib
