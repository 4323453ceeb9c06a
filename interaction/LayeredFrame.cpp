/*
 * Lines up the toolbar buttons of a lesson overlay along its edges and shows popups in the area
 * left between the bars. Init measures the frame, fills and places the bars, then makes the
 * lesson's popups, the hide-all toggle and a hidden banner and tooltip. OnToolbarCommand turns a
 * button id into a popup or a call on the window list. ShowPopup and HidePopup work as a pair
 * around m_currentPopup, m_savedEnabled and m_modalFlags: what a modal show saves, its hide gives
 * back. Race, random and resource-list popups are stored by course rather than by frame, so
 * AddPopup may take one over from another frame.
 */
#include "interaction/LayeredFrame.h"

#include "interaction/CoursePopups.h"
#include "interaction/ImgButton.h"
#include "interaction/ImgProjectDlg.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/FrameHost.h"
#include "interaction/LayeredMsg.h"
#include "interaction/LayeredTooltip.h"
#include "interaction/OverlaidWindow.h"
#include "interaction/ResWndOwner.h"
#include "interaction/OverlayHost.h"
#include "interaction/PopupDlg.h"
#include "interaction/RaceContext.h"
#include "interaction/RacingDlg.h"
#include "interaction/RandomDlg.h"
#include "interaction/ResListDlg.h"

#include <algorithm>
#include <string>

namespace {

// The hide-all toggle sits this far from the frame's right edge and above its inner bottom edge.
const int kHideAllRight = 20;
const int kHideAllBottom = 10;

} // namespace

// The table rows carry no kind, group or button, so those fields keep ToolBtnInfo's defaults and
// AddButton creates the button itself.
void CLayeredFrame::AddButtons(const ButtonLayout* layouts, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        ToolBtnInfo info;
        info.side = layouts[i].side;
        info.alignment = layouts[i].alignment;
        info.gap = layouts[i].gap;
        info.frames = layouts[i].frames;
        info.tooltip = layouts[i].tooltip;
        AddButton(layouts[i].id, info);
    }
}

CLayeredFrame::CLayeredFrame(FrameHost* host) : CLWidgetContainer(nullptr), m_host(host)
{
}

CLayeredFrame::~CLayeredFrame() = default;

WidgetHost* CLayeredFrame::GetHost() const
{
    return m_host;
}

// The order matters: the frame needs its size before anything is placed in it, and CreateBanner
// measures the content area, which is right only once the bars hold their buttons.
void CLayeredFrame::Init()
{
    const RECT client = m_host->GetClientRect();
    SetRect(client.left, client.top, client.right - client.left, client.bottom - client.top);
    BuildToolbars();
    CreatePopups();
    BuildExtraButtons();
    CreateBanner();
}

// The bars are filled before LayoutBars runs, because the centred group of a bar is placed from
// the total length of its buttons and the saved layout must include them all.
void CLayeredFrame::BuildToolbars()
{
    BuildTopButtons();
    BuildSideTabs();
    BuildTimeButton();
    BuildNavButtons();
    LayoutBars();
    RefreshButtons();
}

void CLayeredFrame::BuildTopButtons()
{
    // Row order is the order down the right edge. The gap is added to the normal spacing before a
    // button, so 100 sets the race button well apart from the window buttons and -4 draws the next
    // ones closer together.
    static const ButtonLayout layouts[] = {
        {ID_BTN_CLOSE, ToolBtnInfo::kRight, ToolBtnInfo::kStart, 0, 4, L"关闭讲课窗口"},
        {ID_BTN_MINIMIZE, ToolBtnInfo::kRight, ToolBtnInfo::kStart, 0, 4, L"最小化讲课窗口"},
        {ID_BTN_RACE, ToolBtnInfo::kRight, ToolBtnInfo::kStart, 100, 4, L"抢答"},
        {ID_BTN_RANDOM, ToolBtnInfo::kRight, ToolBtnInfo::kStart, -4, 4, L"随机"},
        {ID_BTN_PROJECTION, ToolBtnInfo::kRight, ToolBtnInfo::kStart, -4, 4, L"拍照投影"},
    };
    AddButtons(layouts, sizeof(layouts) / sizeof(layouts[0]));
}

