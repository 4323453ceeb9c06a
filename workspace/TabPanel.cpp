/*
 * Runs the strip of open lesson tabs: it creates and removes the tab windows, shares the width
 * among them and paints the background they stand on. Clicks and closes arrive as messages and are
 * sent on to the controller window; closing then takes the tab out of the list. m_lock is held
 * while that list is read or changed and released before windows are moved or destroyed. The
 * background is rendered into a buffer that serves the strip and the pixels under each tab, and is
 * rendered again after the strip moves or changes size.
 */
#include "workspace/TabPanel.h"

#include "foundation/AppInfo.h"
#include "foundation/MemDC.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "framework/GdiObject.h"
#include "foundation/DeploymentSettings.h"
#include "skin/SkinConfig.h"
#include "workspace/OpenCourseTab.h"
#include "workspace/TabShadow.h"
#include "workspace/WorkspaceMessages.h"

#include <gdiplus.h>

#include <algorithm>

namespace {

// Posted to the strip after a tab was removed inside its own handler.
const UINT kFreeRetiredTabs = WM_APP + 0x41;
const int kCaptionRightMargin = 10;
const Gdiplus::Color kFillColor(0xFF, 0xFA, 0xFA, 0xFA);
const Gdiplus::Color kLineColor(0xFF, 0xD2, 0xD2, 0xD2);
const Gdiplus::Color kCaptionColor(0xFF, 0xD6, 0xD6, 0xD6);

// Copies the part of the parent's client area under `child` into `dc` at (0, 0); nothing when the
// parent cannot print.
void CopyParentBackground(HWND child, HDC dc)
{
    const HWND parent = ::GetParent(child);
    if (parent == nullptr)
        return;
    RECT parentClient = {};
    ::GetClientRect(parent, &parentClient);
    if (parentClient.right <= 0 || parentClient.bottom <= 0)
        return;
    // Without PRF_CHILDREN the parent prints only itself, so the strip isn't asked to paint while
    // its own background is being made.
    const HDC printDc = ::CreateCompatibleDC(dc);
    // Made from dc because a fresh memory DC holds a monochrome bitmap, and one compatible with it
    // would lose the colours.
    const HBITMAP bitmap = ::CreateCompatibleBitmap(dc, parentClient.right, parentClient.bottom);
    const HGDIOBJ old = ::SelectObject(printDc, bitmap);
    ::SendMessageW(parent, WM_PRINT, reinterpret_cast<WPARAM>(printDc), PRF_CLIENT | PRF_ERASEBKGND);
    RECT own = {};
    ::GetWindowRect(child, &own);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&own), 2);
    ::BitBlt(dc, 0, 0, own.right - own.left, own.bottom - own.top, printDc, own.left, own.top, SRCCOPY);
    ::SelectObject(printDc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(printDc);
}

} // namespace

bool WasMovedOrSized(const WINDOWPOS& change)
{
    // Both flags set means neither place nor size changed, as for a mere change of order. With
    // SWP_NOSIZE alone the window may have moved, and the result is true.
    return (change.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE);
}

CTabPanel::CTabPanel()
    : SkinLib::CPanel(kTemplate), m_siteCaption(DeploymentSettings::kSiteCaption),
      m_captionFont(Utils::SystemFonts::Instance()->Status())
{
}

CTabPanel::~CTabPanel()
{
    // The tabs' windows are children of the strip's: they go first, while the strip still exists.
    std::vector<std::shared_ptr<COpenCourseTab>> tabs;
    {
        Utils::ScopedLock lock(m_lock);
        tabs.swap(m_tabs);
    }
    for (const auto& tab : tabs)
        tab->Destroy();
    // Tabs whose kFreeRetiredTabs message was not yet handled are destroyed here.
    for (const auto& tab : m_retired)
        tab->Destroy();
}

void CTabPanel::SetLessonWindow(HWND lessonWindow, std::function<bool()> groupMode)
{
    m_lessonWindow = lessonWindow;
    m_groupMode = std::move(groupMode);
}

COpenCourseTab* CTabPanel::AddTab()
{
    if (!IsWindow())
        return nullptr;
    auto tab = std::make_shared<COpenCourseTab>(*this);
    // The tab is listed only once its window exists, so a failed creation leaves no entry behind.
    // It has no place yet; LayoutTabs gives it one.
    if (tab->Create(GetHwnd()) == nullptr)
        return nullptr;
    tab->ShowWindow(SW_SHOW);
    Utils::ScopedLock lock(m_lock);
    m_tabs.push_back(tab);
    return tab.get();
}

