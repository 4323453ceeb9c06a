/*
 * Maps a scroll request to a position by plain arithmetic on the bar's state, changing nothing
 * itself.
 */
#include "framework/ScrollRequest.h"

namespace Win32xx {

int ScrollRequestPosition(const SCROLLINFO& info, UINT request, int line)
{
    switch (request) {
    case SB_LINEUP:
        return info.nPos - line;
    case SB_LINEDOWN:
        return info.nPos + line;
    case SB_PAGEUP:
        // The result may leave the range: position 5 less a page of 10 gives -5.
        return info.nPos - static_cast<int>(info.nPage);
    case SB_PAGEDOWN:
        return info.nPos + static_cast<int>(info.nPage);
    case SB_THUMBTRACK:
        return info.nTrackPos;
    case SB_TOP:
        return info.nMin;
    case SB_BOTTOM:
        return info.nMax;
    default:
        return info.nPos;
    }
}

} // namespace Win32xx