void CLayeredFrame::BuildTimeButton()
{
    // For a button aligned to the end, the gap is measured from the far edge: 100 leaves the
    // button's lower edge 100 above the bottom margin.
    static const ButtonLayout layout = {ID_BTN_ANSWER_TIME, ToolBtnInfo::kRight, ToolBtnInfo::kEnd, 100, 4,
                                        L"设置答题时间"};
    AddButtons(&layout, 1);
}

void CLayeredFrame::BuildNavButtons()
{
    static const ButtonLayout navigation[] = {
        {ID_BTN_PREV, ToolBtnInfo::kBottom, ToolBtnInfo::kCentre, -6, 4, L"上一个素材或习题"},
        {ID_BTN_POSITION, ToolBtnInfo::kBottom, ToolBtnInfo::kCentre, -6, 1, L"当前素材或习题"},
        {ID_BTN_NEXT, ToolBtnInfo::kBottom, ToolBtnInfo::kCentre, -6, 4, L"下一个素材或习题"},
    };
    static const ButtonLayout zoom[] = {
        {ID_BTN_ZOOM_IN, ToolBtnInfo::kBottom, ToolBtnInfo::kCentre, 0, 4, L"放大"},
        {ID_BTN_ZOOM_OUT, ToolBtnInfo::kBottom, ToolBtnInfo::kCentre, 0, 4, L"缩小"},
    };
    // The group resource gets zoom buttons in place of previous, position and next.
    // RefreshNavButtons makes the same test and returns early for it. A frame without a resource
    // gets the navigation buttons.
    const CourseResPtr resource = m_host->GetResource();
    if (resource && resource->zyid == GetXtGroupResId())
        AddButtons(zoom, 2);
    else
        AddButtons(navigation, 3);
}

int CLayeredFrame::AddButton(int id, const ToolBtnInfo& info)
{
    // The bar keeps its own copy, so the caller's info may be a temporary and its button field
    // stays as it was.
    auto copy = std::make_shared<ToolBtnInfo>(info);
    if (!copy->button)
        copy->button = new CImgButton(this);
    CImgButton* button = copy->button;
    // Button ids start from 2000 and the skin images are indexed from 0, so id 2005 takes image 5.
    // An id below 2000 would wrap to a huge index in the unsigned cast.
    button->SetImage(false, InteractSkinImages::GetInstance()->Get(static_cast<unsigned>(id - 2000)), info.frames);
    button->SetKind(info.kind, info.group);
    button->m_id = id;
    button->m_tooltip = info.tooltip;
    button->m_tooltipEnabled = 1;
    // A side outside the range from kLeft to kRight goes to the bottom bar, so a bad value cannot
    // index past the bars.
    const int side =
        info.side >= ToolBtnInfo::kLeft && info.side <= ToolBtnInfo::kRight ? info.side : ToolBtnInfo::kBottom;
    m_bars[side].push_back(copy);
    return id;
}

// An out-of-range side is clamped rather than refused: -1 gives bar 0 and 7 gives bar 3.
const std::vector<std::shared_ptr<ToolBtnInfo>>& CLayeredFrame::GetBar(int side) const
{
    return m_bars[std::max(0, std::min(side, 3))];
}

void CLayeredFrame::LayoutBars()
{
    LayoutVertical(m_bars[ToolBtnInfo::kLeft], false);
    LayoutVertical(m_bars[ToolBtnInfo::kRight], true);
    LayoutHorizontal(m_bars[ToolBtnInfo::kTop], false);
    LayoutHorizontal(m_bars[ToolBtnInfo::kBottom], true);
    // Called for its side effect: it stores the area between the bars in m_content, and the
    // returned rectangle is not needed here.
    GetContentRect();
    // The snapshot is taken after every bar is placed, so it holds final positions. The hide-all
    // toggle, popups and banner are created later in Init and are not in it.
    SaveChildRects(m_savedLayout);
}

