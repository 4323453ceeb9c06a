#pragma once

// The overlay's command ids, which its buttons post to the overlay window (WM_COMMAND) and its frame and
// popups handle: 2000 + the index of the button's picture.

enum OverlayCommandId {
    ID_BTN_POPUP_CLOSE = 2000,
    ID_BTN_CLOSE = 2001,
    ID_BTN_MINIMIZE = 2002,
    ID_BTN_ANSWER_STAT = 2003,
    ID_BTN_ANSWER_CHART = 2004,
    ID_BTN_WDT_DAJX = 2005,
    ID_BTN_WDT_XSDA = 2006,
    ID_BTN_WDT_ZQDA = 2007,
    ID_BTN_RES_LIST = 2008,
    ID_BTN_PROJECTION = 2009,
    ID_BTN_PREV = 2024,
    ID_BTN_POSITION = 2025,
    ID_BTN_NEXT = 2027,
    ID_BTN_ANSWER_TIME = 2028,
    ID_BTN_MUSIC = 2029,
    ID_BTN_RACE = 2030,
    ID_BTN_RANDOM = 2031,
    ID_BTN_STUDENT_ANSWERS = 2032,
    ID_BTN_RACE_START = 2033,
    ID_BTN_RACE_STOP = 2034,
    ID_BTN_HIDE_ALL = 2036,
    ID_BTN_ZOOM_IN = 2037,
    ID_BTN_ZOOM_OUT = 2038,
};
