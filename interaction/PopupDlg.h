#pragma once

// The base of the overlay's popups as the frame sees them: shown one at a time by id, told where the
// button that opened it sits, asked before it shows and hides, and (for the popups shared between the
// windows of a lesson) taken out of the frame again when it hides.

#include "interaction/LayeredScrl.h"

class CPopupDlg : public CLayeredScrlWidget {
public:
    explicit CPopupDlg(CLWidgetContainer* parent);

    bool IsPopup() const override { return true; }

    // The vertical centre of the button that opened the popup.
    virtual void SetAnchor(int anchor);
    // False refuses the change; the popup then stays as it was.
    virtual bool OnShowing();
    virtual bool OnHiding();

    int m_anchor = 0;
    // Set for popups kept outside the frame (resource list, race, random pick, projection).
    int m_removeOnHide = 0;
};
