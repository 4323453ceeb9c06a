/*
 * Reads the system's non-client metrics once and keeps the fonts found there as completed
 * descriptions. The first GetInstance call builds the table under a lock, and later calls return
 * the same object, which stays owned here and must not be deleted by callers. A change of the
 * system fonts during the run is not picked up.
 */
#include "foundation/SystemFonts.h"

#include <memory>
#include <mutex>

namespace Utils {

namespace {

// Windows before Vista know the 500-byte structure only.
UINT NonClientMetricsSize()
{
    const DWORD version = ::GetVersion();
    // The low byte holds the major version: 6.1 gives 601 and 5.1 gives 501.
    const UINT majorMinor = LOBYTE(LOWORD(version)) * 100 + HIBYTE(LOWORD(version));
    return majorMinor >= 600 ? 504 : 500;
}

// The font as the font mapper completes it: created from the system's description and read back.
void Complete(const LOGFONTW& source, LOGFONTW& target)
{
    target = source;
    HFONT font = ::CreateFontIndirectW(&source);
    // Without a font the target keeps the uncompleted description copied above.
    if (font == nullptr)
        return;
    ::GetObjectW(font, sizeof(target), &target);
    ::DeleteObject(font);
}

} // namespace

SystemFonts::SystemFonts() : m_fonts()
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = NonClientMetricsSize();
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 504, &metrics, 0);
    Complete(metrics.lfCaptionFont, m_fonts[kCaption]);
    Complete(metrics.lfMenuFont, m_fonts[kMenu]);
    Complete(metrics.lfMessageFont, m_fonts[kMessage]);
    Complete(metrics.lfStatusFont, m_fonts[kStatus]);
    Complete(metrics.lfSmCaptionFont, m_fonts[kSmallCaption]);
}

SystemFonts* SystemFonts::Instance()
{
    return GetInstance();
}

SystemFonts* SystemFonts::GetInstance()
{
    static std::mutex lock;
    static std::unique_ptr<SystemFonts> instance;
    std::lock_guard<std::mutex> guard(lock);
    if (!instance)
        instance.reset(new SystemFonts);
    return instance.get();
}

} // namespace Utils
