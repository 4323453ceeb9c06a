#pragma once

// What the tiles of a class draw alike, made once and reused. A class answers in a burst and each tile is
// drawn as it comes; scaling a picture into a circle, fitting the name font and making it cost several
// times what copying the finished picture and drawing one name do.
//
// Threads: the UI thread, which draws the tiles.

#include "foundation/MemDC.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>

// A tile's picture part: the picture scaled into a circle filling a square of `side` pixels, and the ring
// around it, on a transparent ground. Tiles that show the same picture at the same side share one while any
// of them holds it; a tile of another side, or with another picture, gets its own.
class CTilePicture {
public:
    // The ring drawn on the square's edge reaches this far outside it.
    static const int kRingReach = 2;

    // `picture` may be null: the ring alone.
    static std::shared_ptr<const CTilePicture> Get(const std::shared_ptr<Gdiplus::Image>& picture, int side);

    CTilePicture(const std::shared_ptr<Gdiplus::Image>& picture, int side);
    CTilePicture(const CTilePicture&) = delete;
    CTilePicture& operator=(const CTilePicture&) = delete;

    bool IsOf(const Gdiplus::Image* picture, int side) const;
    // Blends it over `target` with the square's top-left corner at (x, y), within the target's clip.
    void Draw(HDC target, int x, int y) const;

private:
    // A look outlives no picture it was made of: a new picture at the old one's address is another.
    std::weak_ptr<Gdiplus::Image> m_picture;
    bool m_hasPicture;
    int m_side;
    Utils::MemDC m_buffer;
};

// The font of the names of tiles whose name box is `boxWidth` x `boxHeight`: `base` fitted so that a
// six-character name fills the box's width, whatever the names, so that tiles of one size match.
const Gdiplus::Font& TileNameFont(const LOGFONTW& base, int boxWidth, int boxHeight);
