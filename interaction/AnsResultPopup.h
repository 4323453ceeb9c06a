#pragma once

// The result popup of an exercise frame (side tab "学生答案"): one student tile per answer record of the
// class, in record order, with the student's answer ("未答" in black without one; green when correct).
// Written answers show only pictures and names, are clickable and carry a pin while marked. A record
// whose student is not in the class list still gets a tile, of a student made from the record with the
// default picture. The tiles sit in a grid widget laid on the body, sized for the number of records.

#include "interaction/PopupDlg.h"

#include "datastore/DbRecords.h"

#include <memory>
#include <string>
#include <vector>

class CStudentShow;
struct StoredAnswersView;

class CAnsResultPopup : public CPopupDlg {
public:
    static constexpr Gdiplus::ARGB kCorrectColour = 0xFE348A1B;
    static constexpr Gdiplus::ARGB kDefaultColour = 0xFE000000;

    explicit CAnsResultPopup(CLWidgetContainer* parent);
    ~CAnsResultPopup() override;

    void LoadContent() override;
    void OnSize(int x, int y, int w, int h) override;

    // A tile for the student with the answer text (UTF-8), placed next in the grid.
    virtual CStudentShow* AddResultTile(const std::shared_ptr<StudentInfo>& student, const std::string& answer,
                                        bool correct, bool clickable);
    // The tile of that student, or null.
    CStudentShow* FindTile(const std::string& uid) const;
    const std::vector<CStudentShow*>& GetTiles() const { return m_tiles; }
    CLWidgetContainer* GetGrid() const { return m_grid; }

    std::vector<std::shared_ptr<StudentInfo>> m_madeUpStudents;
    std::vector<CStudentShow*> m_tiles;
    XTInfo m_exercise;
    Gdiplus::ARGB m_correctColour = kCorrectColour;
    Gdiplus::ARGB m_defaultColour = kDefaultColour;
    int m_recordCount = 0;
    int m_tileWidth = 0;
    int m_tileHeight = 0;
    int m_rows = 0;
    int m_columns = 0;
    // Clear: tiles only for the students who answered.
    int m_showAll = 1;

protected:
    void ClearTiles();
    void BuildTiles(const StoredAnswersView& view);

private:
    // The grid's area for tiles: its rectangle less the popup gap on every side.
    RECT TileArea() const;
    void PlaceTile(CStudentShow* tile, int index) const;

    CLWidgetContainer* m_grid;
};
