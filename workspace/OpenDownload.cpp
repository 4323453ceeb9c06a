#include "workspace/OpenDownload.h"

#include "datastore/CachedFiles.h"
#include "foundation/ThreadRegistry.h"

COpenDownload::COpenDownload(const std::string& materialId, Utils::CProgressCallback* owner)
    : Utils::CThreadBase(THREAD_PRIORITY_NORMAL, false), m_materialId(materialId)
{
    m_transfer.SetOwner(owner);
}

COpenDownload* COpenDownload::Start(const std::string& materialId, Utils::CProgressCallback* owner)
{
    auto* download = new COpenDownload(materialId, owner);
    if (Utils::RegisterAndStart(download))
        return download;
    // Registered but never started: the registry counts it as ended.
    Utils::StopThread(download, 0);
    return nullptr;
}

void COpenDownload::Stop(COpenDownload* download, DWORD milliseconds)
{
    if (download == nullptr)
        return;
    download->m_transfer.SetOwner(nullptr);
    download->m_transfer.RequestCancel();
    Utils::StopThread(download, milliseconds);
}

unsigned COpenDownload::Run()
{
    std::wstring path;
    m_transfer.m_transferFinished = 0;
    const bool cached = EnsureMaterialCached(m_materialId, path, true, &m_transfer);
    // A material that is not stored, or has no address, ends without a report: the owner still learns
    // that this download is over, so that whoever waits for it stops waiting.
    if (!cached && !m_transfer.m_transferFinished.load())
        m_transfer.OnProgress(m_materialId, -1, 0);
    return 0;
}
