/*
 * Checks what the device context wrapper cleans up when it goes out of scope. A DC it created is
 * deleted, after the original objects were selected back so that the test's own GDI objects can be
 * deleted; a DC that was wrapped and detached stays alive for its owner.
 */
#include "framework/DC.h"
#include "framework/GdiObject.h"

#include <gtest/gtest.h>

#include <initializer_list>

using Win32xx::CBitmap;
using Win32xx::CBrush;
using Win32xx::CDC;
using Win32xx::CFont;
using Win32xx::CPen;

namespace {

TEST(DCTest, SelectionsArePutBackSoTheObjectsCanBeDeleted)
{
    CBitmap bitmap;
    CBrush brush(RGB(1, 2, 3));
    CPen pen(PS_SOLID, 1, RGB(4, 5, 6));
    LOGFONTW logFont = {};
    logFont.lfHeight = -12;
    CFont font(logFont);
    HDC raw = nullptr;
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        raw = dc.GetHDC();
        bitmap.CreateDIBSection32(dc, 4, 4, nullptr);
        for (HGDIOBJ object : {static_cast<HGDIOBJ>(bitmap.GetHandle()), static_cast<HGDIOBJ>(brush.GetHandle()),
                               static_cast<HGDIOBJ>(pen.GetHandle()), static_cast<HGDIOBJ>(font.GetHandle())}) {
            // A null result would mean that the object was not selected, and the restore check
            // would prove nothing.
            ASSERT_NE(dc.SelectObject(object), nullptr);
            EXPECT_EQ(::GetCurrentObject(dc, ::GetObjectType(object)), object);
        }
        // A second selection of a kind keeps the first original for the restore.
        CBrush other(RGB(7, 8, 9));
        dc.SelectObject(other);
        dc.SelectObject(brush);
    }
    // GetObjectType returns 0 for a handle that is no longer a GDI object.
    EXPECT_EQ(::GetObjectType(raw), 0u); // the wrapper made the DC and deleted it
    for (Win32xx::CGDIObject* object : std::initializer_list<Win32xx::CGDIObject*>{&bitmap, &brush, &pen, &font}) {
        // Detach takes the handle away from the wrapper, so this is the one deletion and its
        // result can be checked.
        HGDIOBJ handle = object->Detach();
        EXPECT_TRUE(::DeleteObject(handle));
    }
}

TEST(DCTest, AWrappedDCIsLeftToItsOwnerAndFillsWithoutLeavingABrush)
{
    HDC memory = ::CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    void* bits = nullptr;
    bitmap.CreateDIBSection32(memory, 8, 8, &bits);
    ASSERT_NE(bits, nullptr);
    // A new memory DC holds a 1x1 monochrome bitmap, so the colour checks need the DIB selected
    // first.
    HGDIOBJ original = ::SelectObject(memory, bitmap);
    {
        CDC dc(memory);
        // The right and bottom edges are exclusive: pixels 2 to 5 are filled, which includes (3,
        // 3) and leaves (1, 1) at the DIB's initial black.
        dc.FillSolidRect(RECT{2, 2, 6, 6}, RGB(255, 0, 0));
        EXPECT_EQ(dc.GetPixel(3, 3), RGB(255, 0, 0));
        EXPECT_EQ(dc.GetPixel(1, 1), RGB(0, 0, 0));
        EXPECT_EQ(dc.Detach(), memory);
    }
    EXPECT_EQ(::GetObjectType(memory), static_cast<DWORD>(OBJ_MEMDC));
    ::SelectObject(memory, original);
    ::DeleteDC(memory);
}

} // namespace
