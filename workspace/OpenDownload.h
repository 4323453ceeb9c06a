#pragma once

// COpenDownload: the download of one material that the teacher wants to open now, on a worker of its
// own so that the lesson window keeps answering. Its reports go to the owner's progress interface until
// the owner detaches (SetOwner(nullptr) on the transfer, see CCacheTransfer), after which the worker
// may outlive its owner: it belongs to the thread registry, which deletes it once it has ended.

#include "datastore/CacheThreads.h"
#include "foundation/ThreadBase.h"

#include <string>

class COpenDownload : public Utils::CThreadBase {
public:
    // Registered and started; null when no thread could be started.
    static COpenDownload* Start(const std::string& materialId, Utils::CProgressCallback* owner);
    // Detaches the owner, asks the download to cancel and stops the worker, waiting up to `milliseconds`
    // for it (the registry deletes one that is still running later). The pointer is not used afterwards.
    static void Stop(COpenDownload* download, DWORD milliseconds);

    const std::string& GetMaterialId() const { return m_materialId; }
    // The download is paused on the owner's request.
    bool IsPaused() const { return m_transfer.m_transferPaused.load() != 0; }
    void Control(int control) { m_transfer.m_transferControl = control; }

    unsigned Run() override;

private:
    COpenDownload(const std::string& materialId, Utils::CProgressCallback* owner);

    std::string m_materialId;
    CCacheTransfer m_transfer;
};
