#pragma once

// The open question's students' answers: a grid with one tile per student who answered; a click on a
// tile switches to the viewer, which shows that student's answer pictures stacked on one page under the
// student's name, with back, previous-student and next-student buttons in the header. The view the
// teacher left a student in (zoom, rotation, scroll) comes back when the teacher returns to that student,
// for as long as the popup lives. UI thread only (the classroom server's requests reach it through the
// overlay, on the overlay's thread).

#include "datastore/DbRecords.h"
#include "interaction/PopupDlg.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct ImageState;
class CImgButton;
class CLayeredImgCtrl;
class CStudentShow;

class CWdtXsdaDlg : public CPopupDlg {
public:
    enum CommandId { ID_BACK = 2020, ID_PREV_STUDENT = 2021, ID_NEXT_STUDENT = 2022 };

    explicit CWdtXsdaDlg(CLWidgetContainer* frame);
    ~CWdtXsdaDlg() override;

    void OnSize(int x, int y, int w, int h) override;
    bool OnCommand(int id, LPARAM param) override;
    // Tiles for the students whose answer is stored, at every showing until there is one.
    void LoadContent() override;
    // Back to the grid, the title cleared; the saved views stay.
    bool OnHiding() override;

    // Switches to the viewer with the tile's answer; a tile that is not one of the grid's is ignored.
    virtual void ShowStudent(CStudentShow* tile);
    // A written answer was stored again: its student's tile gets or loses the pin when its mark changed.
    virtual void UpdateAnswerMark(const std::shared_ptr<AnswerInfo>& answer);
    // The grid again (the viewer and its buttons hidden, the title cleared).
    void ShowGrid();
    // Previous enabled exactly when the current tile has one before it, next when it has one after it.
    virtual void UpdateNavButtons();

    // The tile of the student, or null.
    CStudentShow* FindTile(const std::string& uid) const;
    const std::vector<CStudentShow*>& GetTiles() const { return m_tiles; }
    CLWidgetContainer* GetGrid() const { return m_grid; }
    CLayeredImgCtrl* GetViewer() const { return m_viewer; }
    CStudentShow* GetCurrentTile() const { return m_current; }
    CImgButton* GetButton(int id) const;

protected:
    // The class's answer records of the exercise (one per student, the answered mark "1" on those who
    // answered) and the class's student of a uid: the frame's answering popup reads both.
    virtual AnswerList LoadAnswerRecords();
    virtual std::shared_ptr<StudentInfo> FindClassStudent(const std::string& uid);

private:
    void BuildTiles(const AnswerList& records);
    void ClearTiles();
    CStudentShow* AddTile(const std::shared_ptr<StudentInfo>& student, const std::string& answer, int count);
    // Title, pictures, buttons and the saved view of the current tile.
    void ShowAnswer();
    void SetViewerShown(bool shown);
    void PlaceViewerButtons();
    // Moves to the tile `step` places away in the grid, saving the view of the one left.
    void MoveBy(int step);
    int IndexOf(const CStudentShow* tile) const;

    CLayeredImgCtrl* m_viewer;
    CStudentShow* m_current = nullptr;
    // Keyed by tile; shared with the viewer while the student is shown.
    std::map<const CStudentShow*, std::shared_ptr<ImageState>> m_savedViews;
    CImgButton* m_nextButton;
    CImgButton* m_prevButton;
    CImgButton* m_backButton;

    CLWidgetContainer* m_grid;
    std::vector<CStudentShow*> m_tiles;
    SIZE m_tileSize = {0, 0};
    int m_columns = 0;
};