namespace {

// One bar along one axis: `along` and `length` read and `place` sets the position along the bar.
template<typename Length, typename Place>
void LayoutGroups(const std::vector<std::shared_ptr<ToolBtnInfo>>& bar, int first, int last, int spacing, Length length,
                  Place place)
{
    // The plain pointers are borrowed from the bar, which keeps the infos alive during the call.
    // Each group keeps the bar's order.
    std::vector<ToolBtnInfo*> start, centre, end;
    for (const auto& info : bar) {
        if (info->alignment == ToolBtnInfo::kStart)
            start.push_back(info.get());
        else if (info->alignment == ToolBtnInfo::kCentre)
            centre.push_back(info.get());
        else
            end.push_back(info.get());
    }
    // The start group grows from the near edge. With first 10, spacing 5 and 40-long buttons with
    // gaps 0 and -4, the first sits at 10, t becomes 55 and the second sits at 51.
    int t = first;
    for (ToolBtnInfo* info : start) {
        const int at = t + info->gap;
        place(*info->button, at);
        t = at + length(*info->button) + spacing;
    }
    // The end group is walked backwards from the far edge, so the bar's last button lies nearest
    // that edge and the visible order still matches the bar.
    int u = last;
    for (auto it = end.rbegin(); it != end.rend(); ++it) {
        const int at = u - (*it)->gap - length(*(*it)->button);
        place(*(*it)->button, at);
        u = at - spacing;
    }
    // Each non-empty outer group gives up one more spacing, so the centred group keeps a wider
    // distance from it than buttons of one group keep from each other.
    if (!end.empty())
        u -= spacing;
    if (!start.empty())
        t += spacing;
    // The total counts gap, spacing and length for each button, just as the placing loop below
    // advances. With room from 0 to 400, spacing 10 and three 40-long buttons with gap -6, the
    // total is 132, at0 starts at 134 and the buttons land at 128, 172 and 216.
    int total = 0;
    for (ToolBtnInfo* info : centre)
        total += info->gap + spacing + length(*info->button);
    int at0 = t + (u - t - total) / 2;
    for (ToolBtnInfo* info : centre) {
        const int at = at0 + info->gap;
        place(*info->button, at);
        at0 = at + length(*info->button) + spacing;
    }
}

} // namespace

// Only y comes from LayoutGroups. On the right side, x is worked out from each button's own width,
// so buttons of different widths share their outer edge. m_margins holds left, top, right and
// bottom at indexes 0 to 3.
void CLayeredFrame::LayoutVertical(const std::vector<std::shared_ptr<ToolBtnInfo>>& bar, bool right)
{
    if (bar.empty())
        return;
    const RECT client = m_host->GetClientRect();
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    LayoutGroups(
        bar, m_margins[1], ch - m_margins[3], kSpacing, [](CImgButton& b) { return b.m_h; },
        [&](CImgButton& b, int y) {
            const int x = right ? cw - m_margins[2] - b.m_w : m_margins[0];
            b.SetRect(x, y, b.m_w, b.m_h);
        });
}

// The horizontal twin of LayoutVertical: positions run along x, and on the bottom bar each
// button's own height is subtracted so that the lower edges line up.
void CLayeredFrame::LayoutHorizontal(const std::vector<std::shared_ptr<ToolBtnInfo>>& bar, bool bottom)
{
    if (bar.empty())
        return;
    const RECT client = m_host->GetClientRect();
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    LayoutGroups(
        bar, m_margins[0], cw - m_margins[2], kSpacing, [](CImgButton& b) { return b.m_w; },
        [&](CImgButton& b, int x) {
            const int y = bottom ? ch - m_margins[3] - b.m_h : m_margins[1];
            b.SetRect(x, y, b.m_w, b.m_h);
        });
}

