#pragma once

// The 52 pictures of the classroom overlay, loaded once from "Skins\Interactive\" beside the program and
// handed out by index. A tool-bar button's command id is 2000 + the index of its picture.

#include "foundation/CriticalSection.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <vector>

class GdiplusSession;

class InteractSkinImages {
public:
    static const int kCount = 52;
    // The default picture of a student who has none.
    static const int kDefaultFace = 48;

    // The one instance, made (and the files loaded) by the first caller on any thread.
    static InteractSkinImages* GetInstance();

    // Empty for an index outside 0 .. 51 and for a file that did not load.
    std::shared_ptr<Gdiplus::Bitmap> Get(unsigned int index) const;

    // Makes picture 48 the local store's picture of a student who has none.
    static void InstallDefaultStudentFace();

    // The file names by index (25 and 40 are one file, loaded twice).
    static const wchar_t* const kFileNames[kCount];

    InteractSkinImages(const InteractSkinImages&) = delete;
    InteractSkinImages& operator=(const InteractSkinImages&) = delete;

private:
    InteractSkinImages();

    std::shared_ptr<GdiplusSession> m_gdiplus;
    std::vector<std::shared_ptr<Gdiplus::Bitmap>> m_images;
};
