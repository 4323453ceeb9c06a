#pragma once

// A reference-counted icon handle: copies share one count, and the last holder destroys the icon.

#include <windows.h>

namespace SkinLib {

class SharedIcon {
public:
    SharedIcon() = default;
    // Takes ownership of `icon` (may be null).
    explicit SharedIcon(HICON icon);
    SharedIcon(const SharedIcon& other);
    SharedIcon& operator=(const SharedIcon& other);
    ~SharedIcon();

    // Drops this holder's reference; the last one destroys the icon.
    void Release();
    HICON Get() const { return m_icon; }
    bool IsEmpty() const { return m_icon == nullptr; }

private:
    HICON m_icon = nullptr;
    volatile LONG* m_count = nullptr;
};

} // namespace SkinLib