// A bar takes its largest button plus a margin on both sides; an empty one takes just the margin.
// With a left margin of 10 and a widest button of 60, the left edge moves in by 80, or by 10
// without buttons. Visibility is not looked at, so hiding the buttons does not enlarge the area.
// The result is also stored in m_content.
RECT CLayeredFrame::GetContentRect()
{
    auto widest = [](const std::vector<std::shared_ptr<ToolBtnInfo>>& bar, bool width) {
        int largest = 0;
        for (const auto& info : bar)
            largest = std::max(largest, width ? info->button->m_w : info->button->m_h);
        return largest;
    };
    RECT r = GetRect();
    const auto& left = m_bars[ToolBtnInfo::kLeft];
    const auto& right = m_bars[ToolBtnInfo::kRight];
    const auto& top = m_bars[ToolBtnInfo::kTop];
    const auto& bottom = m_bars[ToolBtnInfo::kBottom];
    r.left += m_margins[0] + (left.empty() ? 0 : widest(left, true) + m_margins[0]);
    r.right -= m_margins[2] + (right.empty() ? 0 : widest(right, true) + m_margins[2]);
    r.top += m_margins[1] + (top.empty() ? 0 : widest(top, false) + m_margins[1]);
    r.bottom -= m_margins[3] + (bottom.empty() ? 0 : widest(bottom, false) + m_margins[3]);
    m_content = r;
    return r;
}

// Takes off the margins alone and ignores the bars, unlike GetContentRect.
RECT CLayeredFrame::GetInnerRect() const
{
    return RECT{m_x + m_margins[0], m_y + m_margins[1], m_x + m_w - m_margins[2], m_y + m_h - m_margins[3]};
}

RECT CLayeredFrame::GetPopupArea()
{
    RECT area = GetContentRect();
    area.top += kPopupInset;
    area.bottom -= kPopupInset;
    return area;
}

void CLayeredFrame::SetRect(int x, int y, int w, int h)
{
    CLWidgetContainer::SetRect(x, y, w, h);
    // A provisional value: the bars are not placed again here, and m_content shrinks to the area
    // between them at the next GetContentRect.
    m_content = GetInnerRect();
}

void CLayeredFrame::Draw(HDC target)
{
    // The background colour is fully transparent (ARGB 0): the overlay is cleared before the children draw.
    ::PatBlt(target, m_x, m_y, m_w, m_h, BLACKNESS);
}

bool CLayeredFrame::OnSetCursor(int x, int y)
{
    if (!CLWidgetContainer::OnSetCursor(x, y))
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))); // IDC_ARROW
    // The result is true even when no child claimed the cursor, because the arrow has then been
    // set here and the caller has nothing left to do.
    return true;
}

// The toggle is placed by hand and never enters m_bars, so LayoutBars does not count it and
// SetBarsEnabled does not touch it; EnableHideAllToggle controls it instead.
void CLayeredFrame::BuildExtraButtons()
{
    auto* toggle = new CImgButton(this);
    toggle->SetImage(false, InteractSkinImages::GetInstance()->Get(ID_BTN_HIDE_ALL - 2000), 8);
    toggle->SetKind(CImgButton::kToggle, 0);
    toggle->m_id = ID_BTN_HIDE_ALL;
    toggle->m_tooltip = L"隐藏所有按钮|显示所有按钮";
    toggle->m_tooltipEnabled = 1;
    const RECT inner = GetInnerRect();
    toggle->SetRect(m_w - toggle->m_w - kHideAllRight, inner.bottom - toggle->m_h - kHideAllBottom, toggle->m_w,
                    toggle->m_h);
    UpdateStartButton();
}

void CLayeredFrame::CreatePopups()
{
    // The lambdas run at once inside CreateCoursePopup or not at all, so capturing this is sound.
    // They keep a dialog from being built when the course already has one of that kind.
    CreateCoursePopup(CoursePopupKind::kRace, [this] { return new CRacingDlg(this, MakeRaceContext()); });
    CreateCoursePopup(CoursePopupKind::kRandom, [this] { return new CRandomDlg(this, MakeRaceContext()); });
    CreateCoursePopup(CoursePopupKind::kResList, [this] { return new CResListDlg(this, IsGroup()); });
}

