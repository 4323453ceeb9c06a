// The HTML engine's C interface: the functions htmlayout.dll exports, the records it passes to its
// callbacks and the numbers the program passes to it. The C++ helpers are in htmlayout_sdk.h.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// The exported functions use the C calling convention, so that their names are the same
// undecorated names on 32-bit and 64-bit Windows. Callbacks are CALLBACK (stdcall).
#define HLAPI __cdecl

// An element of a loaded document. Valid while its document is loaded, or longer when held with
// HTMLayout_UseElement.
typedef struct hl_element_t* HELEMENT;
// One windowless engine instance.
typedef struct hl_instance_t* HTMLITE;

// Results of the element functions and of HTMLayoutGetRootElement.
enum HL_DOM_RESULT {
    HL_DOM_OK = 0,
    HL_DOM_INVALID_HWND = 1,
    HL_DOM_INVALID_HANDLE = 2,
    HL_DOM_INVALID_PARAMETER = 3,
    HL_DOM_OPERATION_FAILED = 4,
    HL_DOM_NOT_FOUND = 5,
};

// Results of the HTMLite functions.
enum HL_LITE_RESULT {
    HL_LITE_OK = 0,
    HL_LITE_INVALID_HANDLE = 1,
    HL_LITE_INVALID_FORMAT = 2,
    HL_LITE_FILE_NOT_FOUND = 3,
    HL_LITE_INVALID_PARAMETER = 4,
    HL_LITE_INVALID_STATE = 5,
};

// ---------------------------------------------------------------------------------------------
// Notifications. Windowed views call their callback with (WM_NOTIFY, 0, record, parameter);
// windowless instances with (instance, record). Each record starts with an NMHDR whose code is
// one of these, so on 32-bit Windows the code is the record's third 32-bit field.

enum HL_NOTIFICATION {
    HL_NOTIFY_LOAD_DATA = 0xB01, // HL_NM_LOAD_DATA: the engine is about to load a URL
    HL_NOTIFY_DATA_LOADED = 0xB03, // HL_NM_DATA_LOADED: a URL was loaded (or failed)
    HL_NOTIFY_DOCUMENT_COMPLETE = 0xB05, // NMHDR only: a document and its resources are loaded
    HL_NOTIFY_ATTACH_BEHAVIOR = 0xB07, // HL_NM_ATTACH_BEHAVIOR: an element names a behavior
    HL_NOTIFY_REFRESH_AREA = 0xB1F, // HL_NM_REFRESH_AREA: windowless view must be repainted
    HL_NOTIFY_SET_TIMER = 0xB20, // HL_NM_SET_TIMER: a timer for a windowless view (this
    // engine runs no timers of its own and never sends it)
    HL_NOTIFY_SET_CURSOR = 0xB21, // HL_NM_SET_CURSOR: the cursor over a windowless view
};

enum HL_DATA_TYPE {
    HL_DATA_HTML = 0,
    HL_DATA_IMAGE = 1,
    HL_DATA_STYLE = 2,
};

typedef struct HL_NM_LOAD_DATA {
    NMHDR hdr;
    LPCWSTR uri; // absolute URL
    LPVOID outData; // the host may point these at bytes that stay valid until it returns
    UINT outDataSize;
    UINT dataType; // HL_DATA_TYPE
    HELEMENT principal; // the element that wants the data, 0 for the document itself
} HL_NM_LOAD_DATA;

typedef struct HL_NM_DATA_LOADED {
    NMHDR hdr;
    LPCWSTR uri;
    LPCBYTE data; // 0 when the URL could not be loaded
    UINT dataSize;
    UINT dataType;
    UINT status; // 0 loaded, 1 not found
} HL_NM_DATA_LOADED;

// Element procedure: tag is what was given with the procedure; group is one HL_GROUP_* value and
// params points at that group's record. Returns TRUE when the event was handled.
typedef BOOL(CALLBACK* HL_ELEMENT_PROC)(LPVOID tag, HELEMENT he, UINT group, LPVOID params);

