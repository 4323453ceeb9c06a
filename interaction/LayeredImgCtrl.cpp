/*
 * Shows a list of pictures one at a time or stacked as one page, and turns button commands and
 * mouse input into changes of the current view. LoadImages only fills the pictures and their
 * states; SelectImage or a successful SetScale must follow before there is anything to paint. Both
 * set the content size first, then render into m_rendered, then place the scroll bars, because
 * each step depends on the one before. Zooming, fitting and rotating all end in SetScale, which
 * commits a new scale only once its rendering exists. DrawContent copies the part of that bitmap
 * the bars point at, and scroll positions are written back to the state so that each view returns
 * as it was left.
 */
#include "interaction/LayeredImgCtrl.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/FileUtils.h"
#include "foundation/MemDC.h"
#include "framework/DC.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/PicturePlaceholder.h"
#include "interaction/WidgetResources.h"

#include <algorithm>
#include <cmath>

namespace {

// Right-click zooming walks up the ladder to its top, then down to its bottom, and so on; the direction
// is shared by every viewer, as the user knows only one.
bool g_rightClickZoomsOut = false;

// Fit scales of a picture or view without area would be 0 or infinite.
float Usable(float scale)
{
    // NaN and infinity fail the first test, zero and negative values the second. The replacement 1
    // keeps the scales stored by LoadImages fit to be divided by, as SetScale does with the old
    // scale.
    return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

HCURSOR ProgramCursor(int id)
{
    // LoadCursorW hands out shared cursors, so the result must not be destroyed by the caller.
    HCURSOR cursor = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    return cursor ? cursor : ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
}

} // namespace

CLayeredImgCtrl::CLayeredImgCtrl(CLWidgetContainer* parent)
    : CLayeredScrlWidget(parent), m_gdiplus(GdiplusSession::Shared())
{
    InteractSkinImages* images = InteractSkinImages::GetInstance();
    // Buttons are appended in id order without gaps, because GetButton finds them by their
    // distance from ID_IMG_PREV. The picture index is the id less 2000, so 2012 takes picture 12.
    for (int id = ID_IMG_PREV; id <= ID_IMG_FIT_HEIGHT; ++id) {
        auto* button = new CImgButton(this);
        button->m_id = id;
        button->SetImage(false, images->Get(id - 2000), 4);
        // One-to-one and the three fits (2016 to 2019) show a lasting choice, which UpdateButtons
        // checks and unchecks; the lower ids are plain push buttons.
        if (id >= ID_IMG_ONE_TO_ONE)
            button->SetKind(CImgButton::kRadio, 0);
        m_buttons.push_back(button);
    }
    // Has to follow the loop, as the layout reaches for all ten buttons. With no state yet it
    // leaves them disabled.
    UpdateButtons(false);
}

CLayeredImgCtrl::~CLayeredImgCtrl() = default;

CImgButton* CLayeredImgCtrl::GetButton(int id) const
{
    const int index = id - ID_IMG_PREV;
    // Id 2013 gives index 3; an id outside the range gives null. The callers in this class pass
    // only their own ids and use the result unchecked.
    return index >= 0 && index < kButtonCount ? m_buttons[index] : nullptr;
}

std::shared_ptr<ImageState> CLayeredImgCtrl::GetCurrentState() const
{
    // The index is -1 while nothing is loaded. With one page there is a single state at index 0,
    // however many pictures it stacks.
    return m_current >= 0 && m_current < static_cast<int>(m_states.size()) ? m_states[m_current] : nullptr;
}

void CLayeredImgCtrl::OnSize(int x, int y, int w, int h)
{
    CLayeredScrlWidget::OnSize(x, y, w, h);
    LayoutScrollBars(GetScrollArea());
    LayoutButtons(GetViewRect());
}

// Drops the old rendering and makes no new one, so DrawContent paints nothing until SelectImage or
// SetScale has run.
int CLayeredImgCtrl::LoadImages(const std::vector<std::wstring>& files, bool onePage)
{
    Utils::ScopedLock lock(m_lock);
    m_pictures.clear();
    m_states.clear();
    m_rendered.reset();
    const RECT area = GetScrollArea();
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    m_onePage = onePage ? 1 : 0;
    for (const std::wstring& file : files) {
        std::shared_ptr<Gdiplus::Bitmap> picture(Utils::LoadBitmapFromMemory(file.c_str()));
        // A file that is there but is no picture the program can show was still posted: the teacher
        // sees that it came and that it cannot be shown. A file that is not there shows nothing.
        if (!picture && Utils::FileExists(file))
            picture = NewPicturePlaceholder();
        if (!picture)
            continue;
        m_pictures.push_back(picture);
        if (!onePage)
            m_states.push_back(std::make_shared<ImageState>(static_cast<int>(picture->GetWidth()),
                                                            static_cast<int>(picture->GetHeight())));
    }
    m_current = m_pictures.empty() ? -1 : 0;
    // The page is as wide as its widest picture and as high as all of them together: 800 x 600 and
    // 1000 x 400 make 1000 x 1000. It is shrunk to the width only when wider than the area; a
    // narrower page starts at one-to-one.
    if (!m_pictures.empty() && onePage) {
        auto page = std::make_shared<ImageState>();
        for (const auto& picture : m_pictures) {
            page->width = std::max(page->width, static_cast<int>(picture->GetWidth()));
            page->height += static_cast<int>(picture->GetHeight());
        }
        page->scale = w < page->width ? FitWidthScaleOf(*page, w, h) : 1.0f;
        m_states.push_back(page);
    } else {
        for (const auto& state : m_states)
            state->scale = FitScaleOf(*state, w, h);
    }
    // The ladder is built from the starting scale, so this must come after both branches have set
    // it.
    for (const auto& state : m_states)
        state->levels->Build(state->scale);
    UpdateNavButtons();
    return static_cast<int>(m_pictures.size());
}

float CLayeredImgCtrl::FitScaleOf(const ImageState& state, int w, int h) const
{
    const float W = static_cast<float>(state.RotatedWidth());
    const float H = static_cast<float>(state.RotatedHeight());
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0)
        return 1.0f;
    return Usable(H / W < static_cast<float>(h) / w ? w / W : h / H);
}

