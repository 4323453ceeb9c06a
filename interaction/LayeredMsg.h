#pragma once

// The message banner of a frame: large text in the middle of the overlay, after an optional countdown
// of numbers; it blinks once the countdown has run out and hides itself after the display time.

#include "interaction/LayeredWidget.h"

#include <gdiplus.h>

#include <string>

class CLayeredMsg : public CLayeredWidget {
public:
    enum Colour { kGreen = 0, kYellow = 1, kRed = 2 };

    explicit CLayeredMsg(CLWidgetContainer* parent);
    ~CLayeredMsg() override;

    void Draw(HDC target) override;
    bool OnTimer(UINT_PTR id) override;
    virtual void SetFont(const LOGFONTW& font);
    virtual void SetFontScale(double scale);

    // Shows the banner with `countdown` numbers before the text. Set the text, colour, tick and display
    // seconds first.
    void Show(int countdown);
    // The text drawn now: the countdown number while it is at least 1, else the message.
    std::wstring GetShownText() const;

    std::wstring m_text;
    int m_colourIndex = kGreen;
    UINT m_tick = 1000;
    int m_displaySeconds = 10;
    int m_countdown = 0;
    int m_tickTimerId;
    int m_hideTimerId;
    Gdiplus::ARGB m_colours[3] = {0xFE00FF00, 0xFEFFFF00, 0xFEFF0000};
    int m_textOn = 1;
    LOGFONTW m_font;
    double m_fontScale = 10.0;

private:
    void KillTimers();
};