std::shared_ptr<RaceContext> CLayeredFrame::MakeRaceContext() const
{
    return MakeControllerRaceContext(m_host ? m_host->GetOverlayHost() : nullptr);
}

// An empty key means there is no resource and hence no course to store under. An existing popup is
// kept, so a second frame of the same course shares it. The new popup is fetched back through
// GetChildPtr so that the store receives the child's shared pointer rather than a second owner of
// the raw one.
void CLayeredFrame::CreateCoursePopup(CoursePopupKind kind, const std::function<CPopupDlg*()>& make)
{
    const std::string key = GetCourseKey();
    if (key.empty() || FindCoursePopup(key, kind))
        return;
    CPopupDlg* popup = make();
    StoreCoursePopup(key, kind, std::static_pointer_cast<CPopupDlg>(GetChildPtr(this, popup)));
}

void CLayeredFrame::CreateBanner()
{
    m_banner = new CLayeredMsg(this);
    // The flag is set directly because nothing has been shown yet and no repaint is needed.
    m_banner->m_visible = 0;
    const RECT content = GetContentRect();
    m_banner->SetRect(content.left, content.top, content.right - content.left, content.bottom - content.top);
    m_tooltip = new CLayeredTooltip(this);
    m_tooltip->m_visible = 0;
}

void CLayeredFrame::RefreshButtons()
{
    if (CLayeredWidget* music = FindChild(ID_BTN_MUSIC)) {
        music->Show(false);
        music->Invalidate();
    }
    // The projection button is usable only while the host has photos to project; a missing host
    // counts as none.
    if (CLayeredWidget* projection = FindChild(ID_BTN_PROJECTION)) {
        projection->m_enabled = m_host && m_host->HasPhotosToProject() ? 1 : 0;
        projection->Invalidate();
    }
}

void CLayeredFrame::RefreshNavButtons()
{
    const CourseResPtr resource = m_host->GetResource();
    if (!resource || resource->zyid == GetXtGroupResId())
        return;
    // The buttons that changed reach the screen-sized overlay in one update.
    CRedrawHold hold(*this);
    ResWndOwner* list = WindowList();
    CImgButton* previous = FindButton(ID_BTN_PREV);
    CImgButton* position = FindButton(ID_BTN_POSITION);
    CImgButton* next = FindButton(ID_BTN_NEXT);
    // Only a button whose look changed is drawn: each drawing of a shown overlay hands it to the screen,
    // which under Wine costs about as much whatever its area.
    const auto refresh = [](CImgButton* button, int enabled, const std::wstring* caption) {
        if (!button)
            return;
        // The comparison must come before Show and the assignments below, which overwrite the
        // values it looks at.
        const bool changed =
            !button->m_visible || button->m_enabled != enabled || (caption && button->m_caption != *caption);
        if (!button->m_visible)
            button->Show(true);
        button->m_enabled = enabled;
        if (caption)
            button->m_caption = *caption;
        if (changed)
            button->Invalidate();
    };
    // A member of the exercise group keeps its own number in the group; the rest count in their tab.
    const int index = IsExerciseGroup(*resource) ? resource->groupNumber : (list ? list->GetResIndex(resource) : 0);
    const int count = list ? list->GetResCount(resource) : 0;
    // Number 3 of 12 reads "3/12". Without a window list the count is 0, and so is the index
    // unless the resource belongs to the exercise group; previous and next are then disabled.
    const std::wstring caption = std::to_wstring(index) + L"/" + std::to_wstring(count);
    refresh(previous, list && list->HasPrevious(resource) ? 1 : 0, nullptr);
    refresh(next, list && list->HasNext(resource) ? 1 : 0, nullptr);
    // The position button is passed its own enabled flag, so just a new caption or a hidden state
    // can cause a redraw. The 1 is for a missing button, which refresh ignores.
    refresh(position, position ? position->m_enabled : 1, &caption);
}

