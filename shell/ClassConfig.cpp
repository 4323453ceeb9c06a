/*
 * Builds and runs the page where each class gets a card receiver address and port. The constructor
 * turns the class list into m_classes, and the order of that container is the row order for
 * creating, placing, loading and saving, so it must not change while the page is open.
 * OnInitDialog creates the controls, places them and then fills the boxes from the store. The save
 * button leads to Save, which checks every box before it stores a row, and after full success
 * posts UWM_CLASSCONFIG_SAVED to the window two levels up.
 */
#include "shell/ClassConfig.h"

#include "datastore/DbManager.h"
#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/StringUtils.h"
#include "shell/AppMessages.h"
#include "shell/ClientApp.h"
#include "foundation/DeploymentSettings.h"
#include "shell/MainWnd.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "skin/SkinEdit.h"

#include <commctrl.h>

namespace {

const wchar_t kSavePicture[] = L"Skins\\Client\\保存.png";
const int kSavePictureStates = 4;

// Rows start below the title, one every kRowStep pixels; the boxes sit in the last kBoxColumns pixels.
const int kFirstRowTop = 50;
const int kRowStep = 35;
const int kRowHeight = 25;
// The fifth box of a row ends at 15 + 4 * 55 + 42 = 277 of these 295 pixels, which leaves 18 free
// at the right.
const int kBoxColumns = 295;
const int kBoxStep = 55;
const int kBoxOffset = 15;
const SIZE kBoxSize = {42, 23};
// A separator ("." or ":") fills the gap between two boxes, its text centred: the text is laid out with
// a margin on each side, and a label narrower than the margins shows nothing.
const int kSeparatorWidth = kBoxStep - kBoxSize.cx;
const int kNameLeft = 10;
const RECT kTitleRect = {5, 10, 205, 35};
// Between the last row and the save button, and below the button, so that the page ends with a margin.
const int kSaveGap = 10;
const int kBottomMargin = 10;

const int kAddressBoxes = 4;
const int kMaxOctet = 255;
const int kMaxPort = 65535;
const COLORREF kNameFace = RGB(237, 237, 237);

// Error numbers in the order their messages are listed.
enum SaveError { kNoError = 0, kEmptyBox = 1, kBadOctet = 2, kBadPort = 3 };

// The default branch stands for kBadPort, so a new error kind needs its own case or it shows the
// port message.
const wchar_t* ErrorText(int error)
{
    switch (error) {
    case kEmptyBox:
        return L"IP和端口不能为空，请完成设置！";
    case kBadOctet:
        return L"IP数值在1到255之间，请重新设置！";
    default:
        return L"端口数值在1到65535之间，请重新设置！";
    }
}

// The value of a box that holds nothing but decimal digits and at most `limit`; -1 for anything else
// (a sign, blanks, letters pasted in, a number too large for the field).
int PlainDecimal(const std::wstring& text, int limit)
{
    if (text.empty())
        return -1;
    int value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return -1;
        // The limit is tested after each digit, so value never exceeds it before the next
        // multiplication and long input cannot overflow: with 65535 the largest interim value is
        // 655359. With 255, "256" goes 2, 25, 256 and gives -1, while "007" gives 7.
        value = value * 10 + (c - L'0');
        if (value > limit)
            return -1;
    }
    return value;
}

void StyleNameButton(HWND button)
{
    SkinLib::CButtonStyleSetting setting(button);
    SkinLib::ButtonStyle* style = setting.GetButtonStyle();
    if (style == nullptr)
        return;
    if (style->m_colors) {
        SkinLib::DefButtonSyle& colors = *style->m_colors;
        // The same colour for the normal, disabled, hover and pressed faces makes the button look
        // like a flat label that does not react to the mouse.
        colors.m_faceStart = colors.m_faceEnd = colors.m_disabledFace = kNameFace;
        colors.m_hoverStart = colors.m_hoverEnd = colors.m_pressedStart = colors.m_pressedEnd = kNameFace;
        colors.m_cornerRadius = 0;
        colors.m_borderWidth = 0;
    }
    style->m_focusRect = 0;
    style->m_textAlign = 2;
    style->m_iconPosition = 2;
    style->m_ellipsis = 0;
    // The cast gives null when there is no skin object or it is of another type; the press offset
    // is then left alone.
    if (auto* skinned = dynamic_cast<SkinLib::CSkinButton*>(setting.GetSkinObject()))
        skinned->m_pressOffset = 0;
}

