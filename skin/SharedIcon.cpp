/*
 * The count lives in its own heap block and changes through interlocked operations, so holders on
 * different threads can copy and drop the same icon.
 */
#include "skin/SharedIcon.h"

namespace SkinLib {

SharedIcon::SharedIcon(HICON icon) : m_icon(icon), m_count(new LONG(1))
{
}

SharedIcon::SharedIcon(const SharedIcon& other) : m_icon(other.m_icon), m_count(other.m_count)
{
    if (m_count != nullptr)
        ::InterlockedIncrement(m_count);
}

SharedIcon& SharedIcon::operator=(const SharedIcon& other)
{
    // Equal counts mean both already share the icon or both are empty.
    if (this != &other && m_count != other.m_count) {
        Release();
        m_icon = other.m_icon;
        m_count = other.m_count;
        if (m_count != nullptr)
            ::InterlockedIncrement(m_count);
    }
    return *this;
}

SharedIcon::~SharedIcon()
{
    Release();
}

void SharedIcon::Release()
{
    if (m_count != nullptr && ::InterlockedDecrement(m_count) == 0) {
        if (m_icon != nullptr)
            ::DestroyIcon(m_icon);
        delete m_count;
    }
    // Clearing both fields makes a repeated Release, such as the destructor's, do nothing.
    m_icon = nullptr;
    m_count = nullptr;
}

} // namespace SkinLib