// The list is reached through the host's owner window. Either step can give null, so callers test
// the result.
ResWndOwner* CLayeredFrame::WindowList() const
{
    OverlaidWindow* window = m_host ? m_host->GetOwner() : nullptr;
    return window ? window->GetOwner() : nullptr;
}

CImgButton* CLayeredFrame::FindButton(int id) const
{
    CLayeredWidget* child = FindChild(id);
    // Popups and other children are found by id too, so the kind is checked before the cast.
    return child && child->IsButton() ? static_cast<CImgButton*>(child) : nullptr;
}

// An empty key stands for no host or no resource, and CreateCoursePopup then creates nothing.
std::string CLayeredFrame::GetCourseKey() const
{
    const CourseResPtr resource = m_host ? m_host->GetResource() : nullptr;
    return resource ? resource->kcid : std::string();
}

int CLayeredFrame::GetResListPopupId() const
{
    const std::shared_ptr<CPopupDlg> popup = FindCoursePopup(this, CoursePopupKind::kResList);
    return popup ? popup->m_id : 0;
}

// The popup is left centred and hidden; the returned id is meant for a following ShowPopup.
int CLayeredFrame::AddPopup(const std::shared_ptr<CLayeredWidget>& popup, int w, int h)
{
    if (!HasChild(this, popup.get())) {
        // A lesson's popup is in one frame's child list at a time: the frame that shows it, hidden with
        // its window, lets it go as its own close would, or its bars would wait for that close for good.
        if (auto* holder = dynamic_cast<CLayeredFrame*>(popup->GetParent()))
            holder->HidePopup(popup->m_id);
        AdoptChild(this, popup);
    }
    return CentrePopup(popup.get(), w, h);
}

int CLayeredFrame::CentrePopup(CLayeredWidget* popup, int w, int h)
{
    const RECT area = GetPopupArea();
    const int areaW = area.right - area.left;
    const int areaH = area.bottom - area.top;
    // A popup larger than the area is cut to it. In an area 1000 by 600 at (100, 50), a 400 by 300
    // popup lands at (400, 200). The course popups ask for the whole area and so fill it.
    w = std::min(w, areaW);
    h = std::min(h, areaH);
    popup->SetRect(area.left + (areaW - w) / 2, area.top + (areaH - h) / 2, w, h);
    popup->Show(false);
    return popup->m_id;
}

// The rectangle is relative to the frame, while widgets keep positions in the frame's own
// coordinate space, so its origin is added.
int CLayeredFrame::PlaceChild(CLayeredWidget* widget, const RECT& relative)
{
    widget->SetRect(relative.left + m_x, relative.top + m_y, relative.right - relative.left,
                    relative.bottom - relative.top);
    return widget->m_id;
}

void CLayeredFrame::EnableHideAllToggle(bool enabled)
{
    CLayeredWidget* toggle = FindChild(ID_BTN_HIDE_ALL);
    if (!toggle || toggle->m_enabled == (enabled ? 1 : 0))
        return;
    toggle->m_enabled = enabled ? 1 : 0;
    toggle->Invalidate();
}

void CLayeredFrame::ShowPopupAs(CLayeredWidget* popup, bool visible)
{
    // Read before Show changes it. A popup that was visible must be repainted to disappear, and
    // one that becomes visible to appear; one hidden before and after needs no drawing.
    const bool shown = popup->m_visible != 0;
    popup->Show(visible);
    if (shown || visible)
        popup->Invalidate();
}

