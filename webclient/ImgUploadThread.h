#pragma once

// The queue that settles the photos projected during a lesson. Each photo's state is mirrored into
// table proj_imgs (2 settling, 1 done, 3 failed), where photos not yet done are found again when a
// class is chosen. The photos stay in the cache; nothing is sent.

#include "datastore/DbRecords.h"
#include "webclient/UploadQueue.h"

#include <memory>

class CDbManager;

class CImgUploadThread : public CUploadThreadBase<ImgUploadInfo> {
public:
    // Without a store the process's store is used.
    explicit CImgUploadThread(CDbManager* store = nullptr);
    ~CImgUploadThread() override;

protected:
    bool OnStatus(const ImgUploadInfo& item, int state) override;
    bool Upload(const ImgUploadInfo& item) override;
    bool IsSameItem(const ImgUploadInfo& a, const ImgUploadInfo& b) const override;

private:
    CDbManager* m_store;
};

// A new, idle photo queue.
std::shared_ptr<CImgUploadThread> CreateImgUploadThread(CDbManager* store = nullptr);
