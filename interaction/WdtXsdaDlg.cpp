/*
 * Shows the students' stored answers as a grid of tiles and, for a chosen tile, as pictures in a
 * viewer. LoadContent builds the tiles from the answering popup's records; ShowStudent makes one
 * current and swaps the grid for the viewer, and MoveBy steps through the tiles in grid order.
 * Both end in ShowAnswer, which refreshes title, pictures, buttons and saved view from the current
 * tile. Tiles are identified by address, so the tile list, the current tile and the saved views
 * must be cleared together.
 */
#include "interaction/WdtXsdaDlg.h"

#include "datastore/QuestionTypes.h"
#include "foundation/StringUtils.h"
#include "interaction/AnswerStatePopup.h"
#include "interaction/ImageState.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/LayeredImgCtrl.h"
#include "interaction/PopupFrame.h"
#include "interaction/StudentShow.h"

#include <algorithm>
#include <utility>

namespace {

const wchar_t kPictureSeparator = L';';

CImgButton* NewHeaderButton(CLWidgetContainer* parent, int id)
{
    auto* button = new CImgButton(parent);
    button->m_id = id;
    // The skin image number is the command id less 2000, so ID_BACK (2020) takes image 20.
    // Changing the ids changes the pictures.
    button->SetImage(false, InteractSkinImages::GetInstance()->Get(static_cast<unsigned>(id - 2000)), 4);
    button->Show(false);
    return button;
}

// Only an open question's answer can be marked. Any flag other than "0" counts, an empty one
// included.
bool IsMarked(const AnswerInfo& answer)
{
    return answer.xtlx == QuestionType::kOpen && answer.flag != "0";
}

} // namespace

CWdtXsdaDlg::CWdtXsdaDlg(CLWidgetContainer* frame)
    : CPopupDlg(frame), m_viewer(new CLayeredImgCtrl(this)), m_nextButton(NewHeaderButton(this, ID_NEXT_STUDENT)),
      m_prevButton(NewHeaderButton(this, ID_PREV_STUDENT)), m_backButton(NewHeaderButton(this, ID_BACK)),
      m_grid(new CLWidgetContainer(this))
{
    m_viewer->Show(false);
}

CWdtXsdaDlg::~CWdtXsdaDlg() = default;

void CWdtXsdaDlg::OnSize(int x, int y, int w, int h)
{
    CPopupDlg::OnSize(x, y, w, h);
    const RECT body = BodyRect();
    // Grid and viewer take the same rectangle because SetViewerShown shows just one of them at a
    // time.
    m_grid->SetRect(body.left, body.top, body.right - body.left, body.bottom - body.top);
    m_viewer->SetRect(body.left, body.top, body.right - body.left, body.bottom - body.top);
}

AnswerList CWdtXsdaDlg::LoadAnswerRecords()
{
    PopupFrame* frame = ParentFrame(*this);
    CAnswerStatePopup* answering = frame ? frame->GetAnswerStatePopup() : nullptr;
    if (!answering || !answering->HasStoredAnswers())
        return AnswerList();
    return answering->GetStoredAnswers();
}

std::shared_ptr<StudentInfo> CWdtXsdaDlg::FindClassStudent(const std::string& uid)
{
    PopupFrame* frame = ParentFrame(*this);
    CAnswerStatePopup* answering = frame ? frame->GetAnswerStatePopup() : nullptr;
    return answering ? answering->FindStudent(uid) : nullptr;
}

void CWdtXsdaDlg::LoadContent()
{
    const AnswerList records = LoadAnswerRecords();
    ClearTiles();
    BuildTiles(records);
    m_contentLoaded = !m_tiles.empty();
}

void CWdtXsdaDlg::ClearTiles()
{
    for (CStudentShow* tile : m_tiles)
        RemoveChild(m_grid, tile);
    m_tiles.clear();
    // The views were keyed by tiles that are gone; a new tile may take an old one's address.
    m_savedViews.clear();
    m_current = nullptr;
    // Zero size and columns make the next AddTile work out the layout again.
    m_tileSize = SIZE{0, 0};
    m_columns = 0;
}

