/*
 * Groups the stored answers of an exercise by option and draws them as a table of label and name
 * cells. LoadContent builds m_groups and sets m_cellsPerRow to -1; the next Draw that has room
 * lets ChooseFont pick the font height and the row length, and later drawings reuse both.
 * ChooseFont and Draw count gaps and rows with the same helper functions, so the table that was
 * measured is the table that is drawn; a layout change has to go into both.
 */
#include "interaction/StatisticPopup.h"

#include "datastore/QuestionTypes.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "interaction/AnswerLetters.h"
#include "interaction/StoredAnswersView.h"
#include "interaction/WidgetResources.h"
#include "webclient/AnswerKeys.h"

#include <algorithm>
#include <cwchar>

const wchar_t CStatisticPopup::kCellSample[] = L"DDDDDDDD";

namespace {

const wchar_t kTableFace[] = L"黑体";

// Measures the sample in a trial font. The inner block destroys the GDI+ font before the screen DC
// it was made from is released.
SIZE MeasureCell(const LOGFONTW& logFont)
{
    HDC screen = ::GetDC(nullptr);
    SIZE size = {0, 0};
    {
        Gdiplus::Font font(screen, &logFont);
        size = Utils::MeasureTextSize(CStatisticPopup::kCellSample, &font);
    }
    ::ReleaseDC(nullptr, screen);
    return size;
}

// The gap between cells, a third of their height.
int CellGap(const SIZE& cell)
{
    // At least 1, so the division in NamesPerRow has a divisor above zero even for a cell that
    // measures nothing.
    return std::max(1, static_cast<int>(cell.cy) / 3);
}

// The name cells of one row that fit `width` next to the label cell; at least one.
int NamesPerRow(int width, const SIZE& cell)
{
    const int gap = CellGap(cell);
    // One gap at the left, then each cell with the gap after it; the last -1 takes out the label
    // cell. Width 500 with cells of 90 x 24 has a gap of 8: 492 / 98 = 5 cells, so 4 names.
    return std::max(1, (width - gap) / (gap + static_cast<int>(cell.cx)) - 1);
}

int GroupRows(size_t names, int namesPerRow)
{
    const int count = static_cast<int>(names);
    // Rounds up: 9 names at 4 per row take (9 + 3) / 4 = 3 rows. A group without names still takes
    // one row, for its label.
    return std::max(1, (count + namesPerRow - 1) / namesPerRow);
}

Gdiplus::RectF CellRect(int x, int y, const SIZE& cell)
{
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                          static_cast<Gdiplus::REAL>(cell.cx), static_cast<Gdiplus::REAL>(cell.cy));
}

} // namespace

CStatisticPopup::CStatisticPopup(CLWidgetContainer* parent)
    : CPopupDlg(parent), m_font(Utils::SystemFonts::Instance()->Caption())
{
    // wcsncpy leaves a name that fills the whole count unterminated, so the last element is set to
    // zero separately.
    wcsncpy(m_font.lfFaceName, kTableFace, LF_FACESIZE - 1);
    m_font.lfFaceName[LF_FACESIZE - 1] = L'\0';
}

CStatisticPopup::~CStatisticPopup() = default;

void CStatisticPopup::LoadContent()
{
    const StoredAnswersView view = ReadStoredAnswers(*this);
    m_exercise = view.exercise;
    m_groups.clear();
    const std::vector<std::string> letters = GetOptionLetters(m_exercise);
    const OptionGroups groups = GroupAnswersByOption(m_exercise, view.records);
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].second.empty())
            continue;
        // The groups run parallel to the option letters; a group past the last letter holds the
        // students without an answer.
        const std::wstring letter = i < letters.size() ? Utils::Utf8ToWide(letters[i]) : kNotAnsweredLabel;
        m_groups.push_back(Group{letter, groups[i].second});
    }
    // New groups need their own font: the one chosen for the last groups may not fit them.
    m_cellsPerRow = -1;
    m_contentLoaded = view.complete;
}

// Binary search over the font height. `lo` is a height that fits, or the untested minimum; `hi` is
// one that does not fit, or the untested limit. From 8 and 50 the first trial is 29, and the
// search stops when the two are neighbours, so the limit itself is never chosen.
void CStatisticPopup::ChooseFont(const RECT& body)
{
    const int width = body.right - body.left;
    const int height = body.bottom - body.top;
    LOGFONTW trial = m_font;
    int lo = kMinFontHeight;
    int hi = m_maxFontHeight;
    while (lo < hi - 1) {
        const int mid = lo + (hi - lo) / 2;
        trial.lfHeight = mid;
        const SIZE cell = MeasureCell(trial);
        const int gap = CellGap(cell);
        const int namesPerRow = NamesPerRow(width, cell);
        int rows = 0;
        for (const Group& group : m_groups)
            rows += GroupRows(group.names.size(), namesPerRow);
        // One gap plus a cell and a gap for each row: 5 rows of height 24 with gap 8 need 8 + 32 *
        // 5 = 168. The test below keeps another gap free, so the body must be at least 177 high.
        const int tableHeight = gap + (gap + static_cast<int>(cell.cy)) * rows;
        if (tableHeight < height - gap)
            lo = mid;
        else
            hi = mid;
    }
    m_font.lfHeight = std::min(lo, m_maxFontHeight);
    // Counts the label cell too; Draw takes it off again to get the names per row.
    m_cellsPerRow = NamesPerRow(width, MeasureCell(m_font)) + 1;
}

