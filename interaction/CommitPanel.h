#pragma once

// The answering clock of an exercise overlay: how many students answered out of how many, and the time
// left (counting down from the set time) or the time taken (counting up from 0:00). It tells the
// overlay when ten seconds are left and, on the tick after 0:00, that the time is up.

#include "interaction/ImgButton.h"

#include <string>

class CCommitPanel : public CImgButton {
public:
    static const UINT kTickMs = 1000;
    // Text columns, in pixels from the clock's left edge (the background picture leaves room for them).
    static const int kCountLeft = 49;
    static const int kCountRight = 139;
    static const int kTimeLeft = 188;
    static const int kTimeRight = 248;

    explicit CCommitPanel(CLWidgetContainer* parent);

    void Draw(HDC target) override;
    bool OnTimer(UINT_PTR id) override;

    void Start();
    void Stop();
    // "m:s" without padding, for the remote information route.
    std::string GetTimeText() const;

    int m_minutes = 0;
    int m_seconds = 0;
    int m_total = 0;
    int m_answered = 0;
    int m_countUpTimerId = 0;
    int m_countdownTimerId = 0;
    LOGFONTW m_font;

private:
    void PostToHost(UINT message) const;
};