bool CTabPanel::RemoveTab(COpenCourseTab* tab)
{
    // This reference keeps the tab alive after it leaves the list, through the callback and up to
    // Destroy.
    std::shared_ptr<COpenCourseTab> removed;
    {
        Utils::ScopedLock lock(m_lock);
        const auto found =
            std::find_if(m_tabs.begin(), m_tabs.end(),
                         [tab](const std::shared_ptr<COpenCourseTab>& entry) { return entry.get() == tab; });
        if (found == m_tabs.end())
            return false;
        removed = *found;
        m_tabs.erase(found);
    }
    if (m_removed)
        m_removed(removed.get());
    // A tab removed from inside its own handler must outlive that handler, or the code returning
    // into it would run on a freed object. It is hidden, kept in m_retired and destroyed when the
    // posted message is handled.
    if (removed->IsInHandler()) {
        removed->ShowWindow(SW_HIDE);
        m_retired.push_back(removed);
        PostMessage(kFreeRetiredTabs, 0, 0);
    } else {
        removed->Destroy();
    }
    if (IsWindow()) {
        LayoutTabs(GetClientRect());
        Invalidate();
    }
    return true;
}

void CTabPanel::FreeRetiredTabs()
{
    // Swapping first leaves m_retired empty, so a tab retired while these are destroyed waits for
    // its own message and doesn't disturb the loop.
    std::vector<std::shared_ptr<COpenCourseTab>> retired;
    retired.swap(m_retired);
    for (const auto& tab : retired)
        tab->Destroy();
}

bool CTabPanel::HasTab(const std::string& courseId)
{
    return FindTab(courseId) != nullptr;
}

// The pointer is not owning: it holds only until the tab is removed. A tab without a course is
// passed over.
COpenCourseTab* CTabPanel::FindTab(const std::string& courseId)
{
    Utils::ScopedLock lock(m_lock);
    for (const auto& tab : m_tabs) {
        const std::shared_ptr<CourseInfo> course = tab->GetCourse();
        if (course && course->id == courseId)
            return tab.get();
    }
    return nullptr;
}

COpenCourseTab* CTabPanel::FindTab(const CourseTab* tab)
{
    Utils::ScopedLock lock(m_lock);
    for (const auto& entry : m_tabs) {
        // Only addresses are compared, so tab is not read through; the cast brings both sides to
        // the same base pointer.
        if (static_cast<const CourseTab*>(entry.get()) == tab)
            return entry.get();
    }
    return nullptr;
}

// Returns shared ownership, so the course stays valid for the caller even after its tab is closed.
std::shared_ptr<CourseInfo> CTabPanel::FindTabCourse(const CourseResInfo& res)
{
    Utils::ScopedLock lock(m_lock);
    for (const auto& tab : m_tabs) {
        const std::shared_ptr<CourseInfo> course = tab->GetCourse();
        if (course && course->id == res.kcid)
            return course;
    }
    return nullptr;
}

std::vector<COpenCourseTab*> CTabPanel::GetTabs()
{
    // A snapshot lets LayoutTabs move windows without holding the lock, since MoveWindow sends
    // messages to the tabs.
    Utils::ScopedLock lock(m_lock);
    std::vector<COpenCourseTab*> tabs;
    for (const auto& tab : m_tabs)
        tabs.push_back(tab.get());
    return tabs;
}

int CTabPanel::GetTabCount()
{
    Utils::ScopedLock lock(m_lock);
    return static_cast<int>(m_tabs.size());
}

int CTabPanel::GetMaxTabCount()
{
    return std::min(m_widthTabLimit, kAbsoluteTabLimit);
}

int CTabPanel::GetTabUnitWidth()
{
    return SkinLib::CSkinConfig::GetInstance()->GetShadowMargins().right + 7;
}

void CTabPanel::OnTabClicked(COpenCourseTab* tab)
{
    if (m_controller != nullptr)
        ::SendMessageW(m_controller, UWM_COURSE_TAB_ADDED, 0, reinterpret_cast<LPARAM>(static_cast<CourseTab*>(tab)));
}

void CTabPanel::OnTabClosed(COpenCourseTab* tab)
{
    // Sent before the removal, so the tab is still listed while the controller handles it. Should
    // the controller remove it itself, RemoveTab finds no entry and returns false.
    if (m_controller != nullptr)
        ::SendMessageW(m_controller, UWM_COURSE_TAB_REMOVED, 0, reinterpret_cast<LPARAM>(static_cast<CourseTab*>(tab)));
    RemoveTab(tab);
    Invalidate();
}

void CTabPanel::LayoutTabs(const RECT& area)
{
    const std::vector<COpenCourseTab*> tabs = GetTabs();
    if (tabs.empty())
        return;
    // The divisor has a floor, so fewer tabs than kMinTabDivisor don't fill the strip. Division
    // rounds down: a divisor of 12 gives 83 each in 1000 pixels and leaves 4 unused at the right.
    const int width = (area.right - area.left) / std::max(static_cast<int>(tabs.size()), kMinTabDivisor);
    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->MoveWindow(area.left + static_cast<int>(i) * width, area.top, width, area.bottom - area.top, TRUE);
}

BOOL CTabPanel::Layout(UINT, int cx, int cy)
{
    LayoutTabs({0, 0, cx, cy});
    // With a right shadow margin of 13 a tab unit is 20, so a strip 1000 wide allows 50 tabs,
    // unless kAbsoluteTabLimit is lower.
    m_widthTabLimit = cx / GetTabUnitWidth();
    return TRUE;
}

