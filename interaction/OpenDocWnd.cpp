#include "interaction/OpenDocWnd.h"

#include "datastore/CachedFiles.h"
#include "interaction/DocViewer.h"
#include "interaction/InteractWnd.h"

COpenDocWnd::COpenDocWnd(CourseResPtr resource, ResWndOwner* owner)
    : COPenResWnd(std::move(resource), owner, CInteractWnd::kDocument)
{
}

void COpenDocWnd::OnInitialUpdate()
{
    if (!m_resource || !EnsureMaterialCached(m_resource->zyid, m_documentPath, false, DownloadProgress())) {
        ShowUnavailable();
        Destroy();
        return;
    }
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    m_viewer = OpenDocViewer(m_documentPath, GetHwnd(), RECT{0, 0, cx, cy});
}