// The boxes' text one step smaller than the skin's.
void ShrinkBoxFont(HWND edit)
{
    SkinLib::CEditStyleSetting setting(edit);
    auto* skinned = dynamic_cast<SkinLib::CSkinEdit*>(setting.GetSkinObject());
    if (skinned == nullptr || !skinned->m_frameStyle)
        return;
    LONG& height = skinned->m_frameStyle->m_font.lfHeight;
    // Moves the height one unit towards zero whichever sign it has: -12 becomes -11 and 12 becomes
    // 11.
    height = height < 0 ? height + 1 : height - 1;
}

} // namespace

ClassConfigContext CurrentClassConfigContext()
{
    ClassConfigContext context;
    context.programFolder = Utils::GetAppFolder();
    // Without a controller window there is no teacher or school to ask for, so the class list is
    // not filled.
    if (CMainWnd* controller = CClientApp::GetMainWnd())
        context.classes = GetSchoolClassList(controller->m_teacher, controller->GetCurSchoolKey());
    return context;
}

CClassConfig::CClassConfig(ClassConfigContext context)
    : CDialog(kClassConfigTemplate), m_store(context.store), m_programFolder(std::move(context.programFolder))
{
    // Null entries are skipped and get no row. The displayed name is the key and the class id the
    // value, so rows follow the container's order and not that of the incoming list.
    for (const auto& info : context.classes)
        if (info)
            m_classes.emplace(info->njmc + "级" + info->classname, info->bjid);
    m_editCount = kCardBoxesPerRow * static_cast<int>(m_classes.size());
    m_edits.reserve(m_editCount);
}

CDbManager* CClassConfig::Store() const
{
    // A store given in the context takes precedence over the process-wide one.
    return m_store != nullptr ? m_store : CDbManager::GetInstance();
}

// The ids come in row order, so an index into this list is also the row number on the page.
std::vector<std::string> CClassConfig::RowClassIds() const
{
    std::vector<std::string> ids;
    for (const auto& entry : m_classes)
        ids.push_back(entry.second);
    return ids;
}

BOOL CClassConfig::OnInitDialog()
{
    // Clears a tooltip window left from an earlier initialisation before a new one is created.
    if (m_toolTip.IsWindow())
        m_toolTip.Destroy();
    if (m_toolTip.Create(GetHwnd()) != nullptr)
        m_toolTip.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The order matters: Layout moves windows that must already exist, and LoadValues finds the
    // boxes by their control ids.
    CreateControls();
    Layout(GetClientRect().right);
    LoadValues();
    return TRUE;
}

