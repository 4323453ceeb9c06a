#pragma once

// CAppView: the launcher of the client dialog, large picture tiles over a repeated background. A
// teacher's first tile shows the class list; the other tiles open pages of the web application in the
// browser kept in the program folder.

#include "framework/Button.h"
#include "skin/Panel.h"

#include <gdiplus.h>

#include <memory>
#include <vector>

class CClientDlg;

// Control id of the first tile; tile i has id kFirstTileId + i.
constexpr int kFirstTileId = 200;

class CAppView : public SkinLib::CViewPanel {
public:
    explicit CAppView(CClientDlg& dialog);

    // The tile windows, in tile order.
    const std::vector<std::shared_ptr<Win32xx::CButton>>& GetTiles() const { return m_tiles; }

    BOOL DrawBackground(Win32xx::CDC* dc, const RECT* client) override;
    int GetHeight() override;
    BOOL Layout(UINT type, int cx, int cy) override;
    int GetScrollUnit() override { return GetRowHeight() / 3; }
    // The background picture's height, 0 without it.
    virtual int GetRowHeight();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    bool OnTeacherTile(int id);
    void OnStudentTile(int id);
    void OpenLauncherPage(int page);
    int RowCount() const;

    CClientDlg& m_dialog;
    std::vector<std::shared_ptr<Win32xx::CButton>> m_tiles;
    std::shared_ptr<Gdiplus::Bitmap> m_background;
};
