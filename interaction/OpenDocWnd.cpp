/*
 * Fetches the material into the cache, then opens a viewer for it across the primary screen. If
 * either step fails, the user gets a message and the window destroys itself.
 */
#include "interaction/OpenDocWnd.h"

#include "datastore/CachedFiles.h"
#include "datastore/FileTypes.h"
#include "interaction/DocViewer.h"
#include "interaction/InteractWnd.h"

namespace {

const wchar_t kNoOfficeFormat[] = L"资源：%ls 无法显示！\n本机没有能打开 Office 文档的程序：请安装 Microsoft Office 或 "
                                  L"WPS Office 后再打开。";
const wchar_t kUnreadableFormat[] = L"资源：%ls 无法显示！\n它的文件无法读取，可能已经损坏。";

} // namespace

COpenDocWnd::COpenDocWnd(CourseResPtr resource, ResWndOwner* owner)
    : COPenResWnd(std::move(resource), owner, CInteractWnd::kDocument)
{
}

void COpenDocWnd::OnInitialUpdate()
{
    // A null resource stops here before zyid is read. The message comes before Destroy because the
    // message box takes this window as its owner.
    if (!m_resource || !EnsureMaterialCached(m_resource->zyid, m_documentPath, false, DownloadProgress())) {
        ShowUnavailable();
        Destroy();
        return;
    }
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    // The base class closes this viewer, in CloseHere or in its destructor.
    m_viewer = OpenDocViewer(m_documentPath, GetHwnd(), RECT{0, 0, cx, cy});
    if (m_viewer)
        return;
    // A window without a viewer would only show an empty page.
    const bool office = FileNameHasExt(kOfficeExtGroup, std::wstring(m_resource->fileType.c_str()));
    ShowResourceError(office ? kNoOfficeFormat : kUnreadableFormat);
    Destroy();
}
