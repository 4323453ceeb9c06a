/*
 * Applies the masked fields of a given SCROLLINFO to a bar's stored one, in an order where each
 * step can force the next. A new range has the page checked again, and a new page the position,
 * even when the mask names only one of them. HookedSetScrollInfo uses the result to decide on
 * repainting, visibility and its return value.
 */
#include "skin/ScrollBarMerge.h"

#include <cstdlib>

namespace SkinLib {

ScrollMerge MergeScrollInfo(SCROLLINFO& stored, const SCROLLINFO& given, bool shown)
{
    ScrollMerge result = {false, shown, stored.nPos};
    bool validatePage = false;
    bool validatePos = false;
    if (given.fMask & SIF_RANGE) {
        const int maxPos = given.nMax < given.nMin ? given.nMin : given.nMax;
        if (given.nMin != stored.nMin || maxPos != stored.nMax) {
            stored.nMin = given.nMin;
            stored.nMax = maxPos;
            result.changed = true;
            validatePage = validatePos = true;
        }
    }
    if ((given.fMask & SIF_PAGE) || validatePage) {
        // Both ends count: 0..99 spans 100, so a page of 150 is cut to 100.
        const UINT span = static_cast<UINT>(std::abs(stored.nMax - stored.nMin)) + 1;
        UINT page = (given.fMask & SIF_PAGE) ? given.nPage : stored.nPage;
        if (page > span)
            page = span;
        if (page != stored.nPage) {
            stored.nPage = page;
            result.changed = true;
            validatePos = true;
        }
    }
    if ((given.fMask & SIF_POS) || validatePos) {
        int pos = (given.fMask & SIF_POS) ? given.nPos : stored.nPos;
        // The last position that still shows a full page: range 0..99 with page 20 stops at 80.
        const int highest = stored.nPage == 0 ? stored.nMax : stored.nMax - (static_cast<int>(stored.nPage) - 1);
        if (pos < stored.nMin)
            pos = stored.nMin;
        else if (pos > highest)
            pos = highest;
        if (pos != stored.nPos) {
            stored.nPos = pos;
            result.changed = true;
        }
    }
    if ((given.fMask & SIF_TRACKPOS) && given.nTrackPos != stored.nTrackPos) {
        stored.nTrackPos = given.nTrackPos;
        result.changed = true;
    }
    if (given.fMask & SIF_RANGE) {
        // For range 0..99, page 99 shows the bar and page 100 hides it.
        result.show = stored.nMin != stored.nMax && stored.nMax - stored.nMin >= static_cast<int>(stored.nPage);
    } else if (given.fMask & SIF_PAGE) {
        result.show = stored.nMax - stored.nMin >= static_cast<int>(stored.nPage);
    }
    if (!(given.fMask & SIF_POS))
        result.reportedPos = stored.nPos;
    return result;
}

} // namespace SkinLib
