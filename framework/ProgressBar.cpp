/*
 * Wraps the common-controls progress bar, sending one message per call and leaving range, position
 * and step in the control.
 */
#include "framework/ProgressBar.h"

#include <commctrl.h>

namespace Win32xx {

void CProgressBar::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = PROGRESS_CLASSW;
}

void CProgressBar::SetRange(int low, int high) const
{
    // The 32-bit message takes full integers, where PBM_SETRANGE would pack both limits into 16
    // bits each.
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
}

void CProgressBar::GetRange(int& low, int& high) const
{
    PBRANGE range = {};
    // The reply holds only one limit, so both are read from the structure.
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    low = range.iLow;
    high = range.iHigh;
}

int CProgressBar::SetPos(int position) const
{
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position)));
}

int CProgressBar::GetPos() const
{
    return static_cast<int>(SendMessage(PBM_GETPOS));
}

int CProgressBar::OffsetPos(int delta) const
{
    return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta)));
}

int CProgressBar::SetStep(int step) const
{
    // Returns the former step; StepIt advances by the one set here.
    return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step)));
}

int CProgressBar::StepIt() const
{
    return static_cast<int>(SendMessage(PBM_STEPIT));
}

} // namespace Win32xx