typedef struct HL_NM_ATTACH_BEHAVIOR {
    NMHDR hdr;
    HELEMENT element;
    LPCSTR behaviorName;
    HL_ELEMENT_PROC elementProc; // out
    LPVOID elementTag; // out
    UINT elementEvents; // out: HL_GROUP_* mask
} HL_NM_ATTACH_BEHAVIOR;

typedef struct HL_NM_REFRESH_AREA {
    NMHDR hdr;
    RECT area; // in view coordinates
} HL_NM_REFRESH_AREA;

typedef struct HL_NM_SET_TIMER {
    NMHDR hdr;
    UINT_PTR timerId;
    UINT elapseMs; // 0 kills the timer
} HL_NM_SET_TIMER;

typedef struct HL_NM_SET_CURSOR {
    NMHDR hdr;
    UINT cursorType; // HL_CURSOR_TYPE
} HL_NM_SET_CURSOR;

// Cursor types; the host maps them onto system cursors.
enum HL_CURSOR_TYPE {
    HL_CURSOR_ARROW = 0,
    HL_CURSOR_IBEAM = 1,
    HL_CURSOR_WAIT = 2,
    HL_CURSOR_CROSS = 3,
    HL_CURSOR_UPARROW = 4,
    HL_CURSOR_SIZENWSE = 5,
    HL_CURSOR_SIZENESW = 6,
    HL_CURSOR_SIZEWE = 7,
    HL_CURSOR_SIZENS = 8,
    HL_CURSOR_SIZEALL = 9,
    HL_CURSOR_NO = 10,
    HL_CURSOR_APPSTARTING = 11,
    HL_CURSOR_HELP = 12,
    HL_CURSOR_HAND = 13,
};

// ---------------------------------------------------------------------------------------------
// Element events: groups (a handler's subscription is a mask of them) and their records.

enum HL_EVENT_GROUP {
    HL_GROUP_INITIALIZATION = 0x0000, // attach and detach, always delivered
    HL_GROUP_MOUSE = 0x0001,
    HL_GROUP_KEY = 0x0002,
    HL_GROUP_FOCUS = 0x0004,
    HL_GROUP_SCROLL = 0x0008,
    HL_GROUP_TIMER = 0x0010,
    HL_GROUP_SIZE = 0x0020,
    HL_GROUP_DRAW = 0x0040,
    HL_GROUP_DATA_ARRIVED = 0x0080,
    HL_GROUP_BEHAVIOR_EVENT = 0x0100,
    HL_GROUP_METHOD_CALL = 0x0200,
    HL_GROUP_EXCHANGE = 0x0400,
    HL_GROUP_ALL = 0xFFFF,
};

enum HL_INITIALIZATION_CMD { HL_BEHAVIOR_DETACH = 0, HL_BEHAVIOR_ATTACH = 1 };

typedef struct HL_INITIALIZATION_PARAMS {
    UINT cmd;
} HL_INITIALIZATION_PARAMS;

enum HL_MOUSE_CMD {
    HL_MOUSE_ENTER = 0,
    HL_MOUSE_LEAVE = 1,
    HL_MOUSE_MOVE = 2,
    HL_MOUSE_UP = 3,
    HL_MOUSE_DOWN = 4,
    HL_MOUSE_DCLICK = 5,
    HL_MOUSE_WHEEL = 6,
};

enum HL_MOUSE_BUTTON { HL_MAIN_BUTTON = 1, HL_PROP_BUTTON = 2, HL_MIDDLE_BUTTON = 4 };

// 48 bytes on 32-bit Windows: cmd first, the document position in the fifth and sixth 32-bit
// fields and the button state (the wheel delta for HL_MOUSE_WHEEL) in the seventh.
typedef struct HL_MOUSE_PARAMS {
    UINT cmd;
    HELEMENT target;
    POINT pos; // relative to the target element
    POINT pos_document; // relative to the view
    UINT button_state;
    UINT alt_state;
    UINT cursor_type;
    BOOL is_on_icon;
    HELEMENT dragging;
    UINT dragging_mode;
} HL_MOUSE_PARAMS;

