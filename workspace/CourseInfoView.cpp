/*
 * Shows courses as a vertical column of cards with one selected, and tells the parent window
 * whenever the selection is announced. Card positions are kept in content coordinates; the scroll
 * offset is subtracted for invalidating and added for hit testing, so laying out again is not
 * needed to scroll. SetCourses rebuilds the cards and announces the selection but sets no
 * positions: LayoutCards has to run before hit tests, invalidation or EnsureVisible can rely on
 * them. Clicks and selection by id move the index first and then send the message, because the
 * message carries whatever card the index points at.
 */
#include "workspace/CourseInfoView.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/StringUtils.h"
#include "shell/LessonImageCache.h"
#include "workspace/WorkspaceMessages.h"

#include <windowsx.h>

#include <gdiplus.h>

#include <algorithm>

namespace {

constexpr UINT kEmptyPanelTemplate = 136;
constexpr UINT kCoursePopupMenu = 175;
constexpr int kCardGap = 2;

} // namespace

void CourseCard::LoadBackground()
{
    // Pictures are looked up by the course's xkname. A missing course or an unknown name falls
    // back to the shared picture, and the result can still be null if that is not in the cache
    // either.
    const LessonImageCache& images = LessonImageCache::Instance();
    picture = course ? images.Find(Utils::Utf8ToWide(course->xkname)) : nullptr;
    if (!picture)
        picture = images.Find(L"所有课程");
}

RECT CourseCard::InnerRect() const
{
    return {x + kCardMargin, y + kCardMargin, x + width - kCardMargin, y + height - kCardMargin};
}

CourseInfoView::CourseInfoView()
    : SkinLib::CPanel(kEmptyPanelTemplate), m_selection([this] { return CurrentDay(); }, -1),
      m_scroll([this] { return CurrentDay(); }, 0)
{
}

CourseInfoView::~CourseInfoView() = default;

BOOL CourseInfoView::OnInitDialog()
{
    // The cards paint the whole client area: no skin background under them.
    ShowWindow(SW_SHOW);
    m_frame = LessonImageCache::Instance().Find(L"讲课背景");
    if (m_frame) {
        // A card takes half the image's width and its full height: a 600 by 100 image gives cards
        // of 300 by 100. Without the image the card size stays as it was.
        m_cardWidth = static_cast<int>(m_frame->GetWidth()) / 2;
        m_cardHeight = static_cast<int>(m_frame->GetHeight());
    }
    return SkinLib::CPanel::OnInitDialog();
}

int CourseInfoView::ClientHeight() const
{
    return GetHwnd() != nullptr ? GetClientRect().bottom : 0;
}

void CourseInfoView::SetCourses(const CourseList& courses)
{
    // Looks are moved out before the cards are destroyed, so that they survive the rebuild.
    for (CourseCard& card : m_cards) {
        if (card.look)
            m_spareLooks.push_back(std::move(card.look));
    }
    m_cards.clear();
    for (const auto& course : courses) {
        if (!course)
            continue;
        CourseCard card;
        card.course = course;
        card.LoadBackground();
        m_cards.push_back(std::move(card));
    }
    // Keeps no more spares than there are cards: five saved looks and three new cards leave three.
    if (m_spareLooks.size() > m_cards.size())
        m_spareLooks.resize(m_cards.size());
    // The selection is kept by position, not by course: index 4 with three cards left becomes 2,
    // -1 becomes 0, and an empty list gives -1.
    const int count = static_cast<int>(m_cards.size());
    int selected = -1;
    if (count > 0)
        selected = std::min(std::max(m_selection.Get(), 0), count - 1);
    m_selection.Set(selected);
    // Sent even when the index is unchanged, since another course may now stand there, and with a
    // null card when the list is empty.
    SendSelection(0);
}

void CourseInfoView::LayoutCards()
{
    const int clientWidth = GetHwnd() != nullptr ? GetClientRect().right : 0;
    const int count = static_cast<int>(m_cards.size());
    for (int i = 0; i < count; ++i) {
        CourseCard& card = m_cards[i];
        card.x = (clientWidth - m_cardWidth) / 2;
        card.y = kCardGap + i * (m_cardHeight + kCardGap);
        card.width = m_cardWidth;
        card.height = m_cardHeight;
    }
    m_contentHeight = std::max(kCardGap + count * (m_cardHeight + kCardGap), ClientHeight());
    if (m_contentHeight <= ClientHeight())
        m_scroll.Set(0);
}