bool CLayeredFrame::ShowPopup(int id, int anchor, bool modal, bool visible)
{
    CLayeredWidget* popup = FindChild(id);
    if (!popup)
        return false;
    // The popup that goes, the one that comes and the bars they disable or give back are drawn together,
    // each in its own rectangle: the overlay covers the screen, and a popup's change leaves most of it as
    // it was.
    CRedrawHold hold(*this);
    // Asking again for the current popup just shows it, since CentrePopup may have hidden it on
    // the way here. OnShowing is not repeated and the modal state is kept; saving the flags again
    // would record the bars as already disabled.
    if (popup == m_currentPopup) {
        ShowPopupAs(popup, true);
        return true;
    }
    if (m_currentPopup)
        HidePopup(m_currentPopup->m_id);
    // The dialog gets its anchor before OnShowing and may refuse to open. The bars have not been
    // touched at this point, but the previous popup has already been asked to close.
    auto* dialog = dynamic_cast<CPopupDlg*>(popup);
    if (dialog) {
        dialog->SetAnchor(anchor);
        if (!dialog->OnShowing())
            return false;
    }
    if (modal) {
        // The flags are saved before the bars are disabled, or HidePopup would restore them as
        // disabled. The popup's own flag is then set so that it takes input.
        SaveChildEnabled(m_savedEnabled);
        SetBarsEnabled(false);
        popup->m_enabled = 1;
    }
    // HidePopup reads this entry to decide whether there are saved flags to restore.
    m_modalFlags[id] = modal ? 1 : 0;
    ShowPopupAs(popup, visible);
    m_currentPopup = popup;
    // The toggle stays disabled while a popup is open, modal or not. This comes after the save
    // above, so the saved flags hold its earlier state.
    EnableHideAllToggle(false);
    return true;
}

bool CLayeredFrame::HidePopup(int id)
{
    CLayeredWidget* popup = FindChild(id);
    if (!popup)
        return false;
    // A dialog can refuse to close. This is asked first, so a refusal leaves the bars, flags and
    // current popup unchanged.
    auto* dialog = dynamic_cast<CPopupDlg*>(popup);
    if (dialog && !dialog->OnHiding())
        return false;
    CRedrawHold hold(*this);
    const auto modal = m_modalFlags.find(id);
    if (modal != m_modalFlags.end() && modal->second) {
        // The saved flags are restored instead of enabling every button, so one that was disabled
        // before the popup, such as projection without photos, stays disabled.
        RestoreChildEnabled(m_savedEnabled);
        m_barsEnabled = 1;
        m_savedEnabled.clear();
        m_modalFlags.erase(modal);
    }
    ShowPopupAs(popup, false);
    if (popup == m_currentPopup)
        m_currentPopup = nullptr;
    EnableHideAllToggle(true);
    m_host->FocusWindowAtCentre();
    // Removal comes last because the child list may hold the final reference, after which the
    // popup pointer must not be used.
    if (dialog && dialog->m_removeOnHide)
        RemoveChild(this, popup);
    return true;
}

// The popup is looked up by course, so it may still belong to another frame; AddPopup moves it
// here before it is shown. The result is false when none is stored for the course.
bool CLayeredFrame::ShowCoursePopup(int kind, int anchor, bool modal, bool visible)
{
    const std::shared_ptr<CPopupDlg> popup = FindCoursePopup(this, static_cast<CoursePopupKind>(kind));
    if (!popup)
        return false;
    const RECT area = GetPopupArea();
    const int id = AddPopup(popup, area.right - area.left, area.bottom - area.top);
    return ShowPopup(id, anchor, modal, visible);
}

bool CLayeredFrame::ShowResList(int anchor, bool modal, bool visible)
{
    return ShowCoursePopup(static_cast<int>(CoursePopupKind::kResList), anchor, modal, visible);
}

bool CLayeredFrame::ShowRace(int anchor, bool modal, bool visible)
{
    return ShowCoursePopup(static_cast<int>(CoursePopupKind::kRace), anchor, modal, visible);
}

bool CLayeredFrame::ShowRandom(int anchor, bool modal, bool visible)
{
    return ShowCoursePopup(static_cast<int>(CoursePopupKind::kRandom), anchor, modal, visible);
}

bool CLayeredFrame::ShowProjection(int anchor, bool modal, bool visible)
{
    // Unlike the popups made in Init, this one is built on first use and then kept through
    // SetProjectionPopup for later calls.
    std::shared_ptr<CPopupDlg> popup = GetProjectionPopup();
    if (!popup)
        popup = std::static_pointer_cast<CPopupDlg>(GetChildPtr(this, new CImgProjectDlg(this)));
    const RECT area = GetPopupArea();
    const int id = AddPopup(popup, area.right - area.left, area.bottom - area.top);
    SetProjectionPopup(popup, id);
    return ShowPopup(id, anchor, modal, visible);
}