// With a bar 20 wide, a 1000 x 2000 picture in a 500 x 500 area gets (500 - 20) / 1000 = 0.48 and
// is 960 high, so it does scroll. A 1000 x 500 picture needs no vertical bar and gets the full 500
// / 1000 = 0.5.
float CLayeredImgCtrl::FitWidthScaleOf(const ImageState& state, int w, int h) const
{
    const float W = static_cast<float>(state.RotatedWidth());
    const float H = static_cast<float>(state.RotatedHeight());
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0)
        return 1.0f;
    // Taller than the view: the vertical bar will take its width.
    const int room = H / W > static_cast<float>(h) / w ? w - m_vertBar->m_cellWidth : w;
    return Usable(room / W);
}

float CLayeredImgCtrl::FitScale() const
{
    const std::shared_ptr<ImageState> state = GetCurrentState();
    const RECT area = GetScrollArea();
    return state ? FitScaleOf(*state, area.right - area.left, area.bottom - area.top) : 1.0f;
}

float CLayeredImgCtrl::FitWidthScale() const
{
    const std::shared_ptr<ImageState> state = GetCurrentState();
    const RECT area = GetScrollArea();
    return state ? FitWidthScaleOf(*state, area.right - area.left, area.bottom - area.top) : 1.0f;
}

// The counterpart of FitWidthScaleOf with the axes exchanged: here the horizontal bar's height is
// deducted when the picture is wider in proportion than the area.
float CLayeredImgCtrl::FitHeightScale() const
{
    const std::shared_ptr<ImageState> state = GetCurrentState();
    const RECT area = GetScrollArea();
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    if (!state || state->width <= 0 || state->height <= 0 || w <= 0 || h <= 0)
        return 1.0f;
    const float W = static_cast<float>(state->RotatedWidth());
    const float H = static_cast<float>(state->RotatedHeight());
    // Wider than the view: the horizontal bar will take its height.
    const int room = W / H > static_cast<float>(w) / h ? h - m_horzBar->m_cellHeight : h;
    return Usable(room / H);
}

