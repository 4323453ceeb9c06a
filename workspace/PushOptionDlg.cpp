/*
 * Runs the choice of lessons to send: it builds the list, keeps the select-all box in step with
 * the rows and hands the ticked lessons to the controller. The class name, list and controller
 * must be set before the dialog runs, because OnInitDialog reads them while building the window.
 * Control between rows and select-all goes both ways: OnSelectAll writes the rows' states
 * directly, while a clicked row reports back by message to OnRowChecked. OnSize stacks the
 * controls from the top and the buttons from the bottom, and the list gets what is left between
 * them.
 */
#include "workspace/PushOptionDlg.h"

#include "foundation/AppInfo.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "skin/SkinMessages.h"
#include "skin/SkinStatic.h"
#include "workspace/LessonHost.h"
#include "workspace/WorkspaceMessages.h"

#include <algorithm>

namespace {

const wchar_t kSendPicture[] = L"Skins\\Client\\发送.png";
const wchar_t kCancelPicture[] = L"Skins\\Client\\取消发送.png";
const wchar_t kTitleText[] = L"你还有课程没有发送给：";
const COLORREF kNoteColor = RGB(125, 125, 125);
const int kTitleFontGrowth = 2;
const int kNoteFontGrowth = -1;
const char kChosen[] = "1";

SIZE WindowSize(const Win32xx::CWnd& wnd)
{
    const RECT rect = wnd.GetWindowRect();
    return {rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

BOOL CPushOptionDlg::OnInitDialog()
{
    SetButtonImage(m_sendButton, IDOK, kSendPicture);
    SetButtonImage(m_cancelButton, IDCANCEL, kCancelPicture);
    m_selectAll.AttachDlgItem(kPushSelectAllId, GetHwnd());
    m_title.AttachDlgItem(kPushTitleStaticId, GetHwnd());
    m_note.AttachDlgItem(kPushNoteStaticId, GetHwnd());
    m_frame.AttachDlgItem(kPushListFrameId, GetHwnd());
    m_title.SetWindowText((kTitleText + m_className).c_str());
    StyleStatic(m_title, kTitleFontGrowth, nullptr);
    StyleStatic(m_note, kNoteFontGrowth, &kNoteColor);

    // The list must be set before Create, since the view makes its rows while its window is being
    // created.
    m_panel.GetView().SetLessons(m_lessons);
    m_panel.Create(GetHwnd());
    const RECT client = GetClientRect();
    // Sizes that arrived before the buttons were attached were ignored, and the panel exists just
    // now, so the first layout is asked for here.
    OnSize(SIZE_RESTORED, client.right, client.bottom);
    return TRUE;
}

void CPushOptionDlg::SetButtonImage(Win32xx::CButton& button, int id, const wchar_t* picture)
{
    button.AttachDlgItem(id, GetHwnd());
    SkinLib::CButtonStyleSetting setting(button.GetHwnd());
    // The cast gives null when the button has no skin of this type; the button then keeps its
    // template look.
    auto* skin = dynamic_cast<SkinLib::CSkinButton*>(setting.GetSkinObject());
    if (skin != nullptr && skin->m_style->SetImageFile((Utils::GetAppFolder() + picture).c_str()) != 0)
        button.SendMessage(UWM_SKINBUTTON_AUTOSIZE, 0, 0);
}

void CPushOptionDlg::StyleStatic(Win32xx::CWnd& text, int fontGrowth, const COLORREF* color)
{
    SkinLib::CStaticStyleSetting setting(text.GetHwnd());
    auto* skin = dynamic_cast<SkinLib::CSkinStatic*>(setting.GetSkinObject());
    if (skin == nullptr || !skin->m_frameStyle)
        return;
    LONG& height = skin->m_frameStyle->m_font.lfHeight;
    // A negative lfHeight is a character height and a positive one a cell height, so growth moves
    // the value away from zero: with growth 2, -12 becomes -14 and 12 becomes 14.
    height = height < 0 ? height - fontGrowth : height + fontGrowth;
    if (color != nullptr)
        skin->m_frameStyle->m_textColor = *color;
}

void CPushOptionDlg::OnSize(UINT, int cx, int cy)
{
    if (!m_sendButton.IsWindow())
        return;
    const SIZE send = WindowSize(m_sendButton);
    const int buttonY = cy - 20 - send.cy;
    m_sendButton.MoveWindow(cx / 2 - send.cx - 30, buttonY, send.cx, send.cy, TRUE);
    // Cancel takes the send button's width, so the two match, with 60 pixels between them around
    // the middle.
    m_cancelButton.MoveWindow(cx / 2 + 30, buttonY, send.cx, WindowSize(m_cancelButton).cy, TRUE);
    const SIZE title = WindowSize(m_title);
    m_title.MoveWindow(20, 5, cx - 60, title.cy, TRUE);
    const int noteY = 5 + title.cy + 5;
    const SIZE note = WindowSize(m_note);
    m_note.MoveWindow(20, noteY, cx - 60, note.cy, TRUE);
    const int selectAllY = noteY + note.cy + 5;
    const SIZE selectAll = WindowSize(m_selectAll);
    m_selectAll.MoveWindow(40, selectAllY, selectAll.cx, selectAll.cy, TRUE);
    const int panelY = selectAllY + selectAll.cy + 5;
    // In a window too low for the list the height stops at 0 instead of turning negative.
    const int panelHeight = std::max(0, buttonY - 20 - panelY);
    if (m_panel.IsWindow())
        m_panel.MoveWindow(38, panelY, cx - 78, panelHeight, TRUE);
    // The frame lies one pixel outside the panel on each side.
    m_frame.MoveWindow(37, panelY - 1, cx - 76, panelHeight + 2, TRUE);
}

INT_PTR CPushOptionDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UWM_PUSH_OPTION_CHECKED:
        OnRowChecked(wParam != 0);
        return TRUE;
    case WM_MOUSEWHEEL:
        // Passing the wheel down lets the list scroll when the focus is on another control of the
        // dialog.
        if (m_panel.IsWindow())
            m_panel.SendMessage(message, wParam, lParam);
        return TRUE;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    default:
        break;
    }
    return DialogProcDefault(message, wParam, lParam);
}

BOOL CPushOptionDlg::OnCommand(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) == kPushSelectAllId && HIWORD(wParam) == BN_CLICKED) {
        OnSelectAll();
        return TRUE;
    }
    return FALSE;
}

