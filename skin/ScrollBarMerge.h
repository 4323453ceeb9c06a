#pragma once

// Merging a SCROLLINFO given to SetScrollInfo into a bar's stored one, by the system's rules.

#include <windows.h>

namespace SkinLib {

struct ScrollMerge {
    // Something stored changed.
    bool changed;
    // Whether the bar should be shown after the merge.
    bool show;
    // The position SetScrollInfo reports: the one before the merge when the mask has SIF_POS.
    int reportedPos;
};

ScrollMerge MergeScrollInfo(SCROLLINFO& stored, const SCROLLINFO& given, bool shown);

} // namespace SkinLib
