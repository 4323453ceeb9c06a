#pragma once

// CClassView: one picture button per class of the current school, two to a row; a click starts the
// lesson for that class (UWM_CLASS_SELECTED to the client dialog, through the views panel). Classes with
// the same grade and name share the first one's button.

#include "datastore/DbRecords.h"
#include "framework/Button.h"
#include "skin/Panel.h"
#include "workspace/ClientDlgRules.h"

#include <gdiplus.h>

#include <memory>
#include <vector>

class CClientDlg;

// Control id of the first class button; button i has id kFirstClassButtonId + i.
constexpr int kFirstClassButtonId = 100;
// The views panel's header above the class buttons: the view leaves it free.
constexpr int kClassHeaderHeight = 62;

class CClassView : public SkinLib::CViewPanel {
public:
    explicit CClassView(CClientDlg& dialog);

    const std::vector<std::shared_ptr<Win32xx::CButton>>& GetButtons() const { return m_buttons; }
    const ClassLabels& GetLabels() const { return m_labels; }
    // The current school's classes.
    const ClassList& GetClassList() const;

    BOOL DrawBackground(Win32xx::CDC* dc, const RECT* client) override;
    int GetHeight() override;
    int GetWidth() override;
    BOOL Layout(UINT type, int cx, int cy) override;
    int GetScrollUnit() override { return GetRowPitch() / 3; }
    void SetViewportSize(int cx, int cy) override;
    virtual int GetRowPitch();
    // After a change of school: new labels and buttons, laid out again.
    virtual void Rebuild();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void RebuildButtons(bool relayout);
    int Gap();
    int RowCount() const;

    CClientDlg& m_dialog;
    std::vector<std::shared_ptr<Win32xx::CButton>> m_buttons;
    ClassLabels m_labels;
    std::shared_ptr<Gdiplus::Bitmap> m_picture;
};