void CLayeredImgCtrl::SelectImage(int index, bool repaint)
{
    if (m_states.empty())
        return;
    // With three states, index 7 becomes 2 and -1 becomes 0; a single page turns every index into
    // 0.
    m_current = std::max(0, std::min(index, static_cast<int>(m_states.size()) - 1));
    UpdateNavButtons();
    const ImageState& state = *m_states[m_current];
    // Takes the height first, then the width. It goes before Render, which pads its bitmap to the
    // view rectangle, and before the positions are restored, which need the new scroll range.
    SetContentSize(static_cast<int>(state.RotatedHeight() * state.scale),
                   static_cast<int>(state.RotatedWidth() * state.scale));
    // Unlike in SetScale, a failed rendering is not covered by the old bitmap: that may show
    // another picture, so the view is left empty instead.
    if (!Render(state.scale))
        m_rendered.reset();
    m_horzBar->SetPosition(state.horzPos);
    m_vertBar->SetPosition(state.vertPos);
    UpdateButtons(false);
    if (repaint)
        Repaint();
}

// Overwrites the whole current state in place, angle and scroll positions included. SelectImage on
// the same index then turns those values into content size, rendering and bar positions.
void CLayeredImgCtrl::ApplyViewState(const ImageState& saved)
{
    const std::shared_ptr<ImageState> state = GetCurrentState();
    if (!state)
        return;
    *state = saved;
    SelectImage(m_current, true);
}

bool CLayeredImgCtrl::SetScale(float scale)
{
    const std::shared_ptr<ImageState> state = GetCurrentState();
    if (!state || !std::isfinite(scale) || scale <= 0)
        return false;
    // Bar visibility, positions and view rectangle must be read before SetContentSize, which
    // adapts the bars to the new size.
    const float oldScale = state->scale;
    const int horzShown = m_horzBar->m_visible;
    const int vertShown = m_vertBar->m_visible;
    const int horzPos = std::max(0, m_horzBar->m_position);
    const int vertPos = std::max(0, m_vertBar->m_position);
    RECT view = GetViewRect();
    SetContentSize(static_cast<int>(state->RotatedHeight() * scale), static_cast<int>(state->RotatedWidth() * scale));
    // Render replaces m_rendered only on success, and state->scale is still the old one here, so a
    // refused step has only the bars to put back.
    if (!Render(scale)) {
        // The previous rendering stays; so must the bars that scroll it.
        SetContentSize(static_cast<int>(state->RotatedHeight() * oldScale),
                       static_cast<int>(state->RotatedWidth() * oldScale));
        m_horzBar->SetPosition(horzPos);
        m_vertBar->SetPosition(vertPos);
        return false;
    }
    // The anchor is the picture point at the view's centre, in unscaled pixels. With a view 400
    // wide, position 100 and old scale 0.5 it is (200 + 100) / 0.5 = 600. Without a bar the
    // picture is centred, so its middle is the anchor.
    const int anchorX =
        horzShown ? static_cast<int>(((view.right - view.left) / 2 + horzPos) / oldScale) : state->RotatedWidth() / 2;
    const int anchorY =
        vertShown ? static_cast<int>(((view.bottom - view.top) / 2 + vertPos) / oldScale) : state->RotatedHeight() / 2;
    state->scale = scale;
    // Read again because bars may have appeared or gone with the new size.
    view = GetViewRect();
    // The anchor goes back to the centre: point 600 at scale 1 in a view 400 wide gives position
    // 600 - 200 = 400.
    if (m_horzBar->m_visible)
        m_horzBar->SetPosition(static_cast<int>(anchorX * scale) - (view.right - view.left) / 2);
    if (m_vertBar->m_visible)
        m_vertBar->SetPosition(static_cast<int>(anchorY * scale) - (view.bottom - view.top) / 2);
    // Stores what the bars hold now rather than the computed values, which may lie beyond the
    // scroll range.
    state->horzPos = m_horzBar->m_position;
    state->vertPos = m_vertBar->m_position;
    UpdateButtons(false);
    Repaint();
    return true;
}

void CLayeredImgCtrl::ZoomIn()
{
    const std::shared_ptr<ImageState> state = GetCurrentState();
    if (!state || state->levels->Empty())
        return;
    // An unchanged scale means there is no higher step; skipping it saves a rendering of the same
    // view.
    const float next = state->levels->NextAbove(state->scale);
    if (next != state->scale)
        SetScale(next);
}