void CPushOptionDlg::OnSelectAll()
{
    const bool checked = m_selectAll.SendMessage(BM_GETCHECK) == BST_CHECKED;
    // Setting a row by code sends no click, so this loop does not come back through OnRowChecked.
    for (const auto& row : m_panel.GetView().GetRows())
        row->SetChecked(checked);
}

void CPushOptionDlg::OnRowChecked(bool checked)
{
    const auto& rows = m_panel.GetView().GetRows();
    const bool all = std::all_of(rows.begin(), rows.end(), [](const auto& row) { return row->IsChecked(); });
    // Unticking one row clears select-all, but ticking sets it only with the last missing row: of
    // three rows, the second tick changes nothing and the third sets the box.
    if (!checked || all)
        m_selectAll.SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

void CPushOptionDlg::OnOK()
{
    LessonList chosen;
    for (const auto& row : m_panel.GetView().GetRows()) {
        if (!row->IsChecked())
            continue;
        // The lesson is shared, so the mark also shows in the controller's list, and the view
        // leaves this lesson out when it next builds its rows.
        row->GetLesson()->is_push = kChosen;
        chosen.push_back(row->GetLesson());
    }
    if (chosen.empty()) {
        ::MessageBoxW(GetHwnd(), L"没有选中任何推送课程！", L"温馨提示：", MB_OK | MB_ICONWARNING);
        // Returning without EndDialog keeps the dialog open; no lesson has been marked on this
        // path.
        return;
    }
    if (m_controller != nullptr)
        m_controller->SendLessons(chosen);
    EndDialog(1);
}
