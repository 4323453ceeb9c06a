#pragma once

// The five system fonts (caption, menu, message, status, small caption), read once per process as the
// font mapper completes them. Callers copy the entry they need and change height or weight in their copy.

#include <windows.h>

namespace Utils {

class SystemFonts {
public:
    enum Index { kCaption = 0, kMenu, kMessage, kStatus, kSmallCaption, kCount };

    // The process-wide table, created on the first call from any thread.
    static SystemFonts* Instance();
    static SystemFonts* GetInstance();

    const LOGFONTW& Get(Index index) const { return m_fonts[index]; }
    const LOGFONTW& Caption() const { return m_fonts[kCaption]; }
    const LOGFONTW& Menu() const { return m_fonts[kMenu]; }
    const LOGFONTW& Message() const { return m_fonts[kMessage]; }
    const LOGFONTW& Status() const { return m_fonts[kStatus]; }
    const LOGFONTW& SmallCaption() const { return m_fonts[kSmallCaption]; }

    SystemFonts(const SystemFonts&) = delete;
    SystemFonts& operator=(const SystemFonts&) = delete;

private:
    SystemFonts();

    LOGFONTW m_fonts[kCount];
};

} // namespace Utils
