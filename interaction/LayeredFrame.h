#pragma once

// The root widget of an overlay: the four tool bars along the screen edges, the hide-all toggle, the
// popups (one shown at a time, addressed by id), the message banner and the tooltip, and the tool-bar
// commands common to every kind of opened resource. The frames of each kind derive from it and fill in
// their buttons and popups through the build operations. Its popups and buttons see it as their
// PopupFrame; it sees its overlay window as its FrameHost.

#include "datastore/DbRecords.h"
#include "interaction/CoursePopups.h"
#include "interaction/LayeredWidget.h"
#include "interaction/OverlayCommands.h"
#include "interaction/PopupFrame.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CImgButton;
class FrameHost;
class CLayeredMsg;
class CLayeredTooltip;
class CPopupDlg;
class CStudentShow;
class ResWndOwner;
class RaceContext;

struct ToolBtnInfo {
    enum Alignment { kStart = 0, kCentre = 1, kEnd = 2 };
    enum Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

    CImgButton* button = nullptr;
    int kind = 0;
    int alignment = kStart;
    int side = kRight;
    int gap = 0;
    int frames = 4;
    int group = 0;
    std::wstring tooltip;
    int tooltipFlag = 1;
};

// One row of a tool-bar table: a push button with its tooltip, its picture a strip of `frames` pictures.
struct ButtonLayout {
    int id;
    int side;
    int alignment;
    int gap;
    int frames;
    const wchar_t* tooltip;
};

class CLayeredFrame : public CLWidgetContainer, public PopupFrame {
public:
    static const int kMargin = 16;
    static const int kSpacing = 2;
    // The popup area lies this far inside the content rectangle, above and below.
    static const int kPopupInset = 40;

    explicit CLayeredFrame(FrameHost* host);
    ~CLayeredFrame() override;

    void Draw(HDC target) override;
    void SetRect(int x, int y, int w, int h) override;
    bool OnSetCursor(int x, int y) override;
    WidgetHost* GetHost() const override;

    virtual void Init();
    virtual int AddButton(int id, const ToolBtnInfo& info);
    virtual void LayoutBars();
    virtual void BuildToolbars();
    virtual void BuildExtraButtons();
    // The lesson's shared popups, made by its first frame (none without a lesson): the race, the random
    // pick and the resource list, filled from the lesson window as it is made. The popups of each kind come
    // with their own frames.
    virtual void CreatePopups();
    virtual void CreateBanner();
    bool HasStoredAnswers() const override { return false; }
    bool IsGroup() const override { return false; }
    virtual void RefreshButtons();
    // Previous, position and next of the host's resource in its course tab, as the open-resource list
    // tells them, each redrawn when it changed; nothing for the exercise group, which has no such buttons.
    virtual void RefreshNavButtons();
    virtual void UpdateStartButton() { }
    virtual int AddPopup(const std::shared_ptr<CLayeredWidget>& popup, int w, int h);
    virtual int CentrePopup(CLayeredWidget* popup, int w, int h);
    virtual int PlaceChild(CLayeredWidget* widget, const RECT& relative);
    virtual bool ShowPopup(int id, int anchor, bool modal, bool visible);
    virtual bool HidePopup(int id);
    virtual bool ShowResList(int anchor, bool modal, bool visible);
    virtual bool ShowRace(int anchor, bool modal, bool visible);
    virtual bool ShowRandom(int anchor, bool modal, bool visible);
    // Makes the process's projection popup on first use, adopts it and shows it.
    virtual bool ShowProjection(int anchor, bool modal, bool visible);
    virtual bool CanStartAnswering() const { return false; }
    virtual bool IsGroupAnswered() const { return false; }
    // Exercise frames start and stop their answering run here; other frames have none.
    virtual bool StartAnswering() { return false; }
    virtual bool StopAnswering() { return false; }
    virtual RECT GetContentRect();
    virtual RECT GetInnerRect() const;
    RECT GetPopupArea() override;
    virtual void OnHostClose() { }
    // UWM_ANSWERS_SAVED: `sender` saved an answer of the student.
    virtual void OnAnswersSaved(WPARAM sender, const StudentInfo& student) { }
    // UWM_WDT_ANSWER_RECORD: the mark of a written answer was stored.
    virtual void OnAnswerRecord(const std::shared_ptr<AnswerInfo>& record) { }
    // UWM_STUDENT_TILE_CLICKED: a clickable student tile was clicked (the pointer is only compared).
    virtual void OnTileClick(WPARAM wParam, CStudentShow* tile) { }
    virtual bool OnToolbarCommand(int id);
    virtual void BuildNavButtons();
    virtual void BuildTopButtons();
    virtual void BuildSideTabs() { }
    virtual void BuildTimeButton();

    // The lesson key of the host's resource.
    std::string GetCourseKey() const override;
    int GetResListPopupId() const;
    void HideAllButtons();
    void ShowAllButtons();
    void ToggleToolbars();
    // Repaints the bar buttons whose flag it changes.
    void SetBarsEnabled(bool enabled);
    // A direct child that is an image button, or null.
    CImgButton* FindButton(int id) const override;
    CLayeredMsg* GetBanner() const override { return m_banner; }
    CLayeredTooltip* GetTooltip() const override { return m_tooltip; }
    // The exercise frames answer these; the base frame has no run.
    XtGrpParserPtr GetGroupParser() const override { return nullptr; }
    CAnswerStatePopup* GetAnswerStatePopup() const override { return nullptr; }
    CCommitPanel* GetClock() const override { return nullptr; }
    const std::vector<std::shared_ptr<ToolBtnInfo>>& GetBar(int side) const;

    std::map<int, int> m_modalFlags;
    std::vector<int> m_hiddenIds;
    CLayeredWidget* m_currentPopup = nullptr;
    std::map<int, int> m_savedEnabled;
    int m_margins[4] = {kMargin, kMargin, kMargin, kMargin};
    RECT m_content = {};
    int m_barsEnabled = 1;
    CLayeredMsg* m_banner = nullptr;
    CLayeredTooltip* m_tooltip = nullptr;

protected:
    // What the race and random-pick popups ask of the program.
    virtual std::shared_ptr<RaceContext> MakeRaceContext() const;
    // Adds the buttons of a table in its order.
    void AddButtons(const ButtonLayout* layouts, size_t count);

    // Index by ToolBtnInfo::Side.
    std::vector<std::shared_ptr<ToolBtnInfo>> m_bars[4];
    std::map<int, RECT> m_savedLayout;
    FrameHost* m_host;

private:
    void LayoutVertical(const std::vector<std::shared_ptr<ToolBtnInfo>>& bar, bool right);
    void LayoutHorizontal(const std::vector<std::shared_ptr<ToolBtnInfo>>& bar, bool bottom);
    bool ShowCoursePopup(int kind, int anchor, bool modal, bool visible);
    // The lesson's popup of `kind`, made by `make` unless the lesson has one already.
    void CreateCoursePopup(CoursePopupKind kind, const std::function<CPopupDlg*()>& make);
    // The list that holds the host's resource window; null for an overlay of its own.
    ResWndOwner* WindowList() const;
    void EnableHideAllToggle(bool enabled);
    // Shows or hides a popup and repaints its rectangle when it was or is shown.
    void ShowPopupAs(CLayeredWidget* popup, bool visible);
};