void CClassConfig::CreateControls()
{
    const HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    auto makeChild = [&](Win32xx::CWnd& child, const wchar_t* className, const wchar_t* text, DWORD style, UINT id) {
        child.CreateEx(0, className, text, WS_CHILD | WS_VISIBLE | style, RECT{}, GetHwnd(), id);
        // A new control draws in the system font until it is sent one, so each gets the dialog's.
        child.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    };
    for (const auto& entry : m_classes) {
        const std::wstring name = Utils::Utf8ToWide(entry.first);
        auto button = std::make_shared<Win32xx::CButton>();
        makeChild(*button, L"Button", name.c_str(), BS_PUSHBUTTON, 0);
        StyleNameButton(button->GetHwnd());
        if (m_toolTip.IsWindow())
            m_toolTip.AddTool(button->GetHwnd(), name.c_str());
        m_nameButtons.push_back(button);
        // Each row adds exactly four separators and the title comes after all of them. Layout
        // relies on this: it finds the colon of the second row at 1 * 4 + 3 = 7 and the title at
        // the back.
        for (const wchar_t* text : {L".", L".", L".", L":"}) {
            auto separator = std::make_shared<Win32xx::CStatic>();
            makeChild(*separator, L"Static", text, SS_CENTER, 0);
            m_statics.push_back(separator);
        }
    }
    auto title = std::make_shared<Win32xx::CStatic>();
    makeChild(*title, L"Static", L"卡片接收器IP和端口设置：", 0, 0);
    m_statics.push_back(title);
    // Ids run on without gaps, row by row, so box j has row j / kCardBoxesPerRow and column j %
    // kCardBoxesPerRow; LoadValues and Save compute ids the same way. The creation order, boxes
    // first and save button last, is also the Tab order.
    for (int j = 0; j < m_editCount; ++j) {
        auto edit = std::make_shared<Win32xx::CEdit>();
        makeChild(*edit, L"Edit", L"", WS_TABSTOP | ES_NUMBER | ES_CENTER, kFirstCardBoxId + j);
        ShrinkBoxFont(edit->GetHwnd());
        m_edits.push_back(edit);
    }
    std::shared_ptr<Gdiplus::Bitmap> picture(Utils::LoadBitmapFile((m_programFolder + kSavePicture).c_str()));
    // The picture holds its four states side by side, so a file 400 wide makes a button 100 wide.
    // Without the picture m_saveSize keeps the value it had.
    if (picture)
        m_saveSize = {static_cast<LONG>(picture->GetWidth()) / kSavePictureStates,
                      static_cast<LONG>(picture->GetHeight())};
    m_saveButton = std::make_shared<Win32xx::CButton>();
    makeChild(*m_saveButton, L"Button", L"保存", WS_TABSTOP | BS_PUSHBUTTON, kSaveCardSettingsId);
    SkinLib::CButtonStyleSetting setting(m_saveButton->GetHwnd());
    setting.SetImage(kSavePictureStates, SkinLib::kDrawImageStrip, picture);
}

// Places all controls for the given width and returns the height the page needs. Three rows put
// the save button at 50 + 3 * 35 + 10 = 165, and a button 30 high makes the result 205.
int CClassConfig::Layout(int width)
{
    const int col = width - kBoxColumns;
    auto place = [](const std::shared_ptr<Win32xx::CWnd>& child, int left, int top, int w, int h) {
        ::MoveWindow(child->GetHwnd(), left, top, w, h, TRUE);
    };
    for (size_t k = 0; k < m_nameButtons.size(); ++k) {
        const int top = kFirstRowTop + kRowStep * static_cast<int>(k);
        place(m_nameButtons[k], kNameLeft, top, col, kRowHeight);
        // At width 600, col is 305: the first box covers 320 to 362, its separator the 13 pixels
        // up to 375, where the second box starts.
        for (int s = 0; s < kAddressBoxes; ++s)
            place(m_statics[k * kAddressBoxes + s], col + kBoxOffset + kBoxSize.cx + kBoxStep * s, top, kSeparatorWidth,
                  kRowHeight);
    }
    place(m_statics.back(), kTitleRect.left, kTitleRect.top, kTitleRect.right - kTitleRect.left,
          kTitleRect.bottom - kTitleRect.top);
    for (int j = 0; j < m_editCount; ++j) {
        place(m_edits[j], col + kBoxStep * (j % kCardBoxesPerRow) + kBoxOffset,
              kFirstRowTop + kRowStep * (j / kCardBoxesPerRow), kBoxSize.cx, kBoxSize.cy);
    }
    const int saveTop = kFirstRowTop + kRowStep * static_cast<int>(m_nameButtons.size()) + kSaveGap;
    place(m_saveButton, (width - m_saveSize.cx) / 2, saveTop, m_saveSize.cx, m_saveSize.cy);
    return saveTop + m_saveSize.cy + kBottomMargin;
}

void CClassConfig::LoadValues()
{
    int row = 0;
    for (const auto& entry : m_classes) {
        ClassSettings settings;
        // The defaults go in before the load, so a field that the store leaves untouched shows its
        // default.
        settings.cardip = DeploymentSettings::kDefaultCardIp;
        settings.cardport = DeploymentSettings::kDefaultCardPort;
        Store()->LoadClassSettings(entry.second, settings);
        SetAddressText(row, settings.cardip);
        ::SetDlgItemInt(GetHwnd(), kFirstCardBoxId + kCardBoxesPerRow * row + kAddressBoxes,
                        static_cast<UINT>(settings.cardport), FALSE);
        ++row;
    }
}

