/*
 * Shows a row of seven weekday buttons between two arrows and keeps the selected date they stand
 * for. Clicks arrive in OnCommand and outside choices in SelectDate; both change m_date first,
 * then the checked button, then tell the parent, which may read the date during that call. Right
 * clicks on a weekday open a menu whose command comes back through OnCommand and is passed on to
 * the parent. Layout places the buttons and DrawBackground frames them where they actually stand.
 */
#include "workspace/WeekPanel.h"

#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"

#include <gdiplus.h>

namespace {

constexpr UINT kEmptyPanelTemplate = 136;
constexpr UINT kDateRefreshMenu = 176;
constexpr int kBackButton = 0;
constexpr int kForwardButton = 8;
// A button's index is also its id minus kWeekFirstButtonId, and for 1 to 7 the weekday number that
// WeekdayOf returns; the order must not change.
const wchar_t* const kButtonTexts[kWeekButtonCount] = {
    L"〈", L"星期一", L"星期二", L"星期三", L"星期四", L"星期五", L"星期六", L"星期日", L"〉",
};

constexpr Gdiplus::ARGB kBackground = 0xFEEDEDED;
constexpr Gdiplus::ARGB kButtonFrame = 0xFED2D2D2;

constexpr int kTop = 7;
constexpr int kButtonHeight = 33;
constexpr int kArrowWidth = 30;

// Sets the colours through the button's skin; a button without a skin object or style keeps its
// look.
void StyleWeekButton(HWND button, bool weekday)
{
    SkinLib::CButtonStyleSetting setting(button);
    auto* skin = dynamic_cast<SkinLib::CSkinButton*>(setting.GetSkinObject());
    SkinLib::ButtonStyle* style = setting.GetButtonStyle();
    if (skin == nullptr || style == nullptr)
        return;
    // Checked weekdays look pressed.
    if (weekday)
        skin->m_pushLike = 1;
    style->m_textColor = style->m_hoverTextColor = RGB(0x65, 0x65, 0x65);
    style->m_pressedTextColor = RGB(0xFF, 0xFF, 0xFF);
    if (!style->m_colors)
        return;
    SkinLib::DefButtonSyle& colors = *style->m_colors;
    colors.m_faceStart = colors.m_hoverStart = 0xFFFFFF;
    colors.m_faceEnd = colors.m_hoverEnd = 0xF4F4F4;
    colors.m_pressedStart = colors.m_pressedEnd = 0xDAAD08;
    colors.m_borderWidth = 0;
    colors.m_cornerRadius = 0;
}

} // namespace

CWeekPanel::CWeekPanel() : SkinLib::CPanel(kEmptyPanelTemplate), m_date(Utils::Now())
{
}

CWeekPanel::~CWeekPanel() = default;

int CWeekPanel::WeekdayOf(const Utils::DateTime& date)
{
    // Sakamoto's rule: 0 Sunday ... 6 Saturday, with Sunday then taken as 7.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before, so that a leap day comes last in
    // its year. For 2024-03-03 the sum is 2024 + 506 - 20 + 5 + 2 + 3 = 2520, which leaves 0:
    // Sunday, returned as 7.
    const int year = date.month < 3 ? date.year - 1 : date.year;
    const int day = (year + year / 4 - year / 100 + year / 400 + offsets[(date.month - 1) % 12] + date.day) % 7;
    return day == 0 ? 7 : day;
}

std::string CWeekPanel::GetDateText() const
{
    return Utils::FormatDate(m_date);
}

HWND CWeekPanel::GetButton(int index) const
{
    // Null also covers the time before OnInitDialog has created the buttons.
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[index]->GetHwnd();
}