void CWdtXsdaDlg::BuildTiles(const AnswerList& records)
{
    // All records count here, not just the submitted ones, so the tile size allows for the whole
    // list: with 40 records and 25 answers, tiles are sized for 40.
    const int count = static_cast<int>(records.size());
    for (const auto& record : records) {
        if (!record || record->submitted != "1")
            continue;
        std::shared_ptr<StudentInfo> student = FindClassStudent(record->uid);
        if (!student) {
            // A student who left the class still has an answer: the tile shows the default face.
            student = std::make_shared<StudentInfo>();
            student->uid = record->uid;
            student->classid = record->bjid;
            student->realname = record->realname;
            student->is_del = "1";
        }
        CStudentShow* tile = AddTile(student, record->sxda, count);
        if (record->flag == "1")
            tile->AddPin();
    }
}

CStudentShow* CWdtXsdaDlg::AddTile(const std::shared_ptr<StudentInfo>& student, const std::string& answer, int count)
{
    auto* tile = new CStudentShow(m_grid, 1);
    tile->m_student = student;
    // The text is the answer's picture list, which ShowAnswer later splits. It is kept on the tile
    // but not displayed there.
    tile->SetText(answer);
    tile->m_showText = 0;
    tile->m_clickable = 1;
    const RECT grid = m_grid->GetRect();
    const RECT area = {grid.left + kGap, grid.top + kGap, grid.right - kGap, grid.bottom - kGap};
    // The first tile fixes size and column count for all that follow, so the tiles line up. Both
    // are at least 1 where they are divided by or passed on as a count.
    if (m_tileSize.cx <= 0 || m_columns <= 0) {
        m_tileSize = ComputeTileSize(area, *tile, std::max(1, count));
        m_columns = std::max(1, static_cast<int>((area.right - area.left) / m_tileSize.cx));
    }
    const int n = static_cast<int>(m_tiles.size());
    // Tiles fill row by row: with 5 columns, the eighth tile (n = 7) lands in column 2 of row 1,
    // both counted from 0.
    tile->SetRect(area.left + m_tileSize.cx * (n % m_columns), area.top + m_tileSize.cy * (n / m_columns),
                  m_tileSize.cx, m_tileSize.cy);
    m_tiles.push_back(tile);
    return tile;
}

CStudentShow* CWdtXsdaDlg::FindTile(const std::string& uid) const
{
    for (CStudentShow* tile : m_tiles) {
        if (tile->m_student && tile->m_student->uid == uid)
            return tile;
    }
    return nullptr;
}

// Compares addresses without following the pointer, so it may be asked about a tile that no longer
// exists; the answer is then -1, as it is for null.
int CWdtXsdaDlg::IndexOf(const CStudentShow* tile) const
{
    const auto found = std::find(m_tiles.begin(), m_tiles.end(), tile);
    return found == m_tiles.end() ? -1 : static_cast<int>(found - m_tiles.begin());
}

CImgButton* CWdtXsdaDlg::GetButton(int id) const
{
    switch (id) {
    case ID_BACK:
        return m_backButton;
    case ID_PREV_STUDENT:
        return m_prevButton;
    case ID_NEXT_STUDENT:
        return m_nextButton;
    default:
        return nullptr;
    }
}

void CWdtXsdaDlg::SetViewerShown(bool shown)
{
    m_grid->Show(!shown);
    m_viewer->Show(shown);
    m_backButton->Show(shown);
    m_prevButton->Show(shown);
    m_nextButton->Show(shown);
}

void CWdtXsdaDlg::ShowStudent(CStudentShow* tile)
{
    // The tile came with a posted message: it is compared with the grid's, never followed before.
    if (IndexOf(tile) < 0)
        return;
    SetViewerShown(true);
    m_current = tile;
    ShowAnswer();
}

// The order matters: the title settles the body and the place of the buttons beside it, the
// pictures are loaded into the resized viewer, and the saved view is applied last, on top of the
// pictures it belongs to. A student without a saved view keeps the view that loading gave.
void CWdtXsdaDlg::ShowAnswer()
{
    if (!m_current || !m_current->m_student)
        return;
    SetTitle(Utils::Utf8ToWide(m_current->m_student->realname), m_current->m_pin != nullptr);
    // The title's header moves the body down: the viewer takes the body it now has before it fits.
    const RECT body = BodyRect();
    m_viewer->SetRect(body.left, body.top, body.right - body.left, body.bottom - body.top);
    std::vector<std::wstring> pictures;
    // A text of "a.png;b.png" gives two pictures, and the first is selected.
    Utils::SplitWString(pictures, m_current->m_text, kPictureSeparator);
    if (m_viewer->LoadImages(pictures, true) > 0)
        m_viewer->SelectImage(0, false);
    PlaceViewerButtons();
    UpdateNavButtons();
    const auto saved = m_savedViews.find(m_current);
    if (saved != m_savedViews.end() && saved->second)
        m_viewer->ApplyViewState(*saved->second);
    Invalidate();
}