SIZE CStatisticPopup::CellSize() const
{
    return MeasureCell(m_font);
}

std::wstring CStatisticPopup::GroupLabel(const Group& group) const
{
    // The not-answered label is no option letter, so it is returned before the option lookup.
    if (group.letter == kNotAnsweredLabel)
        return group.letter;
    return GetOptionLabelW(m_exercise, group.letter);
}

bool CStatisticPopup::IsCorrectGroup(const Group& group) const
{
    // A group of a multiple-choice exercise never counts as correct, so its names keep the
    // ordinary colour. The not-answered label is ruled out before it could be compared as an
    // answer.
    return m_exercise.tx != QuestionType::kMultipleChoice && group.letter != kNotAnsweredLabel &&
        IsAnswerCorrect(m_exercise, Utils::WideToUtf8(group.letter));
}

Gdiplus::ARGB CStatisticPopup::LabelColour(const Group& group) const
{
    if (group.letter == kNotAnsweredLabel)
        return kNotAnsweredColour;
    if (m_exercise.tx == QuestionType::kMultipleChoice)
        return kMultipleLabelColour;
    return IsCorrectGroup(group) ? kCorrectLabelColour : kWrongLabelColour;
}

void CStatisticPopup::Draw(HDC target)
{
    CPopupDlg::Draw(target);
    if (m_groups.empty())
        return;
    const RECT body = BodyRect();
    // Leaves before the font is chosen: m_cellsPerRow stays -1 and a later drawing with a real
    // body makes the choice.
    if (body.right <= body.left || body.bottom <= body.top)
        return;
    if (m_cellsPerRow < 0)
        ChooseFont(body);
    const SIZE cell = CellSize();
    const int gap = CellGap(cell);
    const int columnStep = cell.cx + gap;
    const int rowStep = cell.cy + gap;
    const int namesPerRow = std::max(1, m_cellsPerRow - 1);

    auto graphics = WidgetGraphics(target);
    // Even the minimum font height may be too tall for a large class; the clip then cuts off the
    // rows that run past the body.
    graphics->SetClip(Gdiplus::Rect(body.left, body.top, body.right - body.left, body.bottom - body.top),
                      Gdiplus::CombineModeIntersect);
    graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    Gdiplus::Font font(target, &m_font);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    Gdiplus::StringFormat colonFormat(Gdiplus::StringFormatFlagsNoWrap);
    colonFormat.SetAlignment(Gdiplus::StringAlignmentFar);
    colonFormat.SetLineAlignment(Gdiplus::StringAlignmentNear);
    Gdiplus::SolidBrush labelInk{Gdiplus::Color(kLabelTextColour)};

    const int x0 = body.left + gap;
    int y = body.top;
    for (const Group& group : m_groups) {
        const Gdiplus::RectF label = CellRect(x0, y, cell);
        Gdiplus::SolidBrush fill{Gdiplus::Color(LabelColour(group))};
        graphics->FillRectangle(&fill, label);
        graphics->DrawString(GroupLabel(group).c_str(), -1, &font, label, &format, &labelInk);
        // Drawn into the label's own cell but aligned to its far edge, so the colons line up
        // whatever the length of the labels.
        graphics->DrawString(L":", -1, &font, label, &colonFormat, &labelInk);
        Gdiplus::SolidBrush nameInk{Gdiplus::Color(IsCorrectGroup(group) ? kCorrectNameColour : kNameColour)};
        for (size_t i = 0; i < group.names.size(); ++i) {
            const int index = static_cast<int>(i);
            // Column 0 belongs to the label. With 4 names per row, name 5 goes to column 5 % 4 + 1
            // = 2 of row 1.
            const int column = index % namesPerRow + 1;
            const int row = index / namesPerRow;
            const Gdiplus::RectF box = CellRect(x0 + column * columnStep, y + row * rowStep, cell);
            graphics->DrawString(group.names[i].c_str(), -1, &font, box, &format, &nameInk);
        }
        y += GroupRows(group.names.size(), namesPerRow) * rowStep;
    }
}
