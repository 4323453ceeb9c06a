#pragma once

// The answer-time popup of an exercise frame: two columns of ten radio buttons choose the tens and the
// units of the answering time in whole minutes (0 to 99), shown large beside them with "分钟". The next
// run's clock counts down from it (0 counts up). The classroom server sets it remotely through the
// overlay's SetAnswerTime, every stop of a run sets it back to 0.
//
// Threads: the UI thread only; other threads call the overlay's SetAnswerTime, which runs on that
// thread, or post UWM_SET_ANSWER_TIME to the overlay.

#include "interaction/PopupDlg.h"

class CImgButton;

// Posted to the overlay: the answer-time popup of its exercise frame takes wParam as its minutes.
constexpr UINT UWM_SET_ANSWER_TIME = 0x83A1;

class CTimerSettingPopup : public CPopupDlg {
public:
    static const int kTensFirstId = 4000;
    static const int kUnitsFirstId = 4010;
    static const int kMaxMinutes = 99;
    // Space between the digit buttons of a column, and between the two columns.
    static const int kButtonGap = 10;
    static const int kColumnGap = 40;

    explicit CTimerSettingPopup(CLWidgetContainer* parent);

    void Draw(HDC target) override;
    void OnSize(int x, int y, int w, int h) override;
    bool OnCommand(int id, LPARAM param) override;

    // Clamped to 0..99; the digit buttons follow, the popup repaints when shown.
    void SetMinutes(int minutes);
    // What the checked digit buttons say (a click counts at once).
    int GetMinutes() const;

    int m_tens = 0;
    int m_units = 0;

private:
    void BuildDigitButtons();
    // Checks the column's button `digit` and unchecks the others, repainting those that changed.
    static void SelectDigit(CImgButton* const (&column)[10], int digit);
    static int CheckedDigit(CImgButton* const (&column)[10], int fallback);

    CImgButton* m_tensButtons[10] = {};
    CImgButton* m_unitsButtons[10] = {};
};
