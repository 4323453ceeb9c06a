#pragma once

// The lesson's resource list popup (tool-bar button 2008): one per lesson, made with the lesson's first
// frame and filled from the lesson window once, then shown by whichever frame of the lesson asks. A row's
// title opens that resource. It holds nothing to load when shown.

#include "interaction/PopupDlg.h"

class CLayeredResView;

class CResListDlg : public CPopupDlg {
public:
    // Filled with the exercise group's exercises for the group's frame (`group`), else with the lesson's
    // resources.
    CResListDlg(CLWidgetContainer* frame, bool group);
    ~CResListDlg() override;

    // The list fills the body, kept clear of the close button's width at the sides and below.
    void OnSize(int x, int y, int w, int h) override;
    bool OnShowing() override { return true; }
    bool OnHiding() override { return true; }

    CLayeredResView* GetView() const { return m_view; }

private:
    CLayeredResView* m_view;
};
