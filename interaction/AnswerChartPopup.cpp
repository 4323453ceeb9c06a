/*
 * Counts an exercise's stored answers per option and paints them as a summary box, a title and a
 * bar chart. LoadContent gathers the counts and axis labels once; Draw works from these members
 * and reads no records. Each draw first lets FitSummary choose fonts that suit the present body,
 * then hands the same Summary to DrawSummary and DrawChart, so the chart is positioned from the
 * box as measured. The resulting positions are noted in m_layout.
 */
#include "interaction/AnswerChartPopup.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "interaction/AnswerLetters.h"
#include "interaction/StoredAnswersView.h"
#include "interaction/WidgetResources.h"

#include <algorithm>

const Gdiplus::ARGB CAnswerChartPopup::kBarColours[5] = {0xFE08ADDA, 0xFE54D9A4, 0xFEE18CDF, 0xFEF7AC51, 0xFEFD838E};

namespace {

// A negative lfHeight asks for a character height instead of a cell height; the other font heights
// here follow the same rule.
const int kBaseFontHeight = -120;
const int kFontStep = 2;
// Inside the summary box: the pieces start this far from its left and top edges.
const int kBoxTextLeft = 34;
const int kBoxTextTop = 20;
const int kBoxLeftExtra = 46;
const int kBoxRightExtra = 52;
const int kBoxCentreShift = 6;
const wchar_t kTitle[] = L"答题情况统计表";

Gdiplus::RectF ToRectF(int x, int y, int w, int h)
{
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y), static_cast<Gdiplus::REAL>(w),
                          static_cast<Gdiplus::REAL>(h));
}

LOGFONTW WithHeight(const LOGFONTW& base, int height)
{
    LOGFONTW font = base;
    font.lfHeight = height;
    return font;
}

// The heights of the summary's two fonts and of the column labels at a size.
int SmallFontHeight(int size)
{
    // The cast drops the fraction: size 45 gives 40.5 and so -40.
    return -static_cast<int>(size * 0.9);
}

int LabelFontHeight(int size)
{
    // Column labels are smaller still: size 42 gives 33.6 and so -33.
    return -static_cast<int>(size * 0.8);
}

// Draws one line of text, without wrapping, aligned inside `box`. The device context is needed to
// turn the LOGFONT into a GDI+ font.
void DrawLabel(Gdiplus::Graphics& graphics, HDC target, const std::wstring& text, const LOGFONTW& logFont,
               Gdiplus::ARGB colour, const Gdiplus::RectF& box, Gdiplus::StringAlignment horizontal,
               Gdiplus::StringAlignment vertical)
{
    Gdiplus::Font font(target, &logFont);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    format.SetAlignment(horizontal);
    format.SetLineAlignment(vertical);
    Gdiplus::SolidBrush ink{Gdiplus::Color(colour)};
    graphics.DrawString(text.c_str(), -1, &font, box, &format, &ink);
}

} // namespace

// The outcome of fitting the summary to one body: texts, fonts and measures that belong to the
// same font size. It is rebuilt for each draw and must come from FitSummary, since the two fonts
// have no initial values.
struct CAnswerChartPopup::Summary {
    int size = 0;
    LOGFONTW small;
    LOGFONTW large;
    std::wstring answer;
    // "正确答案：", then the four counts.
    std::vector<std::pair<std::wstring, Gdiplus::ARGB>> pieces;
    int lineWidth = 0;
    int answerWidth = 0;
    int answerHeight = 0;
    RECT box = {0, 0, 0, 0};
};

CAnswerChartPopup::CAnswerChartPopup(CLWidgetContainer* parent)
    : CPopupDlg(parent), m_font(Utils::SystemFonts::Instance()->Caption())
{
    // The system caption font supplies the face; FitSummary and DrawChart replace this height
    // through WithHeight before they measure or draw.
    m_font.lfHeight = kBaseFontHeight;
}

CAnswerChartPopup::~CAnswerChartPopup() = default;

void CAnswerChartPopup::LoadContent()
{
    const StoredAnswersView view = ReadStoredAnswers(*this);
    m_exercise = view.exercise;
    const OptionCounts counts = CountAnswersByOption(m_exercise, view.records);
    m_counts = counts.counts;
    m_optionLabels.clear();
    // The labels keep the order of m_counts, which is also the order of the chart's columns.
    for (const auto& count : m_counts)
        m_optionLabels.push_back(count.first);
    m_correctTotal = counts.correct;
    m_wrongTotal = counts.wrong;
    m_unansweredTotal = counts.unanswered;
    m_axisLabels.clear();
    // At least one division, since the label step divides by it.
    const int divisions = std::max(1, m_divisions);
    // One label more than divisions, from the top line down: 5 divisions give 100%, 80%, 60%, 40%,
    // 20% and 0%.
    for (int k = 0; k <= divisions; ++k)
        m_axisLabels.push_back(Utils::FormatWString(L"%d%%", 100 - k * (100 / divisions)));
    m_contentLoaded = view.complete;
}