void CLayeredImgCtrl::ZoomOut()
{
    const std::shared_ptr<ImageState> state = GetCurrentState();
    if (!state || state->levels->Empty())
        return;
    const float next = state->levels->NextBelow(state->scale);
    if (next != state->scale)
        SetScale(next);
}

void CLayeredImgCtrl::FitToView()
{
    if (!GetCurrentState())
        return;
    SetScale(FitScale());
    // Runs even when SetScale refused, so the checked button matches the scale that was kept.
    UpdateButtons(true);
}

void CLayeredImgCtrl::FitWidth()
{
    if (!GetCurrentState())
        return;
    SetScale(FitWidthScale());
    UpdateButtons(true);
}

void CLayeredImgCtrl::FitHeight()
{
    if (!GetCurrentState())
        return;
    SetScale(FitHeightScale());
    UpdateButtons(true);
}

void CLayeredImgCtrl::Rotate(int step)
{
    const std::shared_ptr<ImageState> state = GetCurrentState();
    if (!state)
        return;
    // The angle has to change before the refit, since FitScale and RenderPicture both read it from
    // the state. In a 400 x 200 area a 1000 x 500 picture fits at 0.4, but turned to 500 x 1000 it
    // fits at 0.2.
    const int drawnAngle = state->angle;
    state->Rotate(step);
    // The picture shown stays when the refit cannot be rendered: so does the angle it was drawn at.
    if (!SetScale(FitScale())) {
        state->angle = drawnAngle;
        return;
    }
    UpdateButtons(true);
}

// Both renderers are virtual and share one contract: replace m_rendered and return true, or leave
// it alone and return false.
bool CLayeredImgCtrl::Render(float scale)
{
    return m_onePage ? RenderPage(scale) : RenderPicture(scale);
}

std::shared_ptr<Utils::MemDC> CLayeredImgCtrl::MakeRendering(int width, int height) const
{
    // Four bytes a pixel; the 4LL makes the product 64-bit, so large sides cannot overflow an int
    // before the comparison. 8192 x 8192 is exactly the limit and still passes.
    if (width <= 0 || height <= 0 || 4LL * width * height > kLargestRenderBytes)
        return nullptr;
    Win32xx::CClientDC screen(nullptr);
    auto rendering = std::make_shared<Utils::MemDC>();
    rendering->Attach(RECT{0, 0, width, height}, &screen, FALSE);
    // A bitmap the system could not create shows up as a missing handle, which callers receive as
    // an empty pointer.
    return rendering->GetBitmap() ? rendering : nullptr;
}

bool CLayeredImgCtrl::RenderPicture(float scale)
{
    const std::shared_ptr<ImageState> state = GetCurrentState();
    if (!state || m_current >= static_cast<int>(m_pictures.size()))
        return false;
    const RECT view = GetViewRect();
    const int sw = static_cast<int>(state->RotatedWidth() * scale);
    const int sh = static_cast<int>(state->RotatedHeight() * scale);
    // The bitmap is never smaller than the view, so DrawContent can copy a full view even when the
    // picture is smaller and centred in it.
    const int bw = std::max(static_cast<int>(view.right - view.left), sw);
    const int bh = std::max(static_cast<int>(view.bottom - view.top), sh);
    std::shared_ptr<Utils::MemDC> rendering = MakeRendering(bw, bh);
    if (!rendering)
        return false;
    {
        Gdiplus::Graphics graphics(rendering->GetHDC());
        // With the origin at the bitmap's centre, the picture is drawn around its own middle in
        // its unrotated size, and the rotation brings it into the sw x sh box.
        graphics.TranslateTransform(bw / 2.0f, bh / 2.0f);
        graphics.RotateTransform(static_cast<Gdiplus::REAL>(state->angle));
        const float w = state->width * scale;
        const float h = state->height * scale;
        graphics.DrawImage(m_pictures[m_current].get(), Gdiplus::RectF(-w / 2, -h / 2, w, h));
        graphics.ResetTransform();
        // The background is painted last, around the picture. The spared box starts one pixel
        // inside, so the left and top edges are painted over: with bw 400 and sw 200 the picture
        // covers columns 100 to 299 and 101 to 299 stay. The transform is reset first because the
        // clip would otherwise be rotated too.
        graphics.ExcludeClip(Gdiplus::Rect((bw - sw) / 2 + 1, (bh - sh) / 2 + 1, sw - 1, sh - 1));
        Gdiplus::SolidBrush background{Gdiplus::Color(kPageBackground)};
        graphics.FillRectangle(&background, 0, 0, bw, bh);
    }
    // Assigned after the inner block, so the Graphics object is finished with the bitmap before it
    // can be painted from.
    m_rendered = rendering;
    return true;
}