enum HL_KEY_CMD { HL_KEY_DOWN = 0, HL_KEY_UP = 1, HL_KEY_CHAR = 2 };

typedef struct HL_KEY_PARAMS {
    UINT cmd;
    HELEMENT target;
    UINT key_code;
    UINT alt_state;
} HL_KEY_PARAMS;

typedef struct HL_FOCUS_PARAMS {
    UINT cmd;
    HELEMENT target;
    BOOL by_mouse_click;
    BOOL cancel;
} HL_FOCUS_PARAMS;

typedef struct HL_SCROLL_PARAMS {
    UINT cmd;
    HELEMENT target;
    INT pos;
    BOOL vertical;
} HL_SCROLL_PARAMS;

typedef struct HL_TIMER_PARAMS {
    UINT_PTR timerId;
} HL_TIMER_PARAMS;

typedef struct HL_DRAW_PARAMS {
    UINT cmd;
    HDC hdc;
    RECT area;
    UINT reserved;
} HL_DRAW_PARAMS;

typedef struct HL_DATA_ARRIVED_PARAMS {
    HELEMENT initiator;
    LPCBYTE data;
    UINT dataSize;
    UINT dataType;
    UINT status;
    LPCWSTR uri;
} HL_DATA_ARRIVED_PARAMS;

typedef struct HL_METHOD_PARAMS {
    UINT methodID;
} HL_METHOD_PARAMS;

typedef struct HL_EXCHANGE_PARAMS {
    UINT cmd;
    HELEMENT target;
    POINT pos;
    POINT pos_view;
    UINT mode;
    LPVOID data;
} HL_EXCHANGE_PARAMS;

// Behavior events, sent in HL_GROUP_BEHAVIOR_EVENT.
enum HL_BEHAVIOR_EVENT {
    HL_BUTTON_CLICK = 0,
    HL_BUTTON_PRESS = 2,
    HL_MENU_ITEM_CLICK = 11,
};

enum HL_EVENT_REASON { HL_BY_MOUSE_CLICK = 0, HL_BY_KEY_CLICK = 1 };

typedef struct HL_BEHAVIOR_EVENT_PARAMS {
    UINT cmd;
    HELEMENT heTarget; // the element the event started from
    HELEMENT he; // the element whose behavior generated it
    UINT_PTR reason; // HL_EVENT_REASON
} HL_BEHAVIOR_EVENT_PARAMS;

// ---------------------------------------------------------------------------------------------
// Windowed views. The host's window procedure hands every message to HTMLayoutProcND first.

typedef LRESULT(CALLBACK* HL_NOTIFY_CALLBACK)(UINT msg, WPARAM wParam, LPARAM lParam, LPVOID param);

// Options (HTMLayoutSetOption) and modes (HTMLayoutSetMode).
enum HL_OPTION {
    HL_OPTION_FONT_SMOOTHING = 5, // 0 plain text, 1 anti-aliased text (the default)
};
enum HL_MODE {
    HL_MODE_STATIC = 0, // the page stays at its top
    HL_MODE_SCROLLABLE = 1, // wheel and keys scroll a page taller than the window (the default)
};

