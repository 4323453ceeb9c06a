#pragma once

// The frame over the exercise group: an exercise frame whose bottom bar zooms the group page, which is
// answered once per window (after its first stopped run it shows the resource list and no start button)
// and never shows the per-exercise statistics tabs.

#include "datastore/XtGrpParser.h"
#include "interaction/OpenXtFrame.h"

class COpenXtGrpFrame : public COpenXtFrame {
public:
    explicit COpenXtGrpFrame(FrameHost* host);

    bool IsGroup() const override { return true; }
    // The open question's popups too, though the group has no tabs that show them.
    void CreatePopups() override;
    void RefreshButtons() override;
    bool CanStartAnswering() const override;
    bool IsGroupAnswered() const override;
    bool OnToolbarCommand(int id) override;
    bool StartAnswering() override;
    bool StopAnswering() override;

    void MarkAnswered() { m_answered = 1; }
    // The exercises of the group window under the overlay, in group order; null over any other window.
    XtGrpParserPtr GetGroupParser() const override;

    int m_answered = 0;

protected:
    // Multiplies the group page's zoom by `factor`. The page belongs to the group window under the
    // overlay; over any other window nothing happens.
    virtual void ZoomPage(double factor);
};