// The scroll offset is corrected before the cards are laid out. With five cards of height 100 and
// offset 210 in a client height of 300, growing to 400 brings the offset to 110.
BOOL CourseInfoView::Layout(UINT type, int cx, int cy)
{
    const int count = static_cast<int>(m_cards.size());
    m_contentHeight = std::max(kCardGap + count * (m_cardHeight + kCardGap), cy);
    // A taller window would leave a gap under the last card: scroll back just enough.
    if (m_scroll.Get() > 0 && m_scroll.Get() > BottomPosition())
        m_scroll.Set(std::max(BottomPosition(), 0));
    LayoutCards();
    Invalidate(FALSE);
    return TRUE;
}

int CourseInfoView::ScrollStep() const
{
    return m_cardHeight / 2 + 2;
}

// Offset at which the last card's lower edge meets the client's. Five cards of height 100 with
// gaps of 2 end at 510, so a client height of 300 gives 210. Negative when the cards fit with room
// to spare.
int CourseInfoView::BottomPosition() const
{
    const int lastBottom = static_cast<int>(m_cards.size()) * (m_cardHeight + kCardGap);
    return lastBottom - ClientHeight();
}

bool CourseInfoView::IsAtBottom() const
{
    if (m_cards.empty())
        return true;
    const int bottom = BottomPosition();
    return bottom < 0 || bottom == m_scroll.Get();
}

void CourseInfoView::ScrollTo(int offset)
{
    if (offset == m_scroll.Get())
        return;
    m_scroll.Set(offset);
    Invalidate(FALSE);
}

// Returns false once nothing moved, which is what ends the loops in EnsureVisible.
bool CourseInfoView::ScrollUp()
{
    const int offset = m_scroll.Get();
    if (offset == 0)
        return false;
    ScrollTo(std::max(offset - ScrollStep(), 0));
    return true;
}

bool CourseInfoView::ScrollDown()
{
    if (m_cards.empty() || IsAtBottom())
        return false;
    // The last step is cut short to land exactly on the bottom position, so IsAtBottom's equality
    // test holds afterwards.
    ScrollTo(std::max(std::min(m_scroll.Get() + ScrollStep(), BottomPosition()), 0));
    return true;
}

void CourseInfoView::EnsureVisible(int index)
{
    if (index < 0 || index >= static_cast<int>(m_cards.size()))
        return;
    const CourseCard& card = m_cards[index];
    // Bounded by the content: each step moves, or the loop ends.
    while (card.y < m_scroll.Get() && ScrollUp()) { }
    // Runs second, so for a card taller than the window the lower edge wins.
    while (card.y + card.height > m_scroll.Get() + ClientHeight() && ScrollDown()) { }
}

// The inner rectangle is tested, so the margins and gaps between cards count as no card and give
// -1.
int CourseInfoView::HitTest(POINT client) const
{
    const POINT content = {client.x, client.y + m_scroll.Get()};
    for (size_t i = 0; i < m_cards.size(); ++i) {
        const RECT inner = m_cards[i].InnerRect();
        if (::PtInRect(&inner, content))
            return static_cast<int>(i);
    }
    return -1;
}

// Matches by address without dereferencing the value passed in. Such addresses last only until
// SetCourses rebuilds the cards.
const CourseCard* CourseInfoView::FindCard(LPARAM card) const
{
    for (const CourseCard& candidate : m_cards) {
        if (reinterpret_cast<LPARAM>(&candidate) == card)
            return &candidate;
    }
    return nullptr;
}

const CourseCard* CourseInfoView::SelectedCard() const
{
    const int selected = m_selection.Get();
    if (selected < 0 || selected >= static_cast<int>(m_cards.size()))
        return nullptr;
    return &m_cards[selected];
}

std::string CourseInfoView::GetSelectedJieid() const
{
    const CourseCard* card = SelectedCard();
    return card != nullptr && card->course ? card->course->jieid : std::string();
}

// SendMessage returns after the parent has handled it, so the card pointer is valid during the
// call; a receiver must not keep it past the next SetCourses. A nonzero reload marks the refresh
// command.
void CourseInfoView::SendSelection(WPARAM reload)
{
    if (GetHwnd() == nullptr)
        return;
    ::SendMessageW(GetParent(), UWM_COURSE_SELECTED, reload, reinterpret_cast<LPARAM>(SelectedCard()));
}

