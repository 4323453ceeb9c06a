#pragma once

// The pictures of "Skins\Lesson\": subject pictures of the lesson cards, the card frame and labels, the
// page buttons and a few pictures of the resource rows, loaded once per process by name. Each name is
// read as ".jpg", else as ".png"; a name with neither file has no picture, and callers draw without it.

#include <map>
#include <memory>
#include <string>

namespace Gdiplus {
class Bitmap;
}

class LessonImageCache {
public:
    // Made by the first caller (the UI thread), kept until process exit.
    static LessonImageCache& Instance();

    // The pictures of another folder (ending in a backslash); Instance uses the program's.
    explicit LessonImageCache(const std::wstring& folder);

    // The picture of that name (without extension), or empty.
    std::shared_ptr<Gdiplus::Bitmap> Find(const std::wstring& name) const;

    // Every name the cache tries, in loading order.
    static const wchar_t* const kNames[18];

private:
    std::map<std::wstring, std::shared_ptr<Gdiplus::Bitmap>> m_images;
};
