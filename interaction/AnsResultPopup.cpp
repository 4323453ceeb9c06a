/*
 * Shows the stored answers of an exercise as a grid of student tiles. LoadContent reads the
 * records, empties the grid and passes them to BuildTiles, which settles the student, text and
 * colour for each one. AddResultTile measures the first tile and keeps its size and the column
 * count, which PlaceTile then uses for the whole grid. OnSize moves the grid and places the tiles
 * again with those same measures.
 */
#include "interaction/AnsResultPopup.h"

#include "datastore/QuestionTypes.h"
#include "interaction/AnswerLetters.h"
#include "interaction/AnswerStatePopup.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/StoredAnswersView.h"
#include "interaction/StudentShow.h"

#include <algorithm>

CAnsResultPopup::CAnsResultPopup(CLWidgetContainer* parent) : CPopupDlg(parent), m_grid(new CLWidgetContainer(this))
{
}

CAnsResultPopup::~CAnsResultPopup() = default;

void CAnsResultPopup::OnSize(int x, int y, int w, int h)
{
    CPopupDlg::OnSize(x, y, w, h);
    const RECT body = BodyRect();
    // A body smaller than its borders would give negative sizes, so they are cut to 0.
    m_grid->SetRect(body.left, body.top, std::max(0, static_cast<int>(body.right - body.left)),
                    std::max(0, static_cast<int>(body.bottom - body.top)));
    // The popup moves when it is shown at another anchor: its tiles move with it.
    for (size_t i = 0; i < m_tiles.size(); ++i)
        PlaceTile(m_tiles[i], static_cast<int>(i));
}

RECT CAnsResultPopup::TileArea() const
{
    RECT area = m_grid->GetRect();
    ::InflateRect(&area, -kGap, -kGap);
    return area;
}

void CAnsResultPopup::PlaceTile(CStudentShow* tile, int index) const
{
    // The column count is 0 until the first tile has been measured, and the division below needs
    // it positive.
    if (m_columns <= 0)
        return;
    const RECT area = TileArea();
    // Tiles fill row by row: with 3 columns, index 7 lands in column 1 of row 2, both counted from
    // 0.
    tile->SetRect(area.left + m_tileWidth * (index % m_columns), area.top + m_tileHeight * (index / m_columns),
                  m_tileWidth, m_tileHeight);
}

void CAnsResultPopup::LoadContent()
{
    // Cleared so that nothing is placed by the old content's measures before the first new tile is
    // sized.
    m_tileWidth = m_tileHeight = m_rows = m_columns = 0;
    const StoredAnswersView view = ReadStoredAnswers(*this);
    m_exercise = view.exercise;
    m_recordCount = static_cast<int>(view.records.size());
    ClearTiles();
    BuildTiles(view);
    // An incomplete read still shows what arrived, but the content does not count as loaded.
    m_contentLoaded = view.complete;
}

void CAnsResultPopup::ClearTiles()
{
    for (const auto& child : m_grid->GetChildren())
        RemoveChild(m_grid, child.get());
    // These are plain pointers to the grid's children, so they must go together with them.
    m_tiles.clear();
    m_madeUpStudents.clear();
}

void CAnsResultPopup::BuildTiles(const StoredAnswersView& view)
{
    const bool written = m_exercise.tx == QuestionType::kOpen;
    for (const auto& record : view.records) {
        if (!record)
            continue;
        // Without a source, or with an unknown uid, the student is made from the record's own
        // fields.
        std::shared_ptr<StudentInfo> student = view.source ? view.source->FindStudent(record->uid) : nullptr;
        if (!student) {
            student = std::make_shared<StudentInfo>();
            student->uid = record->uid;
            student->classid = record->bjid;
            student->realname = record->realname;
            student->is_del = "1";
            student->face_image = InteractSkinImages::GetInstance()->Get(InteractSkinImages::kDefaultFace);
            m_madeUpStudents.push_back(student);
        }
        const bool answered = record->submitted != "0";
        // Skipped before a tile exists, so the tiles shown stay next to each other without gaps.
        // m_recordCount still includes the skipped records when the size is computed.
        if (!m_showAll && record->submitted != "1")
            continue;
        const std::string answer = answered ? record->sxda : std::string(kNoAnswerText);
        CStudentShow* tile = AddResultTile(student, answer, record->is_true != "0", written);
        if (written && record->flag == "1")
            tile->AddPin();
    }
}

CStudentShow* CAnsResultPopup::AddResultTile(const std::shared_ptr<StudentInfo>& student, const std::string& answer,
                                             bool correct, bool clickable)
{
    auto* tile = new CStudentShow(m_grid, 1);
    tile->m_student = student;
    tile->SetText(GetAnswerDescription(m_exercise, answer));
    tile->m_showText = m_exercise.tx != QuestionType::kOpen ? 1 : 0;
    tile->m_textColour = correct ? m_correctColour : m_defaultColour;
    tile->m_clickable = clickable ? 1 : 0;
    // Measured only after the text and its visibility are set, because the first tile is handed to
    // ComputeTileSize as the sample.
    if (m_tiles.empty()) {
        const RECT area = TileArea();
        const SIZE size = ComputeTileSize(area, *tile, m_recordCount);
        m_tileWidth = size.cx;
        m_tileHeight = size.cy;
        // At least one column, even when a tile is wider than the area; 1000 pixels with tiles of
        // 300 give 3.
        m_columns = std::max(1, static_cast<int>(area.right - area.left) / m_tileWidth);
        m_rows = static_cast<int>(area.bottom - area.top) / m_tileHeight;
    }
    m_tiles.push_back(tile);
    PlaceTile(tile, static_cast<int>(m_tiles.size()) - 1);
    return tile;
}

CStudentShow* CAnsResultPopup::FindTile(const std::string& uid) const
{
    for (CStudentShow* tile : m_tiles) {
        if (tile->m_student && tile->m_student->uid == uid)
            return tile;
    }
    return nullptr;
}
