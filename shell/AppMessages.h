#pragma once

// The program's custom window messages. Every value is WM_APP (0x8000) plus a fixed offset: two of them
// are posted by other processes, so the numbers never change. Posted means PostMessageW, sent means
// SendMessageW. A heap block passed in lParam belongs to the receiver, which frees it whatever the outcome
// (foundation/OwnedMessage.h; shell/OwnedParameters.h frees those that no handler takes); the address of
// a static or of the sender's own member is only read.

// The skin's own messages, 0x80C9 to 0x80CE.
#include "skin/SkinMessages.h"
// The web client's results; their numbers lie among the shell's below.
#include "webclient/WebClientMessages.h"
// What the classroom server posts; their numbers lie among the shell's below.
#include "classroomserver/ServerMessages.h"

#include <windows.h>

// Class card-receiver page saved; the settings dialog ends itself.
constexpr UINT UWM_CLASSCONFIG_SAVED = 0x8064;
// School changed: rebuild the class buttons (relayed by the views panel to the class view).
constexpr UINT UWM_REBUILD_CLASS_LIST = 0x81F7;
// A document needs administrator rights to open.
constexpr UINT UWM_OPEN_DENIED = 0x825E;
// Callback message of the lesson window's tray icon (wParam icon id, lParam mouse message).
constexpr UINT UWM_TRAYICON_NOTIFY = 0x825F;
// Posted by a second start of the program to the running instance's controller window.
constexpr UINT UWM_ACTIVATE_INSTANCE = 0x8262;
// Posted by the "-exit" switch to the running instance's controller window.
constexpr UINT UWM_EXIT_REQUEST = 0x826F;
// Update download progress (wParam progress, lParam second progress value).
constexpr UINT UWM_DOWNLOAD_PROGRESS = 0x8270;
// Unsent lessons listed (lParam the heap LessonInfoCheckParam: the class asked for and its lessons).
constexpr UINT UWM_UNSENT_LESSONS_READY = 0x8271;
// Sent by the sign-in dialog to itself: sign in with the saved account at lParam.
constexpr UINT UWM_AUTO_LOGIN = 0x828C;
// A class button was chosen (wParam index of the class in the school's class list).
constexpr UINT UWM_CLASS_SELECTED = 0x828E;
// A child dialog of the controller ended (wParam end code, lParam the dialog's close tag).
constexpr UINT UWM_CHILDDLG_CLOSED = 0x828F;
// The client dialog's application panel was shown (wParam 1) or hidden (0).
constexpr UINT UWM_APPS_PANEL_TOGGLED = 0x8290;
// Sent by the lesson window: a day was chosen (wParam 0) or a refresh asked (1); lParam the week panel.
constexpr UINT UWM_COURSE_DATE_CHANGED = 0x8293;
// A lesson was chosen (wParam 1 reload from the service, 0 local first; lParam a heap copy of the
// sender's std::shared_ptr<CourseInfo>, which the receiver frees, or null: no lesson).
constexpr UINT UWM_COURSE_SELECTED = 0x8294;
// Sent by the lesson window before it closes (wParam end code, lParam the dialog).
constexpr UINT UWM_COURSEDLG_CLOSING = 0x8299;
// The lesson window's window was destroyed.
constexpr UINT UWM_COURSEDLG_DESTROYED = 0x829B;
// The class's students are loaded (wParam 1) or not (0): the lesson window's add-to-group check boxes follow.
constexpr UINT UWM_STUDENTS_LOADED = 0x82A0;
// Card base-station key press (wParam the card number, lParam the key byte), copied from the service's record.
constexpr UINT UWM_CARD_TCP_EVENT = 0x82A1;
// A resource row was clicked (lParam the row's shared CourseResInfo pointer).
constexpr UINT UWM_RES_INFO_CLICK = 0x82A2;
// Repaint the resource pane's progress area (wParam erase flag).
constexpr UINT UWM_RES_PROGRESS_REDRAW = 0x82A3;
// The phone connection's state for the lesson window's connect button (wParam the state); nothing sends
// it at present.
constexpr UINT UWM_SET_CONNECT_STATE = 0x82A4;
// Resource downloads made progress: the lesson window takes the waiting reports from its own queue
// (nothing in wParam or lParam).
constexpr UINT UWM_RES_PROGRESS_UPDATE = 0x82A6;
// An open-question answer was recorded (lParam a heap copy of the AnswerInfo record).
constexpr UINT UWM_WDT_ANSWER_RECORD = 0x82A7;
// Show one student's open-question answer (wParam the students' answers popup, compared only; lParam a
// heap std::string of the student's uid, owned by the receiver).
constexpr UINT UWM_SHOW_CONTAINER_POPUP = 0x82A8;
// Download progress for the overlay (lParam a heap ResProgressInfo).
constexpr UINT UWM_RES_DOWNLOAD_PROGRESS = 0x82AA;
// USB card receiver key press (wParam card number, lParam key code).
constexpr UINT UWM_CARD_USBHID_KEY = 0x82AB;
// Answer-device middleware data (wParam event type, lParam a heap std::string of JSON, or null).
constexpr UINT UWM_CARD_QXUSB_DATA = 0x82AC;
// Refresh the exercise-group check marks.
constexpr UINT UWM_XTGROUP_CHECKS_UPDATE = 0x82B3;
// Classroom server: show a date (lParam a heap std::string with the date; the receiver frees it).
constexpr UINT UWM_SELECT_DATE = 0x82D1;
// Classroom server: show a course (lParam a heap std::string with the course id; the receiver frees it).
constexpr UINT UWM_SELECT_COURSE = 0x82D2;
// Classroom server "open" (lParam a heap copy of the request's QueryMap).
constexpr UINT UWM_HTTP_OPEN_RESOURCE = 0x82D3;
// Show photo n (lParam) in the photo projection popup.
constexpr UINT UWM_SHOW_IMAGE_N = 0x82D7;
// Photo projection popup operation (lParam operation code).
constexpr UINT UWM_IMAGE_POPUP_OP = 0x82D8;
// A resource group header was toggled.
constexpr UINT UWM_RES_GROUP_TOGGLED = 0x8321;
// Open a resource (lParam a heap copy of the sender's CourseResPtr; the receiver frees it).
constexpr UINT UWM_OPEN_RESOURCE = 0x8322;
// Sent when a course tab was added (lParam the COpenCourseTab).
constexpr UINT UWM_COURSE_TAB_ADDED = 0x8323;
// Sent when a course tab was closed (lParam the COpenCourseTab).
constexpr UINT UWM_COURSE_TAB_REMOVED = 0x8324;
// Repaint an overlay widget (wParam widget id, lParam 0 or the widget).
constexpr UINT UWM_INVALIDATE_WIDGET = 0x8325;
// A push option's check box changed (wParam check state).
constexpr UINT UWM_PUSH_OPTION_CHECKED = 0x8326;
// Homework counts stored (lParam a heap std::string with the date).
constexpr UINT UWM_HOMEWORK_COUNTS_READY = 0x8327;
// The faces of the class's students decoded (lParam a heap ClassFaces, shell/MainWnd.h).
constexpr UINT UWM_CLASS_FACES_DECODED = 0x832D;
// Exercise answers loaded (lParam a static result).
constexpr UINT UWM_XT_ANSWERS_LOADED = 0x8328;
// An answer was stored by the answer-state popup (wParam the popup, compared only; lParam a heap copy of
// the student's StudentInfo).
constexpr UINT UWM_ANSWERS_SAVED = 0x8329;
// A resource window that another thread held last, released on the controller's thread (lParam a heap
// std::shared_ptr<ResourceWindow>).
constexpr UINT UWM_RELEASE_LENT_WINDOW = 0x832B;
// An action the classroom server asked of the UI thread, taken when the thread gets to it (lParam a heap
// std::shared_ptr<Utils::CPostedAction>).
constexpr UINT UWM_REMOTE_ACTION = 0x832C;
// Answering countdown reached 0:00.
constexpr UINT UWM_ANSWER_TIME_UP = 0x8385;
// Answering is done: the overlay shows its banner (no sender in the program; tests post it).
constexpr UINT UWM_ANSWER_DONE = 0x8386;
// Ten seconds of answering left.
constexpr UINT UWM_ANSWER_TIME_WARNING = 0x8387;
// Start or stop answering; the result is 1 when a run started or stopped.
constexpr UINT UWM_TOGGLE_ANSWERING = 0x838C;
// A student tile was clicked (lParam the tile).
constexpr UINT UWM_STUDENT_TILE_CLICKED = 0x838D;
// Close a popup of the overlay (wParam popup id).
constexpr UINT UWM_HIDE_POPUP = 0x838F;
// Posted: the phone-answer poll's start command failed; lParam an owned std::wstring, the text for the
// overlay's banner.
constexpr UINT UWM_ANSWER_POLL_FAILED = 0x8390;
// Posted to the client dialog by the worker that fetched the teacher's picture: its shared result holds
// the picture (no parameters).
constexpr UINT UWM_USER_FACE_READY = 0x8391;
// Posted to the controller by whichever thread the store told a notice on (lParam an owned std::wstring,
// the text): shown from the controller's own queue, never inside the step that saved.
constexpr UINT UWM_STORE_NOTICE = 0x8392;
