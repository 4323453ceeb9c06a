#pragma once

// A "msctls_progress32" control.

#include "framework/Wnd.h"

namespace Win32xx {

class CProgressBar : public CWnd {
public:
    void PreRegisterClass(WNDCLASS& wc) override;

    void SetRange(int low, int high) const;
    void GetRange(int& low, int& high) const;
    // Each returns the previous position.
    int SetPos(int position) const;
    int GetPos() const;
    int OffsetPos(int delta) const;
    int SetStep(int step) const;
    int StepIt() const;
};

} // namespace Win32xx
