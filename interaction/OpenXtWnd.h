#pragma once

// The window of one exercise or homework requirement: its page, written by the exercise's parser,
// shown in an HTML view over the whole window, with the exercise overlay above.

#include "datastore/XtParser.h"
#include "interaction/OpenResWnd.h"
#include "interaction/XtHtmlView.h"

class COpenXtWnd : public COPenResWnd {
public:
    // `exercise` is the stored record the list loaded, or null to read it from the store.
    COpenXtWnd(CourseResPtr resource, ResWndOwner* owner, const XTInfo* exercise);
    ~COpenXtWnd() override;

    void OnInitialUpdate() override;
    BOOL OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(Win32xx::CDC* dc) override;

    // Any thread: the parser is made with the window and never replaced.
    XtParserPtr GetParser() const { return m_parser; }
    XtParserPtr GetExerciseParser() const override { return m_parser; }
    CXtHtmlView& GetView() { return m_view; }

protected:
    // The page is laid out once, at the size of the screen.
    bool ShowsAsMade() const override { return false; }

private:
    XtParserPtr m_parser;
    CXtHtmlView m_view;
};
