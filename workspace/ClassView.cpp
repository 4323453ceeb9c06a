/*
 * Shows a list of classes as a grid of buttons inside a scrolling parent and reports clicks to
 * that parent. The labels are rebuilt from the class list before the buttons, because
 * RebuildButtons makes one button per label and uses the label's index for the control id.
 * OnCommand runs that mapping backwards to get a class index. All measurements (gap, row pitch,
 * height, width) come from the first button, so the grid relies on equal button sizes.
 */
#include "workspace/ClassView.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "workspace/ClientDlg.h"
#include "workspace/LessonHost.h"
#include "workspace/WorkspaceMessages.h"

namespace {

const wchar_t kClassPicture[] = L"\\Skins\\Client\\班级背景.png";
const COLORREF kClassBackColor = RGB(0xF3, 0xF3, 0xF3);
const COLORREF kLabelColor = RGB(255, 255, 255);
const int kButtonsPerRow = 2;
// Beside the two buttons when the view has none to measure.
const int kSideRoom = 48;

} // namespace

CClassView::CClassView(CClientDlg& dialog) : CViewPanel(kViewPanelTemplate), m_dialog(dialog)
{
}

const ClassList& CClassView::GetClassList() const
{
    // The function returns a reference, so the empty list used when there is no host has to
    // outlive the call.
    static const ClassList none;
    const LessonHost* owner = m_dialog.GetHost();
    return owner ? GetSchoolClassList(m_dialog.GetUser(), owner->GetCurSchoolKey()) : none;
}

BOOL CClassView::OnInitDialog()
{
    CPanel::OnInitDialog();
    m_picture.reset(Utils::LoadBitmapFile((Utils::GetAppFolder() + kClassPicture).c_str()));
    m_labels.Rebuild(GetClassList());
    RebuildButtons(false);
    return TRUE;
}

void CClassView::Rebuild()
{
    m_labels.Rebuild(GetClassList());
    RebuildButtons(true);
}

void CClassView::RebuildButtons(bool relayout)
{
    // The old windows go first: the new buttons start again at kFirstClassButtonId and would
    // otherwise share ids with them.
    for (const auto& button : m_buttons)
        button->Destroy();
    m_buttons.clear();
    for (size_t i = 0; i < m_labels.labels.size(); ++i) {
        auto button = std::make_shared<Win32xx::CButton>();
        button->CreateEx(0, L"Button", m_labels.labels[i].c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_MULTILINE,
                         0, 0, 0, 0, GetHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstClassButtonId + i)));
        SkinLib::CButtonStyleSetting setting(button->GetHwnd());
        if (m_picture)
            setting.SetImage(4, SkinLib::kDrawImageStrip, m_picture);
        if (auto* skin = dynamic_cast<SkinLib::CSkinButton*>(setting.GetSkinObject()))
            skin->m_textOverImage = 1;
        if (SkinLib::ButtonStyle* style = setting.GetButtonStyle()) {
            style->m_multiLine = 1;
            style->m_textColor = style->m_hoverTextColor = style->m_pressedTextColor = kLabelColor;
            // Disabled buttons keep the system's grey, so they still differ from the white of the
            // other states.
            style->m_disabledTextColor = ::GetSysColor(COLOR_GRAYTEXT);
        }
        m_buttons.push_back(std::move(button));
    }
    if (relayout) {
        // The parent is asked to lay out, not this view, because a new number of buttons also
        // changes what GetHeight returns to it.
        if (auto* panel = dynamic_cast<SkinLib::CScrollPanel*>(Win32xx::CWnd::GetCWndPtr(GetParent()))) {
            const RECT client = panel->GetClientRect();
            panel->Layout(SIZE_RESTORED, client.right, client.bottom);
        }
    }
}

INT_PTR CClassView::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UWM_REBUILD_CLASS_LIST) {
        Rebuild();
        return TRUE;
    }
    return CPanel::DialogProc(message, wParam, lParam);
}

BOOL CClassView::OnCommand(WPARAM wParam, LPARAM)
{
    const int id = LOWORD(wParam);
    // Id 103 is label 3, which the labels translate to an index in the class list; a negative
    // result means the command is not from a class button.
    const int classIndex = m_labels.ClassIndexOf(id - kFirstClassButtonId);
    if (classIndex < 0)
        return FALSE;
    ::PostMessageW(GetParent(), UWM_CLASS_SELECTED, static_cast<WPARAM>(classIndex), 0);
    return TRUE;
}

int CClassView::RowCount() const
{
    // Rounds up, so 5 buttons need (5 + 1) / 2 = 3 rows and none need 0.
    return static_cast<int>((m_buttons.size() + kButtonsPerRow - 1) / kButtonsPerRow);
}

// Needs at least one button, which GetRowPitch checks before calling. The result must match the
// gap in Layout, or the reported height would not fit the placed rows.
int CClassView::Gap()
{
    // The scroll panel asks for the height before it gives the view its width: the view always spans
    // the panel's client width, so that is the width the gaps come from.
    const HWND panel = GetParent();
    RECT client = GetClientRect();
    if (panel != nullptr)
        ::GetClientRect(panel, &client);
    const RECT first = m_buttons[0]->GetClientRect();
    return (client.right - kButtonsPerRow * first.right) / 3;
}

BOOL CClassView::Layout(UINT, int cx, int)
{
    if (m_buttons.empty())
        return FALSE;
    const RECT first = m_buttons[0]->GetClientRect();
    const int w = first.right;
    const int h = first.bottom;
    // The free width is split into three gaps: left, middle and right. With cx 300 and buttons of
    // 120 x 50 the gap is 20, and button 3 lands at x 20 + 140 = 160, y 20 + 70 = 90.
    const int gap = (cx - kButtonsPerRow * w) / 3;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const int x = gap + static_cast<int>(i % kButtonsPerRow) * (w + gap);
        const int y = gap + static_cast<int>(i / kButtonsPerRow) * (gap + h);
        m_buttons[i]->MoveWindow(x, y, w, h, TRUE);
    }
    return TRUE;
}

int CClassView::GetRowPitch()
{
    if (m_buttons.empty())
        return GetClientRect().bottom;
    return Gap() + m_buttons[0]->GetClientRect().bottom;
}

int CClassView::GetHeight()
{
    // Each row counts the gap above it, so the height ends at the last button's lower edge: 3 rows
    // of 70 give 210.
    return GetRowPitch() * RowCount();
}

int CClassView::GetWidth()
{
    if (m_buttons.empty())
        return GetClientRect().right;
    return kButtonsPerRow * m_buttons[0]->GetClientRect().right + kSideRoom;
}

void CClassView::SetViewportSize(int cx, int cy)
{
    CViewPanel::SetViewportSize(cx, cy - kClassHeaderHeight);
}

BOOL CClassView::DrawBackground(Win32xx::CDC* dc, const RECT* client)
{
    const HBRUSH brush = ::CreateSolidBrush(kClassBackColor);
    ::FillRect(dc->GetHDC(), client, brush);
    ::DeleteObject(brush);
    return TRUE;
}
