/*
 * These tests drive a skinned combo box in a real dialog with window messages and check it from
 * two sides: what Win32 reports (selection, drop state, rectangles) and the fields of the
 * CSkinCombobox that SubClassMap holds for the window. CreateCtrlDialog returns a window that is
 * already painted, and the strings go in afterwards, so the tests redraw before they read fields
 * that depend on layout or text. Posted messages and timers have an effect only while a test
 * pumps.
 */
#include "CtrlTestSupport.h"

#include "skin/SkinComboBox.h"
#include "skin/SkinEdit.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using SkinLib::CSkinCombobox;

namespace {

const WORD kComboId = 500;

// The cast also gives null when the object mapped to the window is of another class, so the tests
// assert the result before they use its fields.
CSkinCombobox* ComboObject(HWND combo)
{
    return dynamic_cast<CSkinCombobox*>(SkinLib::SubClassMap::Find(combo));
}

// Without CBS_SORT the strings keep this order, so the indices are 0, 1 and 2. Selecting 0 through
// CB_SETCURSEL sends no CBN_SELCHANGE, which leaves later notifications to the user input alone.
void AddClasses(HWND combo)
{
    for (const wchar_t* name : {L"一班", L"二班", L"三班"})
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// Runs as the InitHook during WM_INITDIALOG, so the icon is set before the first paint. The path
// points to a std::wstring of the test that has to live until CreateCtrlDialog returns. A missing
// combo object is passed over here; the test's own asserts report it.
void SetIcon(HWND dialog, void* path)
{
    CSkinCombobox* combo = ComboObject(::GetDlgItem(dialog, kComboId));
    if (combo != nullptr)
        combo->SetIconImage(static_cast<std::wstring*>(path)->c_str());
}

} // namespace

TEST(ComboTest, DropDownListSelectsByKeyboardAndByMouseOnTheDropButtonOnly)
{
    CtrlTest::Notifications notifications;
    // For a combo box the template height of 80 covers the dropped list as well, so the list has
    // room for its items.
    HWND dialog = CtrlTest::CreateCtrlDialog(
        {{L"ComboBox", kComboId, CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 120, 80, nullptr}}, &notifications);
    ASSERT_NE(nullptr, dialog);
    HWND combo = ::GetDlgItem(dialog, kComboId);
    CSkinCombobox* object = ComboObject(combo);
    ASSERT_NE(nullptr, object);
    AddClasses(combo);
    ::RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The button rectangle used further down is meaningful only after the layout has been done,
    // hence an assert and not an expectation.
    ASSERT_EQ(1, object->m_layoutDone);
    EXPECT_STREQ(L"一班", object->m_text.c_str());

    // Keyboard.
    ::SetFocus(combo);
    ::SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageW(combo, WM_KEYUP, VK_DOWN, 0);
    FrameworkTest::PumpMessages();
    EXPECT_EQ(1, ::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    // One VK_DOWN moves the selection from 0 to 1. The check asks for at least one notification
    // and does not fix their exact number.
    EXPECT_GE(notifications.Count(WM_COMMAND, kComboId, CBN_SELCHANGE), 1);
    ::RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_STREQ(L"二班", object->m_text.c_str()) << "the new selection is painted";

    // The text area and double clicks do not open the list.
    ::SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(combo, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The centre comes from the object's own rectangle and not from a constant, so the click still
    // hits the button if metrics or the skin change.
    const POINT button = {(object->m_buttonRect.left + object->m_buttonRect.right) / 2,
                          (object->m_buttonRect.top + object->m_buttonRect.bottom) / 2};
    ::SendMessageW(combo, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(button.x, button.y));
    EXPECT_FALSE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));

    // The drop button opens it; a click on an item of the list selects that item.
    ::SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.x, button.y));
    FrameworkTest::PumpMessages();
    ASSERT_TRUE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The pressed state has to last from button down to button up, also while the list is already
    // open.
    EXPECT_EQ(1, object->m_buttonPressed);
    ::SendMessageW(combo, WM_LBUTTONUP, 0, MAKELPARAM(button.x, button.y));
    EXPECT_EQ(0, object->m_buttonPressed);
    // The list is a separate window and not a child found by id; GetComboBoxInfo hands out its
    // handle, and fails unless cbSize is set first.
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(::GetComboBoxInfo(combo, &info));
    RECT item = {};
    ::SendMessageW(info.hwndList, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    // LB_GETITEMRECT answers in client coordinates of the list, which mouse messages to the list
    // expect too, so no mapping is needed. Item 2 is the third string.
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    ::SendMessageW(info.hwndList, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(info.hwndList, WM_LBUTTONUP, 0, at);
    FrameworkTest::PumpMessages();
    EXPECT_EQ(2, ::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    EXPECT_FALSE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_STREQ(L"三班", object->m_text.c_str());
    ::DestroyWindow(dialog);
}

// Covers the combo box with an edit part: the icon decides the height, the edit makes room for the
// icon, and focus in the inner edit counts as focus of the combo box.
TEST(ComboTest, EditableComboKeepsTheIconHeightAndHandsFocusToTheCombo)
{
    TestSupport::TempFolder folder;
    ASSERT_TRUE(folder.Write(L"user.bmp", CtrlTest::BitmapFile(40, 40, [](int, int) { return 0xFF3080C0u; })));
    // Kept in a named variable because SetIcon receives its address.
    std::wstring path = folder.File(L"user.bmp");
    // The plain edit with the next id gives the focus somewhere to go outside the combo box.
    HWND dialog =
        CtrlTest::CreateCtrlDialog({{L"ComboBox", kComboId, CBS_DROPDOWN | WS_VSCROLL, 10, 10, 150, 80, nullptr},
                                    {L"Edit", kComboId + 1, ES_AUTOHSCROLL, 10, 60, 150, 12, nullptr}},
                                   nullptr, SetIcon, &path);
    ASSERT_NE(nullptr, dialog);
    HWND combo = ::GetDlgItem(dialog, kComboId);
    CSkinCombobox* object = ComboObject(combo);
    ASSERT_NE(nullptr, object);
    ASSERT_TRUE(object->m_iconImage);
    AddClasses(combo);
    ::RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_EQ(1, object->m_layoutDone);
    // The 40 comes from the 40 x 40 bitmap. The resize to 90 below has to end at the same height.
    EXPECT_EQ(40, object->m_fixedHeight);
    RECT window = {};
    ::GetWindowRect(combo, &window);
    EXPECT_EQ(40, window.bottom - window.top);
    ::SetWindowPos(combo, nullptr, 0, 0, window.right - window.left, 90, SWP_NOMOVE | SWP_NOZORDER);
    ::GetWindowRect(combo, &window);
    EXPECT_EQ(40, window.bottom - window.top) << "the height stays pinned";

    // The edit box sits after the icon, and is a skinned edit of the combo box that paints no frame.
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(::GetComboBoxInfo(combo, &info));
    // MapWindowPoints takes the RECT as two points and turns screen coordinates into client
    // coordinates of the combo box, the system the test compares m_iconRect in.
    RECT edit = {};
    ::GetWindowRect(info.hwndItem, &edit);
    ::MapWindowPoints(nullptr, combo, reinterpret_cast<POINT*>(&edit), 2);
    EXPECT_GE(edit.left, object->m_iconRect.right);
    auto* editObject = dynamic_cast<SkinLib::CSkinEdit*>(SkinLib::SubClassMap::Find(info.hwndItem));
    ASSERT_NE(nullptr, editObject);
    EXPECT_EQ(1, editObject->m_inCombo);
    EXPECT_FALSE(editObject->PaintFrame());

    ::SetFocus(::GetDlgItem(dialog, kComboId + 1));
    FrameworkTest::PumpMessages();
    // Focus is first moved away, so that the 1 checked next can come only from focusing the inner
    // edit.
    EXPECT_EQ(0, object->m_focused);
    ::SetFocus(info.hwndItem);
    // Read without pumping: SetFocus delivers its messages before it returns, so the combo box
    // must know by now. The loss of focus is checked only after a pump.
    EXPECT_EQ(1, object->m_focused) << "focusing the edit box gives the combo box its focus frame";
    ::SetFocus(::GetDlgItem(dialog, kComboId + 1));
    FrameworkTest::PumpMessages();
    EXPECT_EQ(0, object->m_focused);
    ::DestroyWindow(dialog);
}

// Hover must not end just because WM_MOUSELEAVE arrives, as that also happens when the cursor
// moves onto the inner edit. What counts is where the real cursor is, so the test moves it with
// SetCursorPos besides sending messages.
TEST(ComboTest, HoverOutlastsTheMoveOntoTheEditAndEndsOnceTheCursorLeaves)
{
    HWND dialog =
        CtrlTest::CreateCtrlDialog({{L"ComboBox", kComboId, CBS_DROPDOWN | WS_VSCROLL, 10, 10, 150, 80, nullptr}});
    ASSERT_NE(nullptr, dialog);
    HWND combo = ::GetDlgItem(dialog, kComboId);
    CSkinCombobox* object = ComboObject(combo);
    ASSERT_NE(nullptr, object);
    RECT window = {};
    ::GetWindowRect(combo, &window);
    ::SetCursorPos(window.left + 3, window.top + 3);
    ::SendMessageW(combo, WM_MOUSEHOVER, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(1, object->m_hover);
    // Leaving the combo box's own area for its edit box keeps the hover frame.
    ::SendMessageW(combo, WM_MOUSELEAVE, 0, 0);
    // The condition is never true, so this waits out the 250 ms. That covers two rounds of the 100
    // ms poll, each of which could wrongly clear the hover.
    FrameworkTest::PumpUntil([] { return false; }, 250);
    EXPECT_EQ(1, object->m_hover) << "the cursor is still over the combo box";
    // Out of the window: the 100 ms poll clears it.
    ::SetCursorPos(window.right + 200, window.bottom + 200);
    // One second leaves room for about ten polls, and the wait ends as soon as the hover is gone.
    EXPECT_TRUE(FrameworkTest::PumpUntil([&] { return object->m_hover == 0; }, 1000));
    EXPECT_EQ(0, object->m_tracking);
    ::DestroyWindow(dialog);
}
