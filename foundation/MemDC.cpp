#include "foundation/MemDC.h"

namespace Utils {

MemDC::MemDC()
    : m_target(nullptr), m_area(), m_copyBackground(FALSE), m_oldBitmap(nullptr), m_noCopyBack(TRUE), m_created(FALSE)
{
}

MemDC::MemDC(const RECT& area, Win32xx::CDC* target, BOOL copyBackground)
    : m_target(target), m_area(area), m_copyBackground(copyBackground), m_oldBitmap(nullptr), m_noCopyBack(FALSE),
      m_created(FALSE)
{
    Create();
}

MemDC::~MemDC()
{
    if (m_dc == nullptr)
        return;
    if (!m_noCopyBack && m_target != nullptr) {
        m_target->BitBlt(m_area.left, m_area.top, m_area.right - m_area.left, m_area.bottom - m_area.top, m_dc,
                         m_area.left, m_area.top, SRCCOPY);
    }
    // Whatever callers selected goes first, then the buffer, so that it can be deleted.
    RestoreObjects();
    if (m_oldBitmap != nullptr)
        ::SelectObject(m_dc, m_oldBitmap);
    m_bitmap.DeleteObject();
    Destroy();
}

void MemDC::Attach(const RECT& area, Win32xx::CDC* target, BOOL copyBackground)
{
    m_area = area;
    m_target = target;
    m_copyBackground = copyBackground;
    m_noCopyBack = TRUE;
    Create();
}

void MemDC::Create()
{
    if (m_created)
        return;
    HDC targetDc = m_target != nullptr ? m_target->GetHDC() : nullptr;
    if (!CreateCompatibleDC(targetDc))
        return;
    const int width = m_area.right - m_area.left;
    const int height = m_area.bottom - m_area.top;
    // A 32-bit DIB section rather than a device-dependent bitmap: GDI+ keeps per-pixel alpha only in a
    // buffer whose bits it can reach, and a layered window's buffer needs that alpha.
    if (m_bitmap.CreateDIBSection32(targetDc != nullptr ? targetDc : m_dc, width, height, nullptr) != nullptr)
        m_oldBitmap = ::SelectObject(m_dc, m_bitmap.GetHandle());
    ::SetWindowOrgEx(m_dc, m_area.left, m_area.top, nullptr);
    if (m_copyBackground && targetDc != nullptr)
        ::BitBlt(m_dc, m_area.left, m_area.top, width, height, targetDc, m_area.left, m_area.top, SRCCOPY);
    m_created = TRUE;
}

} // namespace Utils