bool CLayeredImgCtrl::RenderPage(float scale)
{
    const std::shared_ptr<ImageState> state = GetCurrentState();
    if (!state)
        return false;
    const RECT view = GetViewRect();
    // Uses the unrotated size: a page is drawn without regard to the angle.
    const int pw = static_cast<int>(state->width * scale);
    const int ph = static_cast<int>(state->height * scale);
    const int bw = std::max(static_cast<int>(view.right - view.left), pw);
    const int bh = std::max(static_cast<int>(view.bottom - view.top), ph);
    std::shared_ptr<Utils::MemDC> rendering = MakeRendering(bw, bh);
    if (!rendering)
        return false;
    {
        Gdiplus::Graphics graphics(rendering->GetHDC());
        Gdiplus::SolidBrush background{Gdiplus::Color(kPageBackground)};
        graphics.FillRectangle(&background, 0, 0, bw, bh);
        // A page lower than the view is centred vertically, and each picture horizontally. Heights
        // are cut to whole pixels one by one, so the stack can end just short of ph: two pictures
        // 101 high at 0.5 take 50 + 50 of 101, and background shows below.
        int y = (bh - ph) / 2;
        for (const auto& picture : m_pictures) {
            const int w = static_cast<int>(picture->GetWidth() * scale);
            const int h = static_cast<int>(picture->GetHeight() * scale);
            graphics.DrawImage(picture.get(), (bw - w) / 2, y, w, h);
            y += h;
        }
    }
    m_rendered = rendering;
    return true;
}

void CLayeredImgCtrl::DrawContent(HDC target)
{
    if (!m_rendered)
        return;
    const RECT view = GetViewRect();
    ::BitBlt(target, view.left, view.top, view.right - view.left, view.bottom - view.top, m_rendered->GetHDC(),
             m_horzBar->m_position, m_vertBar->m_position, SRCCOPY);
}

void CLayeredImgCtrl::OnScrolled()
{
    // The bars' own arrows and thumbs scroll too: the view is kept for the next time it is shown.
    if (const std::shared_ptr<ImageState> state = GetCurrentState()) {
        state->horzPos = m_horzBar->m_position;
        state->vertPos = m_vertBar->m_position;
    }
    CLayeredScrlWidget::OnScrolled();
}

void CLayeredImgCtrl::UpdateNavButtons()
{
    const int count = GetPictureCount();
    // Of three pictures the first offers only next, the middle one both and the last only
    // previous; a stacked page offers neither.
    const bool browsing = !m_onePage && count >= 2;
    m_buttons[ID_IMG_PREV - ID_IMG_PREV]->m_visible = browsing && m_current > 0 ? 1 : 0;
    m_buttons[ID_IMG_NEXT - ID_IMG_PREV]->m_visible = browsing && m_current < count - 1 ? 1 : 0;
}

void CLayeredImgCtrl::OnButtonsLaidOut()
{
    // A page of several pictures is not rotated.
    GetButton(ID_IMG_ROTATE_LEFT)->m_visible = m_onePage ? 0 : 1;
    GetButton(ID_IMG_ROTATE_RIGHT)->m_visible = m_onePage ? 0 : 1;
}