// Finds the largest font size at which the line of counts and the answer fit side by side, then
// places the box around them.
CAnswerChartPopup::Summary CAnswerChartPopup::FitSummary(const RECT& body) const
{
    Summary summary;
    summary.answer = Utils::Utf8ToWide(GetAnswerDescription(m_exercise, m_exercise.dastr));
    summary.pieces = {
        {L"正确答案：", m_correctColour},
        {Utils::FormatWString(L"  共 %d 人，", StudentCount()), m_defaultColour},
        {Utils::FormatWString(L"答对 %d 人，", m_correctTotal), m_correctColour},
        {Utils::FormatWString(L"答错 %d 人，", m_wrongTotal), m_defaultColour},
        {Utils::FormatWString(L"未答 %d 人", m_unansweredTotal), kUnansweredColour},
    };
    // The pieces are joined only for measuring; DrawSummary draws them one by one, each in its own
    // colour.
    std::wstring line;
    for (const auto& piece : summary.pieces)
        line += piece.first;
    const int width = body.right - body.left;
    int lineHeight = 0;
    for (summary.size = m_fontSize;; summary.size -= kFontStep) {
        summary.small = WithHeight(m_font, SmallFontHeight(summary.size));
        summary.large = WithHeight(m_font, -summary.size);
        lineHeight = Utils::MeasureFontTextHeight(&summary.small, line.c_str(), width);
        summary.lineWidth = Utils::MeasureFontTextWidth(&summary.small, line.c_str(), lineHeight);
        summary.answerHeight = Utils::MeasureFontTextHeight(&summary.large, summary.answer.c_str(), width);
        summary.answerWidth = Utils::MeasureFontTextWidth(&summary.large, summary.answer.c_str(), summary.answerHeight);
        // The loop also ends when the next step would fall below the minimum, so the text may
        // still be too wide at the last size. Starting at 24 with a minimum of 20, it would try
        // 24, 22 and 20.
        if (width - kSummaryMargin >= summary.lineWidth + summary.answerWidth ||
            summary.size - kFontStep < kMinFontSize)
            break;
    }
    // Without a correct answer the pieces still need the line's height.
    summary.answerHeight = std::max(summary.answerHeight, lineHeight);
    const int extent = summary.lineWidth + summary.answerWidth;
    // For a body from 0 to 1000 and an extent of 600, q is 200 - 6 = 194 and the box runs from 148
    // to 846. The text starts 34 inside it, at 182, and ends near 782.
    const int q = body.left + (width - extent) / 2 - kBoxCentreShift;
    summary.box = RECT{q - kBoxLeftExtra, body.top, q + extent + kBoxRightExtra,
                       body.top + summary.answerHeight + 2 * kBoxTextTop};
    return summary;
}

void CAnswerChartPopup::DrawSummary(Gdiplus::Graphics& graphics, HDC target, const Summary& summary)
{
    const RECT& box = summary.box;
    Gdiplus::Pen pen(Gdiplus::Color(kLineColour), 1.0f);
    graphics.DrawRectangle(&pen, static_cast<int>(box.left), static_cast<int>(box.top),
                           static_cast<int>(box.right - box.left), static_cast<int>(box.bottom - box.top));
    int x = box.left + kBoxTextLeft;
    const int y = box.top + kBoxTextTop;
    const int height = summary.answerHeight;
    // Each piece is measured, drawn and then moves x on by its width, so the order of the calls is
    // the order on screen.
    auto drawPiece = [&](const std::wstring& text, const LOGFONTW& font, Gdiplus::ARGB colour, bool filled) {
        const int width = Utils::MeasureFontTextWidth(&font, text.c_str(), height);
        const Gdiplus::RectF rect = ToRectF(x, y, width, height);
        if (filled) {
            Gdiplus::SolidBrush fill{Gdiplus::Color(kAnswerFill)};
            graphics.FillRectangle(&fill, rect);
        }
        DrawLabel(graphics, target, text, font, colour, rect, Gdiplus::StringAlignmentNear,
                  Gdiplus::StringAlignmentCenter);
        x += width;
    };
    // The first piece introduces the correct answer, so the answer in the large font goes between
    // it and the counts.
    drawPiece(summary.pieces[0].first, summary.small, summary.pieces[0].second, false);
    drawPiece(summary.answer, summary.large, m_correctColour, true);
    for (size_t i = 1; i < summary.pieces.size(); ++i)
        drawPiece(summary.pieces[i].first, summary.small, summary.pieces[i].second, false);
}

