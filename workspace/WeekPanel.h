#pragma once

// CWeekPanel: the week bar above the lesson window's cards. It holds the selected date (a day of the
// program's UTC+8 clock) and shows "〈", the seven weekdays of the date's Monday-to-Sunday week and "〉".
// Whenever the selected weekday changes (and once at start) it sends the parent WM_COMMAND with the id
// 300 + weekday (301 Monday ... 307 Sunday) and the weekday button as lParam; the parent then reads the
// date (GetDateText). Moving by a whole week keeps the weekday and sends nothing, except through
// SelectDate. UI thread only.

#include "foundation/DateTime.h"
#include "framework/Button.h"
#include "skin/Panel.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr int kWeekFirstButtonId = 300; // "〈"; 301 to 307 the weekdays; 308 "〉"
constexpr int kWeekButtonCount = 9;
constexpr UINT kRefreshDayCommand = 32782;

class CWeekPanel : public SkinLib::CPanel {
public:
    CWeekPanel();
    ~CWeekPanel() override;

    // True while the lesson window loads a lesson: clicks are then ignored.
    void SetBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }
    // Whether the client is online; the weekday menu's refresh item is grayed otherwise.
    void SetOnlineCheck(std::function<bool()> online) { m_online = std::move(online); }

    const Utils::DateTime& GetDate() const { return m_date; }
    // "%d-%02d-%02d" of the date: the lesson window's current day.
    std::string GetDateText() const;
    // A phone's choice ("year-month-day"): a different date is selected and its weekday sent, even when
    // only the week changed; the same date, or a text that is no date, changes nothing.
    void SelectDate(const std::string& text);

    // 1 Monday ... 7 Sunday.
    static int WeekdayOf(const Utils::DateTime& date);
    HWND GetButton(int index) const;
    // Checks that weekday's button and unchecks the other six.
    void CheckWeekdayButton(int weekday);

    int GetHeight() override { return 41; }
    // A right-button release over a weekday button reaches the bar here (buttons do not pass it on).
    BOOL PreTranslateMessage(MSG* msg) override;
    // The weekday menu at a screen point over a weekday button; nothing elsewhere.
    void OnRButtonUp(POINT screen);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    BOOL DrawBackground(Win32xx::CDC* dc, const RECT* client) override;
    BOOL Layout(UINT type, int cx, int cy) override;
    // Shows the menu at the screen point; its command reaches OnCommand.
    virtual void TrackMenu(HMENU menu, POINT screen);

private:
    void NotifyParent(int weekday);

    Utils::DateTime m_date;
    std::vector<std::shared_ptr<Win32xx::CButton>> m_buttons;
    std::function<bool()> m_busy;
    std::function<bool()> m_online;
};
