#pragma once

// The window of the exercise group: first the group page with all its exercises, then, once answering
// in the group stops, the group result page, whose rows open the exercises. Zoom requests arrive as
// UWM_XTGROUP_ZOOM (wParam 1 zooms in, anything else out).

#include "datastore/XtGrpParser.h"
#include "interaction/OpenResWnd.h"
#include "interaction/XtHtmlView.h"

#include <atomic>

class COpenXtGrpWnd : public COPenResWnd {
public:
    COpenXtGrpWnd(const XtGroupData& group, ResWndOwner* owner);
    ~COpenXtGrpWnd() override;

    void OnInitialUpdate() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool IsGroupWindow() const override { return true; }
    BOOL OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(Win32xx::CDC* dc) override;

    // Shows the group result page with the answers of the current class.
    void ShowResults() override;
    // Any thread.
    bool IsResultsShown() const override { return m_resultsShown.load() != 0; }
    XtGrpParserPtr GetParser() const { return m_parser; }
    XtGrpParserPtr GetGroupParser() const override { return m_parser; }
    void ZoomPage(double factor) override;
    CXtHtmlView& GetView() { return m_view; }

protected:
    // The page is laid out once, at the size of the screen.
    bool ShowsAsMade() const override { return false; }

private:
    XtGrpParserPtr m_parser;
    CXtHtmlView m_view;
    std::atomic<int> m_resultsShown{0};
};
