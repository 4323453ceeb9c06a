#pragma once

// The chart popup of an exercise frame (side tab "统计报表"; it also opens by itself after a run that
// stored answers): a framed summary line with the correct answer and the numbers of students, a title,
// and a bar chart of the share of the class per option with a last column for the students without an
// answer. The summary's fonts shrink in steps of 2 until the line fits the body less kSummaryMargin, the
// column labels' until "未作答" fits a column; neither goes below kMinFontSize. A class without students
// draws no bars.

#include "interaction/PopupDlg.h"

#include "datastore/DbRecords.h"

#include <string>
#include <utility>
#include <vector>

class CAnswerChartPopup : public CPopupDlg {
public:
    static constexpr int kMinFontSize = 8;
    static constexpr int kStartFontSize = 40;
    // The summary line keeps this much of the body's width free.
    static constexpr int kSummaryMargin = 92;
    static constexpr Gdiplus::ARGB kCorrectColour = 0xFE348A1B;
    static constexpr Gdiplus::ARGB kDefaultColour = 0xFE000000;
    static constexpr Gdiplus::ARGB kLineColour = 0xFECACACA;
    static constexpr Gdiplus::ARGB kAnswerFill = 0xFEEFEFEF;
    static constexpr Gdiplus::ARGB kUnansweredColour = 0xFE686868;
    // The bars' colours in column order; the column of the students without an answer takes the last.
    static const Gdiplus::ARGB kBarColours[5];

    // Where the last drawing put the summary and the chart.
    struct Layout {
        int summarySize = 0;
        int labelSize = 0;
        RECT box = {0, 0, 0, 0};
        // The top left corner of the value axis (the 100% line) and the width of a column.
        int left = 0;
        int top = 0;
        int columnWidth = 0;
        int columns = 0;
    };

    explicit CAnswerChartPopup(CLWidgetContainer* parent);
    ~CAnswerChartPopup() override;

    void LoadContent() override;
    void Draw(HDC target) override;

    const Layout& GetLayout() const { return m_layout; }
    int StudentCount() const { return m_correctTotal + m_wrongTotal + m_unansweredTotal; }

    XTInfo m_exercise;
    // Only the face and the style are used; the heights are set while drawing.
    LOGFONTW m_font;
    Gdiplus::ARGB m_correctColour = kCorrectColour;
    Gdiplus::ARGB m_defaultColour = kDefaultColour;
    // Students per option label, in column order.
    std::vector<std::pair<std::wstring, int>> m_counts;
    int m_correctTotal = 0;
    int m_wrongTotal = 0;
    int m_unansweredTotal = 0;
    std::vector<std::wstring> m_axisLabels;
    std::vector<std::wstring> m_optionLabels;
    int m_divisions = 5;
    int m_fontSize = kStartFontSize;

private:
    struct Summary;
    Summary FitSummary(const RECT& body) const;
    void DrawSummary(Gdiplus::Graphics& graphics, HDC target, const Summary& summary);
    void DrawChart(Gdiplus::Graphics& graphics, HDC target, const RECT& body, const Summary& summary);

    Layout m_layout;
};