// The first card with the id is taken; an unknown id leaves selection and scrolling alone.
void CourseInfoView::SelectCourseById(const std::string& courseId)
{
    for (size_t i = 0; i < m_cards.size(); ++i) {
        if (!m_cards[i].course || m_cards[i].course->id != courseId)
            continue;
        // As with a click on it: the selected card was announced when it was selected, and another
        // announcement would have the lesson window load its resources again.
        if (static_cast<int>(i) == m_selection.Get())
            return;
        MoveSelection(static_cast<int>(i));
        EnsureVisible(static_cast<int>(i));
        SendSelection(0);
        return;
    }
}

void CourseInfoView::MoveSelection(int index)
{
    // Only the card that loses the frame and the one that gets it change: the column is drawn whole into
    // a buffer, but only they reach the screen.
    InvalidateCard(m_selection.Get());
    m_selection.Set(index);
    InvalidateCard(index);
}

void CourseInfoView::InvalidateCard(int index)
{
    if (GetHwnd() == nullptr || index < 0 || index >= static_cast<int>(m_cards.size()))
        return;
    const CourseCard& card = m_cards[index];
    const int top = card.y - m_scroll.Get();
    const RECT rect = {card.x, top, card.x + card.width, top + card.height};
    ::InvalidateRect(GetHwnd(), &rect, FALSE);
}

// Sets the index silently: nothing is sent to the parent and nothing is repainted.
void CourseInfoView::RememberFirstCard()
{
    if (!m_cards.empty())
        m_selection.Set(0);
}

// -1 means no count is stored for the course, as distinct from a stored 0.
int CourseInfoView::GetFinishCount(const std::string& courseId) const
{
    const auto found = m_finishCounts.find(courseId);
    return found != m_finishCounts.end() ? found->second : -1;
}

void CourseInfoView::OnClick(UINT /*flags*/, int x, int y)
{
    const int hit = HitTest({x, y});
    if (hit < 0 || hit == m_selection.Get())
        return;
    MoveSelection(hit);
    SendSelection(0);
}

void CourseInfoView::OnContextMenu(UINT /*flags*/, int x, int y)
{
    const int hit = HitTest({x, y});
    if (hit < 0)
        return;
    HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kCoursePopupMenu));
    if (menu == nullptr)
        return;
    HMENU popup = ::GetSubMenu(menu, 0);
    // Refresh acts on the selected card, so the entry is greyed over any other card, and also when
    // the online check is unset or false.
    const bool enabled = hit == m_selection.Get() && m_online && m_online();
    ::EnableMenuItem(popup, 0, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    POINT screen = {x, y};
    ::ClientToScreen(GetHwnd(), &screen);
    // Tracking blocks until the menu closes while messages still arrive; the flag keeps the arrow
    // cursor over the cards meanwhile.
    m_menuOpen = true;
    TrackMenu(popup, screen);
    m_menuOpen = false;
    ::DestroyMenu(menu);
}

void CourseInfoView::TrackMenu(HMENU menu, POINT screen)
{
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, GetHwnd(), nullptr);
}

BOOL CourseInfoView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != kRefreshCourseListCommand)
        return SkinLib::CPanel::OnCommand(wParam, lParam);
    SendSelection(1);
    return TRUE;
}

BOOL CourseInfoView::OnSetCursor(POINT point)
{
    const bool overCard = !m_menuOpen && HitTest(point) >= 0;
    ::SetCursor(::LoadCursorW(nullptr, overCard ? IDC_HAND : IDC_ARROW));
    return TRUE;
}

INT_PTR CourseInfoView::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // Minimising is left out, so its size does not disturb the scroll offset.
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED || wParam == SIZE_MAXSHOW)
            Layout(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_SETCURSOR: {
        // WM_SETCURSOR carries no coordinates, so the position is asked for and converted to
        // client coordinates.
        POINT point = {};
        ::GetCursorPos(&point);
        ::ScreenToClient(GetHwnd(), &point);
        return OnSetCursor(point);
    }
    case WM_INITMENUPOPUP:
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        break;
    case WM_LBUTTONUP:
        OnClick(static_cast<UINT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_RBUTTONUP:
        OnContextMenu(static_cast<UINT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    default:
        break;
    }
    return SkinLib::CPanel::DialogProc(message, wParam, lParam);
}
