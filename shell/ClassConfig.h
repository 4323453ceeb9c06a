#pragma once

// CClassConfig: the settings page of the classes' card base stations. One row per class of the current
// school (name, four address octets, port) and a save button that checks every box and stores the rows
// in the local store; the settings dialog closes after a save that worked.

#include "datastore/DbRecords.h"
#include "framework/Button.h"
#include "framework/Dialog.h"
#include "framework/Edit.h"
#include "framework/Static.h"
#include "skin/ToolTips.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CDbManager;

// A child dialog without controls: the page and its scroll host.
constexpr UINT kClassConfigTemplate = 136;
// Row k's boxes are kFirstCardBoxId + 5k to + 5k + 3 (address octets) and + 5k + 4 (port).
constexpr int kFirstCardBoxId = 100;
constexpr int kCardBoxesPerRow = 5;
constexpr int kSaveCardSettingsId = 1000;

// Where the page takes its classes, its store and its pictures from.
struct ClassConfigContext {
    ClassList classes;
    // The process's store when null.
    CDbManager* store = nullptr;
    // With a trailing backslash; the skin pictures are below it.
    std::wstring programFolder;
};

// The signed-in teacher's classes of the current school, the process's store and the program folder.
ClassConfigContext CurrentClassConfigContext();

class CClassConfig : public Win32xx::CDialog {
public:
    explicit CClassConfig(ClassConfigContext context);

    // Places the controls for a page `width` pixels wide; returns the height that shows every row and the
    // save button.
    int Layout(int width);
    // The class ids in row order.
    std::vector<std::string> RowClassIds() const;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    CDbManager* Store() const;
    void CreateControls();
    void LoadValues();
    void SetAddressText(int row, const std::string& address);
    std::wstring GetItemText(int id) const;
    void Save();

    std::vector<std::shared_ptr<Win32xx::CEdit>> m_edits;
    std::vector<std::shared_ptr<Win32xx::CButton>> m_nameButtons;
    std::vector<std::shared_ptr<Win32xx::CStatic>> m_statics;
    std::shared_ptr<Win32xx::CButton> m_saveButton;
    // The save picture's frame, or a plain button's size without it.
    SIZE m_saveSize = {108, 30};
    SkinLib::CToolTips m_toolTip;
    // "<njmc>级<classname>" -> bjid, in the order the rows show.
    std::map<std::string, std::string> m_classes;
    int m_editCount;
    CDbManager* m_store;
    std::wstring m_programFolder;
};
