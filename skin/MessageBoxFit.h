#pragma once

// The system's message box sizes itself to its text in the system's message font and wraps the text
// there; the skin paints that text in its own font, which is larger, so a long line ran past the box's
// right edge and the advice after it never showed. A skinned message box is made as large as its text
// needs in the skin's font: wider first, up to most of the screen, then taller.

#include <windows.h>

namespace SkinLib {

// The id of a message box's text, a static control.
const int kMessageBoxTextId = 0xFFFF;

// A message box: a dialog the system made from its own template (no program's instance), with a text
// static of that id.
bool IsSystemMessageBox(HWND dialog);

// Grows the text static until `font` (the font its text is painted in) fits it, wrapped at its width;
// the buttons below it move down and stay centred, and the box grows by as much and stays centred where
// it was, within the screen's work area. Nothing changes when the text fits already.
void FitMessageBoxText(HWND dialog, const LOGFONTW& font);

} // namespace SkinLib