// Needs the title already set, since previous and next stand on either side of it. With a title
// starting at 300, a gap of 10 and buttons 40 wide, previous starts at 250. The buttons keep their
// size and are centred in the header's height.
void CWdtXsdaDlg::PlaceViewerButtons()
{
    const int bw = m_backButton->m_w;
    const int bh = m_backButton->m_h;
    const int y = m_y + kInset + (HeaderHeight() - bh) / 2;
    m_backButton->SetRect(m_x + kInset + m_gap, y, bw, bh);
    const RECT title = TitleRect(GetTitle());
    m_prevButton->SetRect(title.left - m_gap - bw, y, bw, bh);
    m_nextButton->SetRect(title.right + m_gap, y, bw, bh);
}

void CWdtXsdaDlg::UpdateNavButtons()
{
    // With no current tile the index is -1 and both buttons are disabled. Of three tiles, the
    // first enables only next and the last only previous.
    const int index = IndexOf(m_current);
    const int last = static_cast<int>(m_tiles.size()) - 1;
    const int enablePrev = index > 0 ? 1 : 0;
    const int enableNext = index >= 0 && index < last ? 1 : 0;
    for (auto change : {std::make_pair(m_prevButton, enablePrev), std::make_pair(m_nextButton, enableNext)}) {
        // Only a button whose state changed is repainted.
        if (change.first->m_enabled != change.second) {
            change.first->m_enabled = change.second;
            change.first->Invalidate();
        }
    }
}

void CWdtXsdaDlg::MoveBy(int step)
{
    const int index = IndexOf(m_current);
    const int target = index + step;
    if (index >= 0 && target >= 0 && target < static_cast<int>(m_tiles.size()) && m_tiles[target]) {
        // The view is stored under the tile being left, so this must come before m_current
        // changes. A step past either end skips the block, and the same student is shown again.
        if (const std::shared_ptr<ImageState> state = m_viewer->GetCurrentState())
            m_savedViews[m_current] = state;
        m_current = m_tiles[target];
    }
    ShowAnswer();
}

void CWdtXsdaDlg::ShowGrid()
{
    SetViewerShown(false);
    SetTitle(std::wstring(), false);
    // Clearing the title changes the header and with it the body, so the popup is laid out again
    // at its unchanged position and size to give the grid its new rectangle.
    OnSize(m_x, m_y, m_w, m_h);
    Invalidate();
}

bool CWdtXsdaDlg::OnCommand(int id, LPARAM param)
{
    switch (id) {
    case ID_PREV_STUDENT:
        MoveBy(-1);
        return true;
    case ID_NEXT_STUDENT:
        MoveBy(1);
        return true;
    case ID_BACK:
        ShowGrid();
        return true;
    default:
        return CPopupDlg::OnCommand(id, param);
    }
}

bool CWdtXsdaDlg::OnHiding()
{
    ShowGrid();
    return true;
}

void CWdtXsdaDlg::UpdateAnswerMark(const std::shared_ptr<AnswerInfo>& answer)
{
    CStudentShow* tile = answer ? FindTile(answer->uid) : nullptr;
    if (!tile)
        return;
    const bool marked = IsMarked(*answer);
    // An unchanged mark ends here, which spares the viewer from loading its pictures again.
    if ((tile->m_pin != nullptr) == marked)
        return;
    if (marked)
        tile->AddPin();
    else
        tile->RemovePin();
    // The pin also appears in the viewer's title, so the answer shown is refreshed in full. This
    // happens even when the changed tile is not the current one.
    if (m_viewer->m_visible)
        ShowAnswer();
    else if (m_grid->m_visible)
        m_grid->Invalidate();
}
