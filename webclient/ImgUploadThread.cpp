#include "webclient/ImgUploadThread.h"

#include "datastore/DbManager.h"

CImgUploadThread::CImgUploadThread(CDbManager* store) : m_store(store)
{
}

CImgUploadThread::~CImgUploadThread()
{
    StopAndJoin();
}

bool CImgUploadThread::OnStatus(const ImgUploadInfo& item, int state)
{
    CDbManager* store = m_store ? m_store : CDbManager::GetInstance();
    return store->SetProjectedImageStatus(item.uid, item.classid, item.file, state);
}

bool CImgUploadThread::Upload(const ImgUploadInfo& item)
{
    // A projected photo is settled once it is in the cache, where the phone's post left it.
    (void)item;
    return true;
}

bool CImgUploadThread::IsSameItem(const ImgUploadInfo& a, const ImgUploadInfo& b) const
{
    return a.uid == b.uid && a.classid == b.classid && a.file == b.file;
}

std::shared_ptr<CImgUploadThread> CreateImgUploadThread(CDbManager* store)
{
    return std::make_shared<CImgUploadThread>(store);
}