void CLayeredImgCtrl::LayoutButtons(const RECT& r)
{
    // Comes first because the loops below measure and place only visible buttons. It is virtual,
    // so a derived viewer can choose which ones show.
    OnButtonsLaidOut();
    const int rw = r.right - r.left;
    const int rh = r.bottom - r.top;
    CImgButton* prev = GetButton(ID_IMG_PREV);
    CImgButton* next = GetButton(ID_IMG_NEXT);
    prev->SetRect(r.left, r.top + (rh - prev->m_h) / 2, prev->m_w, prev->m_h);
    next->SetRect(r.right - next->m_w, r.top + (rh - next->m_h) / 2, next->m_w, next->m_h);
    const int rowHeight = GetButton(ID_IMG_ZOOM_IN)->m_h;
    // The row is centred by the width of its visible buttons. With eight buttons of 40 in a view
    // 600 wide it starts 140 from the left; with the two rotate buttons hidden it starts at 180.
    int total = 0;
    for (int id = ID_IMG_ZOOM_IN; id <= ID_IMG_FIT_HEIGHT; ++id) {
        if (GetButton(id)->m_visible)
            total += GetButton(id)->m_w;
    }
    int x = r.left + (rw - total) / 2;
    const int y = r.bottom - rowHeight;
    for (int id = ID_IMG_ZOOM_IN; id <= ID_IMG_FIT_HEIGHT; ++id) {
        CImgButton* button = GetButton(id);
        if (!button->m_visible)
            continue;
        button->SetRect(x, y, button->m_w, rowHeight);
        x += button->m_w;
    }
}

void CLayeredImgCtrl::UpdateButtons(bool repaint)
{
    LayoutButtons(GetViewRect());
    const std::shared_ptr<ImageState> state = GetCurrentState();
    // Enables everything once there is a state; the zoom buttons are narrowed down further below.
    for (CImgButton* button : m_buttons)
        button->m_enabled = state ? 1 : 0;
    if (state) {
        CImgButton* fitted = nullptr;
        // Exact comparison works because SetScale stores the scale it was given and the same
        // calculation is repeated here. The order settles ties: a 1000 x 500 picture in a 400 x
        // 400 area has 0.4 for both fit and fit width, and fit is marked.
        if (state->scale == FitScale())
            fitted = GetButton(ID_IMG_FIT);
        else if (state->scale == FitWidthScale())
            fitted = GetButton(ID_IMG_FIT_WIDTH);
        else if (state->scale == FitHeightScale())
            fitted = GetButton(ID_IMG_FIT_HEIGHT);
        for (int id = ID_IMG_FIT; id <= ID_IMG_FIT_HEIGHT; ++id)
            GetButton(id)->SetChecked(GetButton(id) == fitted);
        const bool hasLevels = !state->levels->Empty();
        // Each zoom button goes off when the scale has reached or passed its end of the ladder,
        // and both do when the ladder is empty.
        GetButton(ID_IMG_ZOOM_IN)->m_enabled = hasLevels && state->levels->Largest() > state->scale ? 1 : 0;
        GetButton(ID_IMG_ZOOM_OUT)->m_enabled = hasLevels && state->levels->Smallest() < state->scale ? 1 : 0;
        // Tested apart from the fits, since a picture exactly the size of the area is at scale 1
        // and fitted at once.
        GetButton(ID_IMG_ONE_TO_ONE)->SetChecked(state->scale == 1.0f);
    }
    if (repaint)
        Repaint();
}

void CLayeredImgCtrl::Repaint()
{
    if (m_parent && m_parent->IsPopup())
        m_parent->Invalidate();
    else
        Invalidate();
}

bool CLayeredImgCtrl::InView(int x, int y) const
{
    const RECT view = GetViewRect();
    // PtInRect leaves out the right and bottom edges, so a point on them is outside the view.
    return PtInRect(&view, POINT{x, y}) != FALSE;
}

bool CLayeredImgCtrl::TakesMouseAt(int x, int y) const
{
    return m_visible && m_enabled && GetCurrentState() && InView(x, y);
}

void CLayeredImgCtrl::SetCursorForState() const
{
    ::SetCursor(ProgramCursor(m_dragging ? kDragCursor : kHandCursor));
}

bool CLayeredImgCtrl::OnLButtonDown(UINT flags, int x, int y)
{
    // The base class goes first, so a press it handles does not start a drag.
    if (CLayeredScrlWidget::OnLButtonDown(flags, x, y))
        return true;
    if (!TakesMouseAt(x, y))
        return false;
    m_dragging = 1;
    m_dragPoint = POINT{x, y};
    SetCursorForState();
    return true;
}