BOOL CWeekPanel::OnInitDialog()
{
    SkinLib::CPanel::OnInitDialog();
    for (int i = 0; i < kWeekButtonCount; ++i) {
        const bool weekday = i != kBackButton && i != kForwardButton;
        DWORD style = WS_CHILD | WS_TABSTOP | (weekday ? BS_AUTORADIOBUTTON : BS_PUSHBUTTON);
        // The radio group starts at Monday, which leaves the back arrow outside it.
        if (i == 1)
            style |= WS_GROUP;
        auto button = std::make_shared<Win32xx::CButton>();
        button->CreateEx(0, L"Button", kButtonTexts[i], style, 0, 0, 0, 0, GetHwnd(),
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(kWeekFirstButtonId + i)));
        StyleWeekButton(button->GetHwnd(), weekday);
        button->ShowWindow(SW_SHOWNORMAL);
        m_buttons.push_back(std::move(button));
    }
    // Only now do all buttons exist, so the check and the button handle sent to the parent are
    // valid.
    const int weekday = WeekdayOf(m_date);
    CheckWeekdayButton(weekday);
    NotifyParent(weekday);
    return TRUE;
}

void CWeekPanel::CheckWeekdayButton(int weekday)
{
    for (int day = 1; day <= 7; ++day) {
        if (HWND button = GetButton(day))
            ::SendMessageW(button, BM_SETCHECK, day == weekday ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// The message is sent, not posted: the parent has handled it when this returns, so m_date must
// already hold the new day.
void CWeekPanel::NotifyParent(int weekday)
{
    ::SendMessageW(GetParent(), WM_COMMAND, kWeekFirstButtonId + weekday, reinterpret_cast<LPARAM>(GetButton(weekday)));
}

BOOL CWeekPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int weekday = WeekdayOf(m_date);
    // This comes before the id is looked at, so the arrows and the refresh command are swallowed
    // too. Without a busy check set, the bar counts as free.
    if (m_busy && m_busy()) {
        // An automatic radio button has already checked itself: put the check back on the shown day.
        if (id > kWeekFirstButtonId && id < kWeekFirstButtonId + kForwardButton)
            CheckWeekdayButton(weekday);
        return TRUE;
    }
    // Posted, so the parent handles it after this handler has returned.
    if (id == kRefreshDayCommand) {
        ::PostMessageW(GetParent(), WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    if (id < kWeekFirstButtonId || id > kWeekFirstButtonId + kForwardButton)
        return SkinLib::CPanel::OnCommand(wParam, lParam);
    // The distance from the shown weekday stays within its week: with Wednesday (3) shown,
    // Friday's id 305 gives +2 and Monday's 301 gives -2. The arrows replace it with one day
    // either way, so going back from a Monday lands on the previous week's Sunday.
    int days = id - kWeekFirstButtonId - weekday;
    if (id == kWeekFirstButtonId + kBackButton)
        days = -1;
    else if (id == kWeekFirstButtonId + kForwardButton)
        days = 1;
    Utils::AddDays(m_date, days);
    const int chosen = WeekdayOf(m_date);
    CheckWeekdayButton(chosen);
    // A click on the day already shown moves by 0 days and is not reported.
    if (chosen != weekday)
        NotifyParent(chosen);
    return TRUE;
}

void CWeekPanel::SelectDate(const std::string& text)
{
    if (text == GetDateText())
        return;
    Utils::DateTime date;
    // Parsing goes into a local date, so a text that fails leaves the selection as it was.
    if (!Utils::ParseDateTime(text, date))
        return;
    // Only the day is taken from the text; the time of day carries over from the old date.
    date.hour = m_date.hour;
    date.minute = m_date.minute;
    date.second = m_date.second;
    m_date = date;
    const int weekday = WeekdayOf(m_date);
    CheckWeekdayButton(weekday);
    NotifyParent(weekday);
}

BOOL CWeekPanel::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_RBUTTONUP && ::GetParent(msg->hwnd) == GetHwnd()) {
        // The position is relative to the button that got the message. The casts to short keep
        // negative coordinates negative, as on a captured mouse left of the window.
        POINT screen = {static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
        ::ClientToScreen(msg->hwnd, &screen);
        OnRButtonUp(screen);
        return TRUE;
    }
    return SkinLib::CPanel::PreTranslateMessage(msg);
}

void CWeekPanel::OnRButtonUp(POINT screen)
{
    for (int day = 1; day <= 7; ++day) {
        // The rectangle stays empty if the button's cannot be read, and an empty one contains no
        // point.
        RECT button = {};
        ::GetWindowRect(GetButton(day), &button);
        if (!::PtInRect(&button, screen))
            continue;
        HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDateRefreshMenu));
        if (menu == nullptr)
            return;
        HMENU popup = ::GetSubMenu(menu, 0);
        const bool checked = ::SendMessageW(GetButton(day), BM_GETCHECK, 0, 0) == BST_CHECKED;
        // The first item works only on the selected day, since the refresh command carries no day
        // of its own. Without an online check set it stays grayed.
        const bool enabled = checked && m_online && m_online();
        ::EnableMenuItem(popup, 0, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
        TrackMenu(popup, screen);
        ::DestroyMenu(menu);
        return;
    }
}

void CWeekPanel::TrackMenu(HMENU menu, POINT screen)
{
    ::TrackPopupMenu(menu, TPM_CENTERALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, GetHwnd(), nullptr);
}

INT_PTR CWeekPanel::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Here the release hit the bar itself, so the position is relative to the bar, not to a
    // button.
    if (message == WM_RBUTTONUP) {
        POINT screen = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ClientToScreen(GetHwnd(), &screen);
        OnRButtonUp(screen);
        return TRUE;
    }
    return SkinLib::CPanel::DialogProc(message, wParam, lParam);
}

BOOL CWeekPanel::Layout(UINT /*type*/, int cx, int /*cy*/)
{
    // A size change can arrive before OnInitDialog has made all the buttons.
    if (m_buttons.size() != kWeekButtonCount)
        return FALSE;
    m_buttons[kBackButton]->MoveWindow(8, kTop, kArrowWidth, kButtonHeight);
    m_buttons[kForwardButton]->MoveWindow(cx - 38, kTop, kArrowWidth, kButtonHeight);
    int x = 39;
    // 84 is the 39 pixels kept at each end plus six one-pixel gaps. For cx = 1000 the width is 916
    // / 7 = 130; Sunday starts at 825 and runs to 961, taking the 6 pixels the division dropped.
    const int width = (cx - 84) / 7;
    for (int day = 1; day <= 7; ++day) {
        const int right = day < 7 ? x + width : cx - 39;
        m_buttons[day]->MoveWindow(x, kTop, right - x, kButtonHeight);
        x = right + 1;
    }
    // The frames belong to the background, so moved buttons need it drawn again.
    Invalidate();
    return TRUE;
}

BOOL CWeekPanel::DrawBackground(Win32xx::CDC* dc, const RECT* client)
{
    Gdiplus::Graphics graphics(dc->GetHDC());
    Gdiplus::SolidBrush background{Gdiplus::Color(kBackground)};
    graphics.FillRectangle(&background, static_cast<INT>(client->left), static_cast<INT>(client->top),
                           static_cast<INT>(client->right - client->left),
                           static_cast<INT>(client->bottom - client->top));
    Gdiplus::GraphicsPath frames;
    for (const auto& button : m_buttons) {
        RECT rect = {};
        ::GetWindowRect(button->GetHwnd(), &rect);
        ::MapWindowPoints(nullptr, GetHwnd(), reinterpret_cast<POINT*>(&rect), 2);
        // The outline runs one pixel outside the button, in the gaps Layout leaves. A button
        // spanning 39 to 169 gets lines at 38 and 169, and the next one, starting at 170, draws
        // its left line at 169 as well, so neighbours share it.
        frames.AddRectangle(
            Gdiplus::Rect(rect.left - 1, rect.top - 1, rect.right - rect.left + 1, rect.bottom - rect.top + 1));
    }
    Gdiplus::Pen pen{Gdiplus::Color(kButtonFrame), 1.0f};
    graphics.DrawPath(&pen, &frames);
    return TRUE;
}