void CClassConfig::SetAddressText(int row, const std::string& address)
{
    // A stored address with fewer parts repeats its last part in the remaining boxes.
    std::wstring remaining = Utils::Utf8ToWide(address);
    for (int c = 0; c < kAddressBoxes; ++c) {
        // For "10.0.5" the boxes get 10, 0, 5 and 5. Parts after the fourth are not shown, and an
        // empty address leaves all four boxes blank.
        const size_t dot = remaining.find(L'.');
        const std::wstring part = dot == std::wstring::npos ? remaining : remaining.substr(0, dot);
        if (dot != std::wstring::npos)
            remaining.erase(0, dot + 1);
        ::SetDlgItemTextW(GetHwnd(), kFirstCardBoxId + kCardBoxesPerRow * row + c, part.c_str());
    }
}

std::wstring CClassConfig::GetItemText(int id) const
{
    const HWND item = ::GetDlgItem(GetHwnd(), id);
    // One character more than the reported length leaves room for the terminating null. The resize
    // then cuts the string to the count really copied, which is 0 for an empty box.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(item, &text[0], static_cast<int>(text.size()))));
    return text;
}

BOOL CClassConfig::OnCommand(WPARAM wParam, LPARAM)
{
    // The low word is the control id; notifications from the boxes and name buttons are left
    // unhandled.
    if (LOWORD(wParam) != kSaveCardSettingsId)
        return FALSE;
    Save();
    return TRUE;
}

void CClassConfig::Save()
{
    int error = kNoError;
    int errorId = 0;
    // Keeps only the first error, so the message and the focus go to the topmost faulty box, while
    // the loop still clears every other invalid one.
    auto report = [&](int kind, int id) {
        if (error == kNoError) {
            error = kind;
            errorId = id;
        }
    };
    std::vector<ClassSettings> rows;
    std::string address;
    for (int j = 0; j < m_editCount; ++j) {
        const int id = kFirstCardBoxId + j;
        const std::wstring text = GetItemText(id);
        const int column = j % kCardBoxesPerRow;
        if (text.empty()) {
            report(kEmptyBox, id);
            continue;
        }
        // The first four columns build up the address, and column 0 starts it afresh, so nothing
        // carries over from the row before.
        if (column < kAddressBoxes) {
            // ES_NUMBER only filters typing, so pasted text still has to be checked here.
            const int octet = PlainDecimal(text, kMaxOctet);
            if (octet < 0) {
                report(kBadOctet, id);
                ::SetDlgItemTextW(GetHwnd(), id, L"");
                continue;
            }
            // Written back without leading zeros, which other readers of an address take for octal.
            address = column == 0 ? std::to_string(octet) : address + "." + std::to_string(octet);
            continue;
        }
        const int port = PlainDecimal(text, kMaxPort);
        if (port < 0) {
            report(kBadPort, id);
            ::SetDlgItemTextW(GetHwnd(), id, L"");
            continue;
        }
        // The port is the last box of its row, so the address is complete by now and rows grows in
        // the order of m_classes.
        rows.push_back({address, port});
    }
    // A faulty box can leave rows short or an address incomplete. Returning here means the loop
    // below runs only with one full entry for each class.
    if (error != kNoError) {
        ::MessageBoxW(GetHwnd(), ErrorText(error), L"错误！", MB_OK);
        ::SetFocus(::GetDlgItem(GetHwnd(), errorId));
        return;
    }
    size_t row = 0;
    for (const auto& entry : m_classes) {
        // Stops at the first failure. The rows before it have already gone to the store, and
        // another save starts again from the first class.
        if (!Store()->SaveClassSettings(rows[row++], entry.second)) {
            // The teacher keeps the page and what was typed, and can try again.
            const std::wstring text = L"IP和端口设置保存失败：" + Store()->GetLastErrorText();
            ::MessageBoxW(GetHwnd(), text.c_str(), L"错误！", MB_OK);
            return;
        }
    }
    ::MessageBoxW(GetHwnd(), L"IP和端口设置保存成功！", L"Olvix提示！", MB_OK);
    ::PostMessageW(::GetParent(::GetParent(GetHwnd())), UWM_CLASSCONFIG_SAVED, 0, 0);
}