INT_PTR CTabPanel::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UWM_COURSE_TAB_ADDED:
        OnTabClicked(reinterpret_cast<COpenCourseTab*>(lParam));
        return TRUE;
    case UWM_COURSE_TAB_REMOVED:
        OnTabClosed(reinterpret_cast<COpenCourseTab*>(lParam));
        return TRUE;
    case kFreeRetiredTabs:
        FreeRetiredTabs();
        return TRUE;
    case WM_WINDOWPOSCHANGED:
        // Its place in the lesson window decides the window's pixels under it.
        if (WasMovedOrSized(*reinterpret_cast<const WINDOWPOS*>(lParam)))
            m_backgroundMoved = true;
        return SkinLib::CPanel::DialogProc(message, wParam, lParam);
    default:
        return SkinLib::CPanel::DialogProc(message, wParam, lParam);
    }
}

std::wstring CTabPanel::GetCaptionText() const
{
    return m_siteCaption + L"(客户端版本:" + Utils::Utf8ToWide(Utils::GetAppVersion()) + L")";
}

void CTabPanel::OnDraw(Win32xx::CDC* dc)
{
    const RECT client = GetClientRect();
    DrawBackground(dc, &client);
}

BOOL CTabPanel::DrawBackground(Win32xx::CDC* dc, const RECT* client)
{
    if (!IsBackgroundCurrent())
        RenderBackground();
    dc->BitBlt(client->left, client->top, client->right - client->left, client->bottom - client->top,
               m_background->GetHDC(), client->left, client->top, SRCCOPY);
    return TRUE;
}

void CTabPanel::CopyBackgroundUnder(HWND tab, HDC dc)
{
    if (!IsBackgroundCurrent())
        RenderBackground();
    RECT own = {};
    ::GetWindowRect(tab, &own);
    ::MapWindowPoints(nullptr, GetHwnd(), reinterpret_cast<POINT*>(&own), 2);
    ::BitBlt(dc, 0, 0, own.right - own.left, own.bottom - own.top, m_background->GetHDC(), own.left, own.top, SRCCOPY);
}

int CTabPanel::GetBackgroundVersion()
{
    // Rendering first makes the number match the pixels CopyBackgroundUnder would copy now, so a
    // caller can tell from an older number that its copy is out of date.
    if (!IsBackgroundCurrent())
        RenderBackground();
    return m_backgroundVersion;
}

const CTabShadow* CTabPanel::GetTabShadow(int width, int height)
{
    const std::shared_ptr<Gdiplus::Bitmap> picture = SkinLib::CSkinConfig::GetInstance()->GetShadowImage();
    // The strip keeps the shadow and replaces it when a later call doesn't fit, so the returned
    // pointer must not be held across calls.
    if (!m_tabShadow || !m_tabShadow->Fits(picture.get(), width, height)) {
        // Laid out for the whole strip at once: the tabs share it at every width they take.
        m_tabShadow = CTabShadow::Make(picture, std::max(width, static_cast<int>(GetClientRect().right)), height);
    }
    return m_tabShadow.get();
}

bool CTabPanel::IsBackgroundCurrent() const
{
    return m_background && !m_backgroundMoved;
}

void CTabPanel::RenderBackground()
{
    const RECT area = GetClientRect();
    // Cleared before the parent is asked to print, so a move reported meanwhile marks the buffer
    // stale again.
    m_backgroundMoved = false;
    ++m_backgroundVersion;
    m_background = std::make_unique<Utils::MemDC>();
    m_background->Attach(area, nullptr, FALSE);
    Utils::MemDC& buffer = *m_background;
    CopyParentBackground(GetHwnd(), buffer.GetHDC());
    Gdiplus::Graphics graphics(buffer.GetHDC());
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    Gdiplus::SolidBrush fill(kFillColor);
    // The top kTopGap rows keep the parent's pixels; the line goes over the first filled row, so
    // it must follow the fill.
    graphics.FillRectangle(&fill, static_cast<INT>(area.left), static_cast<INT>(area.top + kTopGap), width,
                           height - kTopGap);
    Gdiplus::Pen line(kLineColor, 1.0f);
    graphics.DrawLine(&line, static_cast<INT>(area.left), static_cast<INT>(area.top + kTopGap),
                      static_cast<INT>(area.right), static_cast<INT>(area.top + kTopGap));

    Gdiplus::Font font(buffer.GetHDC(), &m_captionFont);
    Gdiplus::SolidBrush text(kCaptionColor);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentFar);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    const std::wstring caption = GetCaptionText();
    graphics.DrawString(caption.c_str(), -1, &font,
                        Gdiplus::RectF(static_cast<float>(area.left), static_cast<float>(area.top + kTopGap),
                                       static_cast<float>(width - kCaptionRightMargin),
                                       static_cast<float>(height - kTopGap)),
                        &format, &text);
}