bool CLayeredImgCtrl::OnMouseMove(UINT flags, int x, int y)
{
    if (CLayeredScrlWidget::OnMouseMove(flags, x, y))
        return true;
    if (!m_dragging || !m_visible)
        return false;
    // Leaving the view ends the drag; coming back does not resume it without a new press.
    if (!InView(x, y)) {
        m_dragging = 0;
        SetCursorForState();
        return false;
    }
    const std::shared_ptr<ImageState> state = GetCurrentState();
    if (!state)
        return false;
    const int horzBefore = m_horzBar->m_position;
    const int vertBefore = m_vertBar->m_position;
    // The picture follows the pointer, so the position moves the opposite way: from 100, dragging
    // down from y 50 to 70 gives 80.
    if (m_vertBar->m_visible)
        m_vertBar->SetPosition(vertBefore + m_dragPoint.y - y);
    if (m_horzBar->m_visible)
        m_horzBar->SetPosition(horzBefore + m_dragPoint.x - x);
    state->horzPos = m_horzBar->m_position;
    state->vertPos = m_vertBar->m_position;
    if (m_horzBar->m_position != horzBefore || m_vertBar->m_position != vertBefore)
        Repaint();
    // Moves on even when a bar is at its end, so turning back scrolls at once instead of first
    // making up the distance overshot.
    m_dragPoint = POINT{x, y};
    return true;
}

bool CLayeredImgCtrl::OnLButtonUp(UINT flags, int x, int y)
{
    if (CLayeredScrlWidget::OnLButtonUp(flags, x, y))
        return true;
    m_dragging = 0;
    if (m_visible && InView(x, y))
        SetCursorForState();
    return false;
}

bool CLayeredImgCtrl::OnLButtonDblClk(UINT flags, int x, int y)
{
    if (CLayeredScrlWidget::OnLButtonDblClk(flags, x, y))
        return true;
    if (!TakesMouseAt(x, y))
        return false;
    // The click counts as handled even if the one-to-one rendering is refused and the view stays.
    SetScale(1.0f);
    return true;
}

bool CLayeredImgCtrl::OnRButtonUp(UINT flags, int x, int y)
{
    if (CLayeredScrlWidget::OnRButtonUp(flags, x, y))
        return true;
    const std::shared_ptr<ImageState> state = GetCurrentState();
    if (!m_visible || !state || state->levels->Empty() || !InView(x, y))
        return false;
    // The direction changes only at the ends and is kept in between. On a ladder of 0.5, 1 and 2,
    // clicks at 2 go to 1 and 0.5, then up again. The comparisons include scales beyond the
    // ladder, which a fit can produce.
    if (state->scale >= state->levels->Largest())
        g_rightClickZoomsOut = true;
    else if (state->scale <= state->levels->Smallest())
        g_rightClickZoomsOut = false;
    if (g_rightClickZoomsOut)
        ZoomOut();
    else
        ZoomIn();
    return true;
}

bool CLayeredImgCtrl::OnSetCursor(int x, int y)
{
    if (CLayeredScrlWidget::OnSetCursor(x, y))
        return true;
    if (!TakesMouseAt(x, y))
        return false;
    SetCursorForState();
    return true;
}

bool CLayeredImgCtrl::OnCommand(int id, LPARAM param)
{
    switch (id) {
    case ID_IMG_PREV:
        if (GetPictureCount() >= 2 && m_current > 0)
            SelectImage(m_current - 1, true);
        return true;
    case ID_IMG_NEXT:
        // With one page the picture count can exceed the single state; SelectImage then limits the
        // index to 0, so the page stays.
        if (GetPictureCount() >= 2 && m_current < GetPictureCount() - 1)
            SelectImage(m_current + 1, true);
        return true;
    case ID_IMG_ZOOM_IN:
        ZoomIn();
        return true;
    case ID_IMG_ZOOM_OUT:
        ZoomOut();
        return true;
    case ID_IMG_ROTATE_LEFT:
        Rotate(-90);
        return true;
    case ID_IMG_ROTATE_RIGHT:
        Rotate(90);
        return true;
    case ID_IMG_ONE_TO_ONE:
        SetScale(1.0f);
        return true;
    case ID_IMG_FIT:
        FitToView();
        return true;
    case ID_IMG_FIT_WIDTH:
        FitWidth();
        return true;
    case ID_IMG_FIT_HEIGHT:
        FitHeight();
        return true;
    default:
        return CLayeredScrlWidget::OnCommand(id, param);
    }
}
