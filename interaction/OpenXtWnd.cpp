#include "interaction/OpenXtWnd.h"

#include "interaction/InteractWnd.h"

namespace {

// The parser's resource kind of a homework requirement, whose page is its content.
const char kContentPageKind[] = "4";

} // namespace

COpenXtWnd::COpenXtWnd(CourseResPtr resource, ResWndOwner* owner, const XTInfo* exercise)
    : COPenResWnd(resource, owner, CInteractWnd::kExercise),
      m_parser(std::make_shared<CXtParser>(resource ? *resource : CourseResInfo(), exercise))
{
}

COpenXtWnd::~COpenXtWnd()
{
    // The view is a child: it goes with its parent, while both objects still exist.
    if (IsWindow())
        Destroy();
}

void COpenXtWnd::OnInitialUpdate()
{
    const std::wstring page =
        m_parser->GetResKind() == kContentPageKind ? m_parser->MakeContentPage() : m_parser->MakeExercisePage();
    m_view.SetSource(page.c_str());
    m_view.Create(GetHwnd());
}

BOOL COpenXtWnd::OnEraseBkgnd(Win32xx::CDC*)
{
    // The page covers the window: a fill of the whole screen under it would never be seen.
    return m_view.IsWindow();
}

BOOL COpenXtWnd::OnSize(UINT, int cx, int cy)
{
    if (!m_view.IsWindow())
        return FALSE;
    m_view.MoveWindow(0, 0, cx, cy, TRUE);
    return TRUE;
}
