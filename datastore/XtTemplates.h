#pragma once

// The pieces of the exercise page templates and the other values every exercise page shares. The
// templates (resources 203, the exercise page, and 201, the group result page) are cut once per run at
// their comment markers; the pieces are then filled with printf-style formatting.

#include <string>

// Pixel size of the text of every exercise page.
constexpr int kXtPageFontSize = 46;

struct XtPagePieces {
    // From template 203.
    std::string head; // "%s" font, "%d" size
    std::string buttonStyle; // "%d" return-button width
    std::string bodyStart;
    std::string button; // "%s" return-button image address
    std::string tail;
    // From template 201.
    std::string resultHead; // "%s" font, "%d" size
    std::string rateRow; // "%d" number, "%s" title, "%d" number, "%d" rate
    std::string openRow; // "%d" number, "%s" title, "%d" number, "%d" submitted, "%d" marked
};

// Cuts both templates into the pieces, once; a missing template or marker leaves the pieces cut so far
// and the next call tries again. True once all eight pieces exist.
bool LoadXtHtmlTemplates();
// A copy of the pieces as far as they are cut.
XtPagePieces GetXtPagePieces();

// The face name of the system caption font, in UTF-8.
std::string GetXtPageFont();
// The true/false answer line set after the stem of a true/false exercise.
const std::string& GetTrueFalseLine();

// "file:///" + the program folder + "Skins/Interactive/返回习题组.png", UTF-8, with forward slashes.
std::string GetReturnButtonUrl();
// Measures the return-button image (GDI+ must be running); while it cannot be loaded the size stays -1
// and the next call tries again.
void MeasureReturnButton();
int GetReturnButtonWidth();
int GetReturnButtonHeight();
