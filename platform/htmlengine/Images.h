// Pictures of a document (JPEG, PNG, GIF, BMP through GDI+), decoded once into premultiplied
// bitmaps, which GDI+ draws fastest.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

namespace hl {

struct Image {
    std::unique_ptr<Gdiplus::Bitmap> bitmap; // null when the data could not be decoded
    int width = 0;
    int height = 0;
    bool loaded() const { return bitmap != nullptr; }
};

std::shared_ptr<Image> decodeImage(const std::vector<unsigned char>& data);

} // namespace hl
