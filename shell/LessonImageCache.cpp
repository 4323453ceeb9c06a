/*
 * Loads a fixed list of pictures in the constructor and afterwards only looks them up by name. The
 * map does not change after that, and a name that failed to load has no entry in it.
 */
#include "shell/LessonImageCache.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "shell/GdiplusHold.h"

const wchar_t* const LessonImageCache::kNames[18] = {
    L"地理",     L"化学",     L"历史",     L"生物",     L"思想政治", L"物理",     L"英语",     L"语文", L"所有课程",
    L"翻课程上", L"翻课程下", L"讲课背景", L"展开关闭", L"左渐变框", L"下载成功", L"下载失败", L"课程", L"作业",
};

LessonImageCache& LessonImageCache::Instance()
{
    static LessonImageCache cache(Utils::GetAppFolder() + L"Skins\\Lesson\\");
    return cache;
}

LessonImageCache::LessonImageCache(const std::wstring& folder)
{
    // The deleters of the loaded pictures share this one hold; when none loads, it ends with the
    // constructor.
    auto gdiplus = std::make_shared<GdiplusHold>();
    for (const wchar_t* name : kNames) {
        Gdiplus::Bitmap* bitmap = Utils::LoadBitmapFile((folder + name + L".jpg").c_str());
        if (bitmap == nullptr)
            bitmap = Utils::LoadBitmapFile((folder + name + L".png").c_str());
        if (bitmap != nullptr)
            m_images[name] = GdiplusHold::Share(bitmap, gdiplus);
    }
}

std::shared_ptr<Gdiplus::Bitmap> LessonImageCache::Find(const std::wstring& name) const
{
    const auto found = m_images.find(name);
    return found != m_images.end() ? found->second : nullptr;
}