LRESULT HLAPI HTMLayoutProcND(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
void HLAPI HTMLayoutSetCallback(HWND hwnd, HL_NOTIFY_CALLBACK callback, LPVOID param);
BOOL HLAPI HTMLayoutSetOption(HWND hwnd, UINT option, UINT value);
BOOL HLAPI HTMLayoutSetMode(HWND hwnd, int mode);
BOOL HLAPI HTMLayoutLoadHtml(HWND hwnd, LPCBYTE html, UINT size);
BOOL HLAPI HTMLayoutLoadFile(HWND hwnd, LPCWSTR path);
// Hands the engine the bytes of a URL it asked for (HL_NOTIFY_LOAD_DATA), during the notification
// or later.
BOOL HLAPI HTMLayoutDataReady(HWND hwnd, LPCWSTR uri, LPCBYTE data, DWORD size);
UINT HLAPI HTMLayoutWindowAttachEventHandler(HWND hwnd, HL_ELEMENT_PROC proc, LPVOID tag, UINT subscription);
UINT HLAPI HTMLayoutWindowDetachEventHandler(HWND hwnd, HL_ELEMENT_PROC proc, LPVOID tag);
UINT HLAPI HTMLayoutGetRootElement(HWND hwnd, HELEMENT* root);

// ---------------------------------------------------------------------------------------------
// Elements (both kinds of views).

// Called for each element found; returns TRUE to stop the enumeration.
typedef BOOL(CALLBACK* HL_ELEMENT_CALLBACK)(HELEMENT he, LPVOID param);

UINT HLAPI HTMLayout_UseElement(HELEMENT he);
UINT HLAPI HTMLayout_UnuseElement(HELEMENT he);
// Descendants of he that match the CSS selectors (a comma-separated list), in document order.
UINT HLAPI HTMLayoutSelectElements(HELEMENT he, LPCSTR selectors, HL_ELEMENT_CALLBACK callback, LPVOID param);
// The returned text stays valid until the attribute changes or the document goes.
UINT HLAPI HTMLayoutGetAttributeByName(HELEMENT he, LPCSTR name, LPCWSTR* value);
// The value as declared for this element (a runtime value set below, its style attribute or a
// matching style sheet rule); HL_DOM_NOT_FOUND when none declares it.
UINT HLAPI HTMLayoutGetStyleAttribute(HELEMENT he, LPCSTR name, LPCWSTR* value);
// Sets a style value above every style sheet; 0 or "" removes it. The document is laid out again.
UINT HLAPI HTMLayoutSetStyleAttribute(HELEMENT he, LPCSTR name, LPCWSTR value);
UINT HLAPI HTMLayoutAttachEventHandlerEx(HELEMENT he, HL_ELEMENT_PROC proc, LPVOID tag, UINT subscription);
UINT HLAPI HTMLayoutDetachEventHandler(HELEMENT he, HL_ELEMENT_PROC proc, LPVOID tag);

// ---------------------------------------------------------------------------------------------
// Windowless instances.

typedef LRESULT(CALLBACK* HL_LITE_CALLBACK)(HTMLITE instance, LPNMHDR record);

HTMLITE HLAPI HTMLiteCreateInstance(void);
UINT HLAPI HTMLiteDestroyInstance(HTMLITE instance);
UINT HLAPI HTMLiteSetTag(HTMLITE instance, LPVOID tag);
UINT HLAPI HTMLiteGetTag(HTMLITE instance, LPVOID* tag);
UINT HLAPI HTMLiteSetMediaType(HTMLITE instance, LPCSTR mediaType);
UINT HLAPI HTMLiteSetCallback(HTMLITE instance, HL_LITE_CALLBACK callback);
UINT HLAPI HTMLiteLoadHtmlFromFile(HTMLITE instance, LPCWSTR path);
UINT HLAPI HTMLiteGetRootElement(HTMLITE instance, HELEMENT* root);
// Lays the document out for a view of that size.
UINT HLAPI HTMLiteMeasure(HTMLITE instance, INT viewWidth, INT viewHeight);
// Draws the view area (x, y, width, height) into the same area of a 32-bit DIB section. The bitmap
// is taken as premultiplied ARGB: the page is composited over what it holds, so pixels the page
// does not paint keep their colour and alpha.
UINT HLAPI HTMLiteRenderOnBitmap(HTMLITE instance, HBITMAP bitmap, INT x, INT y, INT width, INT height);
// group HL_GROUP_MOUSE with HL_MOUSE_PARAMS (cmd, pos_document, button_state read) or
// HL_GROUP_TIMER with HL_TIMER_PARAMS.
UINT HLAPI HTMLiteTraverseUIEvent(HTMLITE instance, UINT group, LPVOID params, BOOL* handled);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus) && !defined(_WIN64)
static_assert(sizeof(HL_MOUSE_PARAMS) == 48, "the mouse record is 48 bytes on 32-bit Windows");
#endif
