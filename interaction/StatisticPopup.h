#pragma once

// The statistics popup of an exercise frame (side tab "答案统计"): the class's students grouped by the
// option they chose, with a group "未作答" for those without an answer; options nobody chose are left
// out. Each group is a coloured label cell followed by the names, in a grid of cells as wide as eight
// "D". The font height is chosen at the first drawing after the groups were built, as the largest that
// lets the whole table fit the body; the table never draws outside the body.

#include "interaction/PopupDlg.h"

#include "datastore/DbRecords.h"

#include <string>
#include <vector>

class CStatisticPopup : public CPopupDlg {
public:
    // The font height search runs between these.
    static constexpr int kMinFontHeight = 8;
    static constexpr int kMaxFontHeight = 50;
    static constexpr Gdiplus::ARGB kCorrectLabelColour = 0xFE009030;
    static constexpr Gdiplus::ARGB kWrongLabelColour = 0xFEFF7980;
    static constexpr Gdiplus::ARGB kMultipleLabelColour = 0xFE08ADDA;
    static constexpr Gdiplus::ARGB kNotAnsweredColour = 0xFEAAA6A1;
    static constexpr Gdiplus::ARGB kLabelTextColour = 0xFEFFFFFF;
    static constexpr Gdiplus::ARGB kCorrectNameColour = 0xFE009030;
    static constexpr Gdiplus::ARGB kNameColour = 0xFE343535;
    // The sample that gives every cell its size.
    static const wchar_t kCellSample[];

    struct Group {
        // The option letter, or kNotAnsweredLabel for the students without an answer.
        std::wstring letter;
        std::vector<std::wstring> names;
    };

    explicit CStatisticPopup(CLWidgetContainer* parent);
    ~CStatisticPopup() override;

    void LoadContent() override;
    void Draw(HDC target) override;

    // The size of a cell in the table font.
    SIZE CellSize() const;
    // What a group's label cell shows: the option's label, the description for a true-or-false exercise.
    std::wstring GroupLabel(const Group& group) const;

    LOGFONTW m_font;
    std::vector<Group> m_groups;
    int m_maxFontHeight = kMaxFontHeight;
    // The label cell and the name cells of one row; -1 until the table font is chosen.
    int m_cellsPerRow = -1;

private:
    void ChooseFont(const RECT& body);
    Gdiplus::ARGB LabelColour(const Group& group) const;
    bool IsCorrectGroup(const Group& group) const;

    XTInfo m_exercise;
};
