#pragma once

// What the teacher's remote does to an overlay's popups and tool bar buttons: a popup is toggled (a
// shown one is asked to hide, a hidden one is opened by a click on its button), a lesson's race or pick
// popup is closed, a button is clicked. Each answers 1 when it posted that request to the overlay's
// window, else 0 (no such popup of this frame, a disabled button, the UI thread not answering in time).
//
// Threads: any. They only read the widget tree (under its lock) and post; the UI thread shows, hides
// and paints when it takes the messages, so the answer says what was asked, not what the popup shows.

class CInteractWnd;

// The popups of an exercise frame (also the exercise group's), each taken only when it is of its class.
int ToggleStatisticPopup(CInteractWnd& overlay);
int ToggleAnswerResultPopup(CInteractWnd& overlay);
int ToggleWdtDajxPopup(CInteractWnd& overlay);
int ToggleWdtZqdaPopup(CInteractWnd& overlay);
// The lesson's resource list, whichever frame has shown it last.
int ToggleResListPopup(CInteractWnd& overlay);
// The lesson's race (random pick) popup while this frame shows it; one that is hidden stays so.
int CloseRacePopup(CInteractWnd& overlay);
int CloseRandomPopup(CInteractWnd& overlay);
// The frame's race, random-pick and resource-list buttons, clicked as the teacher would when enabled.
int ClickRaceButton(CInteractWnd& overlay);
int ClickRandomButton(CInteractWnd& overlay);
int ClickResListButton(CInteractWnd& overlay);

// The overlay's part of the exercise's answering state, as ResourceOverlay::GetAnsweringState says.
int GetAnsweringState(CInteractWnd& overlay, bool group);