void CAnswerChartPopup::DrawChart(Gdiplus::Graphics& graphics, HDC target, const RECT& body, const Summary& summary)
{
    const int bodyWidth = body.right - body.left;
    const int boxHeight = summary.box.bottom - summary.box.top;
    const int divisions = std::max(1, m_divisions);
    const int left0 = body.left + summary.size / 2;
    // Below the summary box comes a strip of the same height, where Draw puts the title, then half
    // a font size of space.
    const int top = summary.box.bottom + boxHeight + summary.size / 2;
    // Three box heights are set aside: the summary, the title, and room for the spacing and the
    // labels under the columns.
    const int chartHeight = (body.bottom - body.top) - 3 * boxHeight;
    const int columns = static_cast<int>(m_counts.size());
    int column = Utils::MeasureFontTextWidth(&summary.small, kNotAnsweredLabel, summary.answerHeight);
    // A column is as wide as one division is high, so the cells are square and the axis cannot
    // outgrow the chart. With a height of 500, 5 divisions and a label 120 wide, the column is 100
    // and the axis 500.
    column = std::min(column, chartHeight / divisions);
    m_layout.columns = columns;
    m_layout.columnWidth = column;
    m_layout.top = top;
    // A body too low for the chart gives a column of 0 or less; the summary and title are still
    // drawn.
    if (column <= 0 || columns == 0)
        return;
    int labelSize = summary.size;
    LOGFONTW labelFont = WithHeight(m_font, LabelFontHeight(labelSize));
    // The column may have been cut below the label's width, so the label font shrinks until the
    // text fits or the minimum size is reached.
    while (labelSize - kFontStep >= kMinFontSize &&
           Utils::MeasureFontTextWidth(&labelFont, kNotAnsweredLabel, summary.answerHeight) > column) {
        labelSize -= kFontStep;
        labelFont = WithHeight(m_font, LabelFontHeight(labelSize));
    }
    const int left = left0 + (bodyWidth - column * columns) / 2;
    const int axis = divisions * column;
    m_layout.labelSize = labelSize;
    m_layout.left = left;

    const int students = StudentCount();
    Gdiplus::Pen pen(Gdiplus::Color(kLineColour), 1.0f);
    // A twentieth of the column stays free on each side: a column of 100 holds a bar 90 wide.
    const int inset = column / 20;
    // One pass more than there are columns, because the last one only draws the closing line on
    // the right.
    for (int i = 0; i <= columns; ++i) {
        const int x = left + i * column;
        graphics.DrawLine(&pen, x, top, x, top + axis);
        if (i == columns)
            break;
        // An empty class has no share to show.
        const int value = m_counts[i].second;
        // The bar's height is the option's share of all students: 10 of 40 on an axis of 500 gives
        // 125. Dividing as double keeps the share from becoming 0.
        const int bar = students > 0 ? static_cast<int>(static_cast<double>(value) / students * axis) : 0;
        const bool last = i == columns - 1;
        // The last column takes the fifth colour. The others go through the five in turn, so a
        // sixth column that is not the last starts again with the first.
        Gdiplus::SolidBrush fill{Gdiplus::Color(kBarColours[last ? 4 : i % 5])};
        // y grows downwards, so the bar starts `bar` above the base line at top + axis.
        if (bar > 0)
            graphics.FillRectangle(&fill, x + inset, top + axis - bar, column - 2 * inset, bar);
        DrawLabel(graphics, target, m_counts[i].first, labelFont, kDefaultColour,
                  ToRectF(x, top + axis, column, summary.answerHeight), Gdiplus::StringAlignmentCenter,
                  Gdiplus::StringAlignmentNear);
    }
    for (int k = 0; k <= divisions; ++k) {
        const int y = top + k * column;
        graphics.DrawLine(&pen, left, y, left + column * columns, y);
        // The labels date from LoadContent; if m_divisions has grown since then, the additional
        // lines stay without one.
        if (k < static_cast<int>(m_axisLabels.size())) {
            DrawLabel(graphics, target, m_axisLabels[k], labelFont, kDefaultColour,
                      ToRectF(body.left, y - summary.answerHeight / 2, left - body.left, summary.answerHeight),
                      Gdiplus::StringAlignmentFar, Gdiplus::StringAlignmentCenter);
        }
    }
}

void CAnswerChartPopup::Draw(HDC target)
{
    CPopupDlg::Draw(target);
    const RECT body = BodyRect();
    // Without counts, as before the first load, only the base popup is drawn and m_layout keeps
    // its earlier values.
    if (body.right <= body.left || body.bottom <= body.top || m_counts.empty())
        return;
    const Summary summary = FitSummary(body);
    // Reset so that positions from an earlier draw do not remain when DrawChart returns early.
    m_layout = Layout();
    m_layout.summarySize = summary.size;
    m_layout.box = summary.box;
    auto graphics = WidgetGraphics(target);
    // Text that is still too wide at the smallest font is cut off at the body's edge. Intersecting
    // respects a clip that is already set.
    graphics->SetClip(Gdiplus::Rect(body.left, body.top, body.right - body.left, body.bottom - body.top),
                      Gdiplus::CombineModeIntersect);
    graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    DrawSummary(*graphics, target, summary);
    const int boxHeight = summary.box.bottom - summary.box.top;
    // The title fills the strip that DrawChart skips when it computes its top; the two heights
    // must change together.
    DrawLabel(*graphics, target, kTitle, summary.small, kDefaultColour,
              ToRectF(body.left, summary.box.bottom, body.right - body.left, boxHeight), Gdiplus::StringAlignmentCenter,
              Gdiplus::StringAlignmentCenter);
    DrawChart(*graphics, target, body, summary);
}
