/*
 * Shows one resource of a lesson as a row: title, icon, download mark or answer statistics, and a
 * check box for adding an exercise to a group. Layout computes the boxes that painting, hit tests
 * and the cursor all share, so a change to what is shown must pass through it. Clicks, the check
 * box and the menu act through the host or by messages to the lesson window. Download reports
 * enter by SetProgress, which updates the shared resource's state and posts one redraw for several
 * reports. The free functions decide menu state, rate text and group membership from plain values.
 */
#include "workspace/ResInfoPane.h"

#include "datastore/CacheThreads.h"
#include "datastore/CachedFiles.h"
#include "datastore/DownloadFailures.h"
#include "foundation/CursorPoint.h"
#include "foundation/MemDC.h"
#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"
#include "skin/ToolTips.h"
#include "shell/DocIconCache.h"
#include "shell/ResPaneStyle.h"

#include <shellapi.h>
#include <windowsx.h>

#include <cstdio>

namespace {

constexpr Gdiplus::ARGB kTitleColor = 0xFF000000;
constexpr Gdiplus::ARGB kHoverColor = 0xFE4D8DF4;
constexpr Gdiplus::ARGB kClickedColor = 0xFEC85096;
constexpr Gdiplus::ARGB kValueColor = 0xFE3A9121;
const wchar_t kSubmittedLabel[] = L"提交:";
const wchar_t kMarkedLabel[] = L"标记:";
const wchar_t kRateLabel[] = L"正确率:";
const wchar_t kCheckTip[] = L"添加到习题组";
const wchar_t kFailedTip[] = L"下载失败：";
const wchar_t kUnknownFailure[] = L"原因不明";
// The status mark and the statistics keep this far from the row's right edge.
constexpr int kRightMargin = 30;
constexpr int kTitleRightMargin = 34;
constexpr int kGap = 4;
constexpr int kCheckBoxX = 10;

} // namespace

