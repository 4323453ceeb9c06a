#pragma once

// PopupFrame: what the popups and tool-bar buttons of an overlay ask of the frame they are shown in (the
// root widget of the overlay's tree), and nothing more. CLayeredFrame implements it for every kind of
// resource; the answering parts answer only in an exercise frame and are empty in the others. A popup
// finds the frame as its parent (ParentFrame), not once at its making: the lesson's shared popups move
// from frame to frame. UI thread.

#include "datastore/XtGrpParser.h"
#include "interaction/LayeredWidget.h"

#include <windows.h>

#include <string>

class CAnswerStatePopup;
class CCommitPanel;
class CImgButton;
class CLayeredMsg;
class CLayeredTooltip;

class PopupFrame {
public:
    virtual ~PopupFrame() = default;

    // Where the popups are laid out: the content rectangle less the popup inset above and below.
    virtual RECT GetPopupArea() = 0;
    // A bar button of the frame, or null.
    virtual CImgButton* FindButton(int id) const = 0;
    // The frame's message banner and the buttons' tooltip; null before the frame made them.
    virtual CLayeredMsg* GetBanner() const = 0;
    virtual CLayeredTooltip* GetTooltip() const = 0;
    // The lesson key of the resource under the frame: the key of the lesson's shared popups.
    virtual std::string GetCourseKey() const = 0;

    // The exercise group's frame: its exercises in group order (null over any other window).
    virtual bool IsGroup() const = 0;
    virtual XtGrpParserPtr GetGroupParser() const = 0;
    // An exercise frame's answering popup, its clock, and whether the store holds the class's answers
    // to the exercise; null and false in other frames.
    virtual CAnswerStatePopup* GetAnswerStatePopup() const = 0;
    virtual CCommitPanel* GetClock() const = 0;
    virtual bool HasStoredAnswers() const = 0;
};

// The frame `widget` is a direct child of; null outside one.
inline PopupFrame* ParentFrame(const CLayeredWidget& widget)
{
    return dynamic_cast<PopupFrame*>(widget.GetParent());
}
