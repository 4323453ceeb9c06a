#pragma once

// Where the lesson window puts its panels for a client area of cx by cy: the week bar and the buttons
// panel along the top, the notice band under them while it shows, the course list on the left, the
// resource splitter (and in its place the blank page) filling the rest, the course tabs and the small
// office panel along the bottom.

#include <windows.h>

struct LessonPanelSizes {
    int weekBarHeight = 0;
    // Zero when the buttons panel is absent or hidden (preview only): the week bar takes the width.
    SIZE buttons = {0, 0};
    int courseListWidth = 0;
    int tabsHeight = 0;
    // Zero while the notice band is hidden.
    int noticeHeight = 0;
};

struct LessonLayout {
    RECT weekBar;
    RECT buttons;
    RECT notice;
    RECT courseList;
    RECT tabs;
    RECT office;
    RECT blankPage;
    RECT splitter;
};

LessonLayout ComputeLessonLayout(int cx, int cy, const LessonPanelSizes& sizes);
