#pragma once

// What the picture viewer shows in place of a photo that cannot be shown: a phone sent bytes that are
// no picture, a truncated one, or one too large to decode. The teacher sees that something was posted
// and that it is the picture, not the program, that failed; the answer itself stays as it was posted.

#include <windows.h>

#include <gdiplus.h>

#include <memory>

// The placeholder's text.
extern const wchar_t kPicturePlaceholderText[];

// A new light grey picture of its own with a frame and kPicturePlaceholderText in its middle; empty when
// GDI+ cannot make it.
std::shared_ptr<Gdiplus::Bitmap> NewPicturePlaceholder();