// The tooltip window of every row, made with the first row's tools and kept until the process ends.
SkinLib::CToolTips& CResInfoPane::RowTips()
{
    static SkinLib::CToolTips tips;
    // Also makes the window anew if it has been destroyed since.
    if (!tips.IsWindow()) {
        tips.Create(nullptr);
        tips.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return tips;
}

namespace {

RECT Box(int left, int top, int width, int height)
{
    return {left, top, left + width, top + height};
}

bool Contains(const RECT& box, POINT point)
{
    // Layout zeroes the boxes of parts that are not shown, and such a box contains no point.
    return box.right > box.left && ::PtInRect(&box, point) != FALSE;
}

std::wstring FormatCount(int count)
{
    return std::to_wstring(count);
}

} // namespace

// Works by switching commands off, so the order of the tests matters. An uncached "1" resource
// that waits in the queue first loses show-cache and redownload, then pause and cancel because
// nothing is running, and at last gets cancel back and loses download.
ResRowMenuState GetResRowMenuState(const ResRowMenuFacts& facts)
{
    ResRowMenuState state;
    state.pauseReadsContinue = facts.transferPaused;
    if (facts.zyqf == "1" && facts.online) {
        if (facts.locked) {
            state.download = state.redownload = state.pause = state.cancel = false;
        }
        if (!facts.cached)
            state.showCache = state.redownload = false;
        else
            state.download = false;
        if (facts.downloading)
            state.redownload = state.download = false;
        else
            state.pause = state.cancel = false;
        // Must stay after the download test, which has just switched cancel off for a waiting
        // item.
        if (facts.queued) {
            state.cancel = true;
            state.download = false;
        }
        return state;
    }
    // The six commands are off; just the wording of the pause entry still follows the transfer.
    if (facts.zyqf == "4" && facts.online)
        return {false, false, false, false, false, false, facts.transferPaused};
    // Reached by other kinds and by "1" and "4" while offline, where nothing can be fetched,
    // paused or cancelled.
    state.download = state.pause = state.cancel = false;
    if (facts.zyqf == "2") {
        state.redownload = state.showCache = state.refresh = false;
    } else if (!facts.cached) {
        state.showCache = false;
    }
    return state;
}

std::wstring FormatCorrectRate(int correct, int submitted)
{
    // No submissions give an empty text, which also avoids dividing by zero.
    if (submitted == 0)
        return std::wstring();
    wchar_t text[32] = {};
    // The number is padded to five places: 1 of 3 gives " 33.3%" and 3 of 3 gives "100.0%", both
    // six characters long.
    std::swprintf(text, 32, L"%5.1lf%%", correct * 100.0 / submitted);
    return text;
}

bool CanAddToXtGroup(const CourseResInfo& res, bool lessonHasTab)
{
    return res.groupKind == "1" && res.zyqf == "2" && !res.isOpenQuestion && res.submitted <= 0 && !lessonHasTab;
}

CResInfoPane::CResInfoPane(ResRowHost& host) : SkinLib::CPanel(kResInfoPaneTemplate), m_host(host)
{
}

CResInfoPane::~CResInfoPane()
{
    // Destroyed here, while the members still live and OnDestroy still resolves to this class, so
    // the row's tools leave the shared tooltip window.
    if (IsWindow())
        Destroy();
}

bool CResInfoPane::IsExercise() const
{
    return m_res && m_res->zyqf == "2";
}

bool CResInfoPane::IsOpenQuestion() const
{
    return IsExercise() && m_res->isOpenQuestion;
}

// Takes over the resource and prepares icon, text and text width. The boxes are not recomputed
// here; they follow with the next Layout.
void CResInfoPane::SetResource(const CourseResPtr& res)
{
    m_res = res;
    m_icon.reset();
    // Exercises ("2") and kind "4" carry no file icon; for them the reset above leaves the icon
    // empty. Others fall back to the ".def" icon when their type has none.
    if (res && res->zyqf != "2" && res->zyqf != "4") {
        m_icon = DocIconCache::Instance().GetIcon(res->fileType.c_str());
        if (!m_icon)
            m_icon = DocIconCache::Instance().GetIcon(L".def");
    }
    m_text = res ? std::wstring(FormatResTitle(*res).c_str()) : std::wstring();
    // Measured once here, because Layout needs the width at each resize to cut the title box to
    // its text.
    m_textWidth = MeasurePaneText(m_text, ResPaneStyle::Get().rowFont);
}

BOOL CResInfoPane::OnInitDialog()
{
    m_check.AttachDlgItem(kAddToGroupCheckId, GetHwnd());
    return SkinLib::CPanel::OnInitDialog();
}

void CResInfoPane::AddTools()
{
    SkinLib::CToolTips& tips = RowTips();
    // Called for each cursor message, so the flag keeps the tools from being registered twice.
    if (m_toolsAdded || !tips.IsWindow())
        return;
    tips.AddTool(m_check.GetHwnd(), kCheckTip);
    tips.AddTool(GetHwnd(), TipText().c_str());
    m_toolsAdded = true;
}

std::wstring CResInfoPane::TipText() const
{
    return m_failure.empty() ? m_text : m_text + L"\n" + kFailedTip + m_failure;
}

void CResInfoPane::RemoveTools()
{
    if (!m_toolsAdded)
        return;
    SkinLib::CToolTips& tips = RowTips();
    // Cleared even when the tooltip window is gone, so that a later AddTools can register the row
    // again.
    m_toolsAdded = false;
    if (!tips.IsWindow())
        return;
    tips.DelTool(m_check.GetHwnd());
    tips.DelTool(GetHwnd());
}

void CResInfoPane::OnDestroy()
{
    // Done while the window handles are still valid, since the tools are identified by them and
    // the shared tooltip window outlives the row.
    RemoveTools();
    SkinLib::CPanel::OnDestroy();
}

void CResInfoPane::SetAnswerStats(int value, int count)
{
    if (!m_res)
        return;
    // The same argument means marked answers for an open question and correct ones for other
    // exercises.
    if (m_res->isOpenQuestion)
        m_res->marked = value;
    else
        m_res->correct = value;
    m_res->submitted = count;
    if (IsWindow()) {
        const RECT client = GetClientRect();
        // The statistics decide how much room the title has, and a first submission also hides the
        // check box of a row outside any group, so the whole row is laid out again.
        Layout(SIZE_RESTORED, client.right, client.bottom);
    }
}

// Takes one download report and returns whether it was used. State 4 means running; the last
// report replaces it by what the cache holds or by 3, a failure.
bool CResInfoPane::SetProgress(int percent, bool last)
{
    if (!IsWindow() || !m_res)
        return false;
    // Repeated percentages are dropped, so 40, 40, 41 cause two updates; a last report is let
    // through even with an unchanged number, as it ends the download.
    if (percent == m_lastPercent && !last)
        return false;
    m_lastPercent = percent;
    if (!last)
        m_res->state = 4;
    else if (percent == 100)
        m_res->state = GetCourseResCacheState(*m_res);
    else if (m_cancelling)
        RefreshCacheState();
    else
        m_res->state = 3;
    if (last) {
        m_cancelling = false;
        // A failed download says why in the row's tooltip, until the next one ends.
        m_failure = m_res->state == 3 ? DownloadFailureOf(m_res->zyid) : std::wstring();
        if (m_res->state == 3 && m_failure.empty())
            m_failure = kUnknownFailure;
        if (m_toolsAdded && RowTips().IsWindow())
            RowTips().UpdateTipText(GetHwnd(), TipText().c_str());
    }
    // Kept until the redraw runs: if the last report comes while a redraw without erase is already
    // posted, the handler still finds the erase wish here.
    m_redrawErase = m_redrawErase || last;
    if (!m_redrawPosted)
        m_redrawPosted = PostMessage(UWM_RES_PROGRESS_REDRAW, m_redrawErase ? 1 : 0, 0) != FALSE;
    return true;
}

bool CResInfoPane::CanAddToXtGroup()
{
    // The leading :: picks the free function; without it the name would find this method, which
    // takes no arguments.
    return m_res && ::CanAddToXtGroup(*m_res, m_host.HasCourseTab(m_res->kcid));
}

bool CResInfoPane::ShowsAddCheckbox()
{
    if (!m_res || m_res->groupKind != "1" || m_res->zyqf != "2" || m_res->isOpenQuestion || m_res->submitted > 0)
        return false;
    // A row already in the group keeps its box whatever the mode, as the sign that it was added.
    if (m_res->inGroup)
        return true;
    return m_host.IsXtGroupMode() && !m_host.HasCourseTab(m_res->kcid) && !m_host.IsXtGroupOpened();
}

void CResInfoPane::UpdateXtCheckbox()
{
    if (!m_check.IsWindow() || !m_res)
        return;
    // Every resize of a row lays it out again: only what changed is asked of the box, since each call on
    // a skinned check box redraws it.
    const bool shown = ShowsAddCheckbox();
    RECT box = {};
    if (shown) {
        const RECT client = GetClientRect();
        const SIZE size = ResPaneStyle::Get().checkBoxSize;
        box = Box(kCheckBoxX, (client.bottom - size.cy) / 2, size.cx, size.cy);
        if (!::EqualRect(&box, &m_checkBox))
            m_check.MoveWindow(box, TRUE);
    }
    // A hidden box is remembered as empty, so the control is positioned again when it next
    // appears.
    m_checkBox = box;
    const bool inGroup = m_host.IsInXtGroup(m_courseTitle, m_categoryName, *m_res);
    const int check = inGroup ? BST_CHECKED : BST_UNCHECKED;
    if (m_check.GetCheck() != check)
        m_check.SetCheck(check);
    // The box should be enabled exactly when the exercise is not in the group; the two values
    // being equal means it is in the wrong state.
    if ((m_check.IsWindowEnabled() != FALSE) == inGroup)
        m_check.EnableWindow(!inGroup);
    m_res->inGroup = inGroup;
    // Shown last: the skinned box's check change turns its drawing off and on again, which shows it.
    if (shown != ((m_check.GetStyle() & WS_VISIBLE) != 0))
        m_check.ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// Takes the row back out of the group and tells whether there was anything to undo. A disabled box
// is the sign of membership, as UpdateXtCheckbox sets it.
bool CResInfoPane::RestoreXtRow()
{
    if (!m_check.IsWindow() || m_check.IsWindowEnabled())
        return false;
    m_check.EnableWindow(TRUE);
    m_check.SetCheck(BST_UNCHECKED);
    if (m_res)
        m_res->inGroup = false;
    return true;
}

bool CResInfoPane::IsCheckboxDisabled() const
{
    return m_check.IsWindow() && !m_check.IsWindowEnabled();
}

BOOL CResInfoPane::Layout(UINT, int cx, int cy)
{
    if (cx <= 0 || cy <= 0 || !m_res)
        return FALSE;
    // Comes first, since the check box also needs refreshing when the size is unchanged.
    UpdateXtCheckbox();
    const ResPaneStyle& style = ResPaneStyle::Get();
    const int h = style.rowHeight;
    m_iconBox = {};
    int iconWidth = 0;
    if (m_icon) {
        iconWidth = static_cast<int>(m_icon->GetWidth());
        const int iconHeight = static_cast<int>(m_icon->GetHeight());
        // The row height also serves as the left inset, which keeps the column of the check box
        // free. An icon taller than the row is squeezed to the row height. With h 30 and a 16 by
        // 16 icon the box starts at 30, 7 and the title at 50.
        m_iconBox = h >= iconHeight ? Box(h, (h - iconHeight) / 2, iconWidth, iconHeight) : Box(h, 0, iconWidth, h);
    }
    const int titleLeft = h + iconWidth + (m_icon ? kGap : 0);
    m_titleBox = Box(titleLeft, 0, cx - titleLeft - kTitleRightMargin, cy);

    const std::shared_ptr<Gdiplus::Bitmap>& mark = style.doneMark;
    const int markWidth = mark ? static_cast<int>(mark->GetWidth()) : 0;
    const int markHeight = mark ? std::min(static_cast<int>(mark->GetHeight()), cy) : cy;
    m_statusBox = Box(cx - kRightMargin, (cy - markHeight) / 2, markWidth, markHeight);

    // Emptied first, so a row that no longer shows statistics leaves no clickable area behind.
    m_rateLabelBox = m_rateValueBox = m_secondLabelBox = m_secondValueBox = {};
    // A correct count of -1 means there is no rate to show.
    if (IsExercise() && !m_res->isOpenQuestion && m_res->correct != -1) {
        const int valueWidth = style.rateSampleWidth;
        const int labelWidth = style.rateLabelWidth;
        // Laid out from the right: with cx 400, a value width of 50 and a label width of 45, the
        // value spans 320 to 370, the label 275 to 320, and the title may reach 271.
        m_rateValueBox = Box(cx - kRightMargin - valueWidth, 0, valueWidth, cy);
        m_rateLabelBox = Box(m_rateValueBox.left - labelWidth, 0, labelWidth, cy);
        m_titleBox.right = m_rateLabelBox.left - kGap;
    } else if (IsOpenQuestion() && m_res->submitted > 0) {
        // Both pairs share one value width and one label width, and the submitted pair sits left
        // of the marked pair.
        const int valueWidth = style.countSampleWidth;
        const int labelWidth = style.markedLabelWidth;
        m_secondValueBox = Box(cx - kRightMargin - valueWidth, 0, valueWidth, cy);
        m_secondLabelBox = Box(m_secondValueBox.left - labelWidth, 0, labelWidth, cy);
        m_rateValueBox = Box(m_secondLabelBox.left - kGap - valueWidth, 0, valueWidth, cy);
        m_rateLabelBox = Box(m_rateValueBox.left - labelWidth, 0, labelWidth, cy);
        m_titleBox.right = m_rateLabelBox.left - kGap;
    }
    // Cut to the text, so hover and clicks react on the words and not on the blank space after
    // them.
    if (m_titleBox.right - m_titleBox.left > m_textWidth)
        m_titleBox.right = m_titleBox.left + m_textWidth;
    // In a very narrow row the right edge can fall left of the title's start; the box then becomes
    // empty.
    if (m_titleBox.right < m_titleBox.left)
        m_titleBox.right = m_titleBox.left;
    Invalidate(FALSE);
    return TRUE;
}

void CResInfoPane::OnDraw(Win32xx::CDC* dc)
{
    const RECT client = GetClientRect();
    if (client.right <= 0 || client.bottom <= 0 || !m_res)
        return;
    // Only what the update touches is drawn: a download report repaints the status mark alone.
    RECT area = client;
    RECT clip = {};
    // With no usable clip box the whole client area is drawn.
    if (::GetClipBox(dc->GetHDC(), &clip) != NULLREGION && clip.right > clip.left)
        ::IntersectRect(&area, &client, &clip);
    const auto touched = [&area](const RECT& box) {
        RECT common = {};
        return ::IntersectRect(&common, &area, &box) != FALSE;
    };
    Utils::MemDC buffer(area, dc, FALSE);
    buffer.Create();
    Gdiplus::Graphics graphics(buffer.GetHDC());
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const ResPaneStyle& style = ResPaneStyle::Get();
    DrawResRowBackground(graphics, client);
    if (m_icon && !IsExercise() && touched(m_iconBox))
        graphics.DrawImage(m_icon.get(),
                           Gdiplus::Rect(m_iconBox.left, m_iconBox.top, m_iconBox.right - m_iconBox.left,
                                         m_iconBox.bottom - m_iconBox.top));
    // Once clicked, the title keeps that colour even under the mouse.
    const Gdiplus::ARGB titleColor = m_clicked ? kClickedColor : (m_hover ? kHoverColor : kTitleColor);
    Gdiplus::Font& font = *style.rowGdiFont;
    if (touched(m_titleBox))
        DrawPaneText(graphics, m_text, font, titleColor, m_titleBox);

    // Rows other than exercises have no statistics, so the download mark ends their drawing.
    if (!IsExercise()) {
        DrawResDownloadMark(graphics, m_statusBox, m_res->state, m_lastPercent);
        return;
    }
    if (!m_res->isOpenQuestion && m_res->correct != -1) {
        DrawPaneText(graphics, kRateLabel, font, kTitleColor, m_rateLabelBox, Gdiplus::StringAlignmentFar);
        DrawPaneText(graphics, FormatCorrectRate(m_res->correct, m_res->submitted), font, kValueColor, m_rateValueBox,
                     Gdiplus::StringAlignmentFar);
    } else if (m_res->isOpenQuestion && m_res->submitted > 0) {
        const auto drawPair = [&](const wchar_t* label, const RECT& labelBox, const RECT& valueBox, int value) {
            DrawPaneText(graphics, label, font, kTitleColor, labelBox);
            DrawPaneText(graphics, L"人", font, kTitleColor, valueBox, Gdiplus::StringAlignmentFar);
            RECT numberBox = valueBox;
            // The unit takes the right end of the value box and the number ends where it begins: a
            // box from 300 to 340 with a unit of 14 puts the number's right edge at 326.
            numberBox.right -= style.unitWidth;
            DrawPaneText(graphics, FormatCount(value), font, kValueColor, numberBox, Gdiplus::StringAlignmentFar);
        };
        drawPair(kSubmittedLabel, m_rateLabelBox, m_rateValueBox, m_res->submitted);
        drawPair(kMarkedLabel, m_secondLabelBox, m_secondValueBox, m_res->marked);
    }
}

// An exercise in the group opens from its row only once the group has been opened and one of its
// exercises answered. Needs a resource; the callers check for one.
bool CResInfoPane::CanOpenFromRow()
{
    if (m_host.GetLessonHwnd() == nullptr)
        return false;
    if (!m_res->inGroup)
        return true;
    return m_host.IsXtGroupOpened() && m_host.IsAnyGroupExerciseAnswered();
}

bool CResInfoPane::IsOverOpenable(POINT point) const
{
    return Contains(m_titleBox, point) || Contains(m_iconBox, point);
}

bool CResInfoPane::IsOverStatistic(POINT point) const
{
    return Contains(m_rateValueBox, point) || Contains(m_secondValueBox, point);
}

void CResInfoPane::OnClick(POINT point)
{
    if (!m_res)
        return;
    const HWND lesson = m_host.GetLessonHwnd();
    if (IsOverOpenable(point)) {
        // Just exercises are held back here; other resources open without asking the host.
        if (IsExercise() && !CanOpenFromRow())
            return;
        m_clicked = true;
        // The message owns its own shared pointer, so the resource stays alive until the lesson
        // window handles it, even if the row is gone by then. The statistics click below is sent
        // instead and returns after handling, so the address of the member is enough there.
        if (lesson != nullptr)
            Utils::PostOwned(lesson, UWM_OPEN_RESOURCE, 0, std::make_unique<CourseResPtr>(m_res));
        Invalidate(FALSE);
    } else if (IsOverStatistic(point) && lesson != nullptr) {
        ::SendMessageW(lesson, UWM_RES_INFO_CLICK, 0, reinterpret_cast<LPARAM>(&m_res));
    }
}

void CResInfoPane::OnMouseMove(POINT point)
{
    if (!m_tracking) {
        // Windows reports leaving once per request, so tracking is asked for again after each
        // WM_MOUSELEAVE, which clears the flag.
        TRACKMOUSEEVENT track = {sizeof(track), TME_HOVER | TME_LEAVE, GetHwnd(), 1};
        m_tracking = ::TrackMouseEvent(&track) != FALSE;
    }
    const bool hover = IsOverOpenable(point);
    if (hover != m_hover) {
        m_hover = hover;
        Invalidate(FALSE);
    }
}

void CResInfoPane::OnMouseLeave()
{
    m_tracking = false;
    m_hover = false;
    // Leaving the row drops the press, so a button released after coming back is no click.
    m_pressed = false;
    Invalidate(FALSE);
}

BOOL CResInfoPane::OnSetCursor()
{
    POINT point = Utils::GetCursorPoint();
    ::ScreenToClient(GetHwnd(), &point);
    bool hand = IsOverOpenable(point) || IsOverStatistic(point);
    // Keeps the hand in step with OnClick: an exercise that would not open shows the arrow.
    if (hand && IsExercise())
        hand = m_host.GetLessonHwnd() != nullptr && (!m_res->inGroup || CanOpenFromRow());
    ::SetCursor(::LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
    return TRUE;
}

void CResInfoPane::RedrawStatus(bool erase)
{
    // The mark's box is widened by two pixels on each side so that its edges are repainted too.
    RECT box = m_statusBox;
    ::InflateRect(&box, 2, 2);
    // Painted with the next WM_PAINT: reports that come faster than paints share one.
    ::RedrawWindow(GetHwnd(), &box, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

INT_PTR CResInfoPane::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_MOUSEMOVE:
        OnMouseMove(point);
        return TRUE;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return TRUE;
    case WM_LBUTTONDOWN:
        m_pressed = true;
        return TRUE;
    case WM_LBUTTONUP:
        // A click needs both press and release in this row; a release that began elsewhere is
        // ignored.
        if (m_pressed) {
            m_pressed = false;
            OnClick(point);
        }
        return TRUE;
    case WM_RBUTTONUP:
        OnContextMenu();
        return TRUE;
    case WM_SETCURSOR:
        // The cursor reached the row or its check box (whose default handling asks the row first): the
        // tools are added before the mouse's move, which the tooltip then sees.
        AddTools();
        // The wParam names the window under the cursor, so the check box keeps its own cursor
        // handling. A dialog procedure hands back its result through DWLP_MSGRESULT, and TRUE
        // there stops others from setting the cursor again.
        if (reinterpret_cast<HWND>(wParam) == GetHwnd() && OnSetCursor()) {
            ::SetWindowLongPtrW(GetHwnd(), DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        break;
    case UWM_RES_PROGRESS_REDRAW: {
        const bool erase = wParam == 1 || m_redrawErase;
        // Both flags are cleared before drawing, so the next report posts a new redraw.
        m_redrawPosted = m_redrawErase = false;
        RedrawStatus(erase);
        return TRUE;
    }
    default:
        break;
    }
    return SkinLib::CPanel::DialogProc(message, wParam, lParam);
}

ResRowMenuState CResInfoPane::GetMenuState()
{
    ResRowMenuFacts facts;
    facts.online = m_host.IsOnline();
    facts.zyqf = m_res ? m_res->zyqf : std::string();
    // Exercises have no cached file or transfer, so their facts stay at the defaults.
    if (m_res && m_res->zyqf != "2") {
        const std::wstring path = GetCourseResCachePath(*m_res);
        facts.cached = !path.empty() && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        // The lock is tested just for a file that exists.
        facts.locked = facts.cached && IsFileLocked(path);
        // Relies on SetProgress, which sets state 4 while reports come in.
        facts.downloading = m_res->state == 4;
        if (CScCacheThread* cache = m_host.GetMaterialCache())
            facts.queued = cache->GetItemState(m_res->zyid) == kCacheItemWaiting;
        facts.transferPaused = m_host.IsDownloadPaused(m_res->zyid);
    }
    return GetResRowMenuState(facts);
}

void CResInfoPane::OnContextMenu()
{
    if (!m_res)
        return;
    HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kResInfoMenu));
    if (menu == nullptr)
        return;
    // The popup belongs to the loaded menu, so destroying that one at the end frees both. The
    // chosen entry arrives as a WM_COMMAND in OnCommand.
    HMENU popup = ::GetSubMenu(menu, 0);
    const ResRowMenuState state = GetMenuState();
    const auto enable = [popup](int id, bool on) {
        ::EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(kResCmdDownload, state.download);
    enable(kResCmdPause, state.pause);
    enable(kResCmdCancel, state.cancel);
    enable(kResCmdRedownload, state.redownload);
    enable(kResCmdShowCache, state.showCache);
    enable(kResCmdRefresh, state.refresh);
    // Writable arrays, because dwTypeData is a pointer to non-const text.
    wchar_t pauseText[] = L"暂停";
    wchar_t continueText[] = L"继续";
    MENUITEMINFOW item = {};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_STRING;
    item.dwTypeData = state.pauseReadsContinue ? continueText : pauseText;
    ::SetMenuItemInfoW(popup, kResCmdPause, FALSE, &item);
    const POINT cursor = Utils::GetCursorPoint();
    ::TrackPopupMenu(popup, TPM_LEFTBUTTON, cursor.x, cursor.y, 0, GetHwnd(), nullptr);
    ::DestroyMenu(menu);
}

BOOL CResInfoPane::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id == kAddToGroupCheckId) {
        if (HIWORD(wParam) == BN_CLICKED && m_res) {
            // The row does not tick itself into the group; UpdateXtCheckbox later takes the
            // membership from the host.
            if (const HWND lesson = m_host.GetLessonHwnd()) {
                auto info = std::make_unique<XtGroupInfo>();
                info->courseTitle = m_courseTitle;
                info->categoryName = m_categoryName;
                info->res = m_res;
                Utils::PostOwned(lesson, UWM_XTGROUP_ADD, 0, std::move(info));
            }
        }
        return TRUE;
    }
    // The command methods below use the resource without testing it, so this check must stay
    // before the switch.
    if (!m_res)
        return SkinLib::CPanel::OnCommand(wParam, lParam);
    switch (id) {
    case kResCmdDownload:
    case kResCmdRedownload:
        Requeue();
        break;
    case kResCmdShowCache:
        ShowCacheLocation();
        break;
    case kResCmdCancel:
        CancelDownload();
        break;
    case kResCmdPause:
        TogglePause();
        break;
    case kResCmdRefresh:
        RefreshState();
        break;
    default:
        return SkinLib::CPanel::OnCommand(wParam, lParam);
    }
    return TRUE;
}

void CResInfoPane::Requeue()
{
    if (const CacheQueuePtr queue = m_host.GetMaterialQueue())
        queue->RequeueAtBack(m_res->zyid);
    // Set at once, so the mark changes before the first report of the new download.
    m_res->state = 1;
    RedrawStatus(true);
}

void CResInfoPane::ShowCacheLocation()
{
    if (m_res->zyqf == "2")
        return;
    const std::wstring path = GetCourseResCachePath(*m_res);
    if (path.empty())
        return;
    // Explorer opens the folder with the file selected; the quotes keep a path with spaces in one
    // piece.
    const std::wstring parameters = L"/select,\"" + path + L"\"";
    ::ShellExecuteW(nullptr, L"open", L"explorer.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

void CResInfoPane::CancelDownload()
{
    // A running download keeps its pie until its last report says it stopped; the row then shows what
    // the cache holds, as after any cancel.
    if (m_host.ControlDownload(m_res->zyid, Utils::CProgressCallback::ControlCancel)) {
        // Read by SetProgress at the last report, which then shows the cache's state instead of a
        // failure.
        m_cancelling = true;
        return;
    }
    // Nothing is running, so no last report will come: the entry is taken from the queue and the
    // mark refreshed right here.
    if (const CacheQueuePtr queue = m_host.GetMaterialQueue())
        queue->Cancel(m_res->zyid);
    RefreshCacheState();
    RedrawStatus(true);
}

void CResInfoPane::TogglePause()
{
    // The host is asked each time, so the row holds no pause flag of its own that could go stale.
    const int control = m_host.IsDownloadPaused(m_res->zyid) ? Utils::CProgressCallback::ControlResume
                                                             : Utils::CProgressCallback::ControlPause;
    m_host.ControlDownload(m_res->zyid, control);
}

void CResInfoPane::RefreshState()
{
    if (CScCacheThread* cache = m_host.GetMaterialCache()) {
        // An item being fetched or waiting keeps its state; looking at the unfinished file would
        // replace the progress mark.
        const int state = cache->GetItemState(m_res->zyid);
        if (state == kCacheItemCaching || state == kCacheItemWaiting)
            return;
    }
    RefreshCacheState();
    RedrawStatus(true);
}

void CResInfoPane::RefreshCacheState()
{
    // Judged by the file's path and expected size, independent of queue and reports.
    m_res->state = CheckCachedFile(m_res->fileSize, GetCourseResCachePath(*m_res));
}