// True means the id was handled here, even if the popup did not open or there was no window to act
// on. False means that this frame has no such button or the id has no case, as with zoom and
// answer time.
bool CLayeredFrame::OnToolbarCommand(int id)
{
    CImgButton* button = FindButton(id);
    if (!button)
        return false;
    // Popups are anchored at the button's vertical middle: y 200 and height 40 give 220.
    const int anchor = button->m_y + button->m_h / 2;
    switch (id) {
    case ID_BTN_RACE:
        ShowRace(anchor, true, true);
        break;
    case ID_BTN_RANDOM:
        ShowRandom(anchor, true, true);
        break;
    case ID_BTN_RES_LIST:
        ShowResList(anchor, true, true);
        break;
    case ID_BTN_PROJECTION:
        ShowProjection(anchor, true, true);
        break;
    case ID_BTN_MINIMIZE:
        if (OverlaidWindow* window = m_host->GetOwner())
            window->Hide();
        break;
    case ID_BTN_CLOSE:
        if (ResWndOwner* list = WindowList())
            list->CloseTabOfResource(m_host->GetResource());
        break;
    case ID_BTN_NEXT:
        if (ResWndOwner* list = WindowList())
            list->OpenNext();
        break;
    case ID_BTN_PREV:
        if (ResWndOwner* list = WindowList())
            list->OpenPrevious();
        break;
    case ID_BTN_HIDE_ALL:
        // m_checked must already hold the new state: ToggleToolbars flips it before sending the
        // command, and checked means hide.
        if (button->m_checked)
            HideAllButtons();
        else
            ShowAllButtons();
        Invalidate();
        break;
    default:
        return false;
    }
    return true;
}

// Just the children visible now are recorded, so those already hidden do not appear when
// ShowAllButtons runs. The toggle is taken out of the list, because hiding it would leave no
// button to bring the others back.
void CLayeredFrame::HideAllButtons()
{
    CollectVisibleChildIds(m_hiddenIds);
    m_hiddenIds.erase(std::remove(m_hiddenIds.begin(), m_hiddenIds.end(), static_cast<int>(ID_BTN_HIDE_ALL)),
                      m_hiddenIds.end());
    for (int id : m_hiddenIds) {
        if (CLayeredWidget* child = FindChild(id))
            child->Show(false);
    }
}

void CLayeredFrame::ShowAllButtons()
{
    for (const auto& child : GetChildren()) {
        if (std::find(m_hiddenIds.begin(), m_hiddenIds.end(), child->m_id) != m_hiddenIds.end())
            child->Show(true);
    }
}

// Does in code what a click on the toggle does, and does nothing while the toggle is disabled, as
// it is when ShowPopup has a popup open.
void CLayeredFrame::ToggleToolbars()
{
    CImgButton* toggle = FindButton(ID_BTN_HIDE_ALL);
    if (!toggle || !toggle->m_enabled)
        return;
    toggle->m_checked = !toggle->m_checked;
    toggle->Invalidate();
    OnToolbarCommand(ID_BTN_HIDE_ALL);
}

// Sets every bar button to one state without remembering the old ones, so a caller who wants them
// back saves them first, as ShowPopup does.
void CLayeredFrame::SetBarsEnabled(bool enabled)
{
    const int flag = enabled ? 1 : 0;
    for (const auto& bar : m_bars) {
        for (const auto& info : bar) {
            CImgButton* button = info->button;
            // Unchanged buttons are skipped to spare a redraw of the overlay; a hidden one below
            // gets its flag but no repaint.
            if (button->m_enabled == flag)
                continue;
            button->m_enabled = flag;
            if (button->m_visible)
                button->Invalidate();
        }
    }
    m_barsEnabled = flag;
}
