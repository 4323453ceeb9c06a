/*
 * Loads the interactive skin pictures from the application folder once and hands them out by index
 * as shared pointers. The first GetInstance call builds the single object under a lock, and its
 * constructor tries every file in kFileNames, so that call bears the whole loading cost. A file
 * that cannot be loaded leaves a null slot, so callers of Get must check the result.
 */
#include "interaction/InteractSkinImages.h"

#include "foundation/AppInfo.h"
#include "datastore/DbManager.h"
#include "foundation/DrawingHelpers.h"
#include "interaction/WidgetResources.h"

// A name's position is its picture's index, and callers pass plain numbers such as 51 for the pin,
// the last entry. Inserting or reordering names would shift the pictures they get.
const wchar_t* const InteractSkinImages::kFileNames[kCount] = {
    L"关闭按钮2.png",   L"退出.png",         L"最小化.png",      L"答题统计.png",     L"统计列表.png",
    L"wdt答题解析.png", L"wdt学生答案.png",  L"wdt正确答案.png", L"课程列表.png",     L"图片投影.png",
    L"PrevAnswer.png",  L"NextAnswer.png",   L"放大.png",        L"缩小.png",         L"左转90°.png",
    L"右转90°.png",     L"一比一.png",       L"自适应.png",      L"按宽.png",         L"按高.png",
    L"返回.png",        L"上一个同学.png",   L"下一个同学.png",  L"上一页.png",       L"上一组.png",
    L"页码背景.png",    L"下一页.png",       L"下一组.png",      L"设置时间.png",     L"设置音乐.png",
    L"抢答.png",        L"随机.png",         L"学生答案.png",    L"答题开始按钮.png", L"答题结束按钮.png",
    L"多选.png",        L"展开隐藏.png",     L"页面放大.png",    L"页面缩小.png",     L"实时提交情况背景.png",
    L"页码背景.png",    L"设置音乐背景.png", L"抢答背景.png",    L"箭头.png",         L"头像背景1.png",
    L"头像背景2.png",   L"抢答环节.png",     L"随机环节.png",    L"defpic.jpg",       L"抢答中1.png",
    L"抢答中2.png",     L"图钉.png",
};

namespace {

Utils::CriticalSection& InstanceLock()
{
    static Utils::CriticalSection lock;
    return lock;
}

// Made before main, so that two threads asking for the first instance share one lock.
struct InstanceLockInit {
    InstanceLockInit() { InstanceLock(); }
} g_instanceLockInit;

} // namespace

InteractSkinImages* InteractSkinImages::GetInstance()
{
    Utils::ScopedLock lock(InstanceLock());
    static std::unique_ptr<InteractSkinImages> instance;
    if (!instance)
        instance.reset(new InteractSkinImages());
    return instance.get();
}

InteractSkinImages::InteractSkinImages() : m_gdiplus(GdiplusSession::Shared()), m_images(kCount)
{
    const std::wstring folder = Utils::GetAppFolder() + L"Skins\\Interactive\\";
    std::shared_ptr<GdiplusSession> session = m_gdiplus;
    for (int index = 0; index < kCount; ++index) {
        Gdiplus::Bitmap* bitmap = Utils::LoadBitmapFile((folder + kFileNames[index]).c_str());
        if (!bitmap)
            continue;
        // Each picture keeps GDI+ up until it is deleted, wherever its last holder lives.
        m_images[index] = std::shared_ptr<Gdiplus::Bitmap>(bitmap, [session](Gdiplus::Bitmap* b) { delete b; });
    }
}

std::shared_ptr<Gdiplus::Bitmap> InteractSkinImages::Get(unsigned int index) const
{
    // The unsigned parameter lets one comparison cover negative values too: -1 arrives as
    // 4294967295 and gives null.
    if (index >= static_cast<unsigned int>(kCount))
        return nullptr;
    return m_images[index];
}

void InteractSkinImages::InstallDefaultStudentFace()
{
    // Registers a function rather than a picture, so GetInstance, and with it any loading, runs
    // when the provider is called.
    CDbManager::SetDefaultFaceProvider(
        []() -> std::shared_ptr<Gdiplus::Image> { return GetInstance()->Get(kDefaultFace); });
}
