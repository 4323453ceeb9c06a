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
// What the lesson workspace and the classroom interaction post; their numbers lie among the shell's below.
#include "workspace/WorkspaceMessages.h"
#include "interaction/InteractionMessages.h"

#include <windows.h>

// Class card-receiver page saved; the settings dialog ends itself.
constexpr UINT UWM_CLASSCONFIG_SAVED = 0x8064;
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
// A child dialog of the controller ended (wParam end code, lParam the dialog's close tag).
constexpr UINT UWM_CHILDDLG_CLOSED = 0x828F;
// Card base-station key press (wParam the card number, lParam the key byte), copied from the service's record.
constexpr UINT UWM_CARD_TCP_EVENT = 0x82A1;
// USB card receiver key press (wParam card number, lParam key code).
constexpr UINT UWM_CARD_USBHID_KEY = 0x82AB;
// Answer-device middleware data (wParam event type, lParam a heap std::string of JSON, or null).
constexpr UINT UWM_CARD_QXUSB_DATA = 0x82AC;
// Classroom server: show a date (lParam a heap std::string with the date; the receiver frees it).
constexpr UINT UWM_SELECT_DATE = 0x82D1;
// Classroom server: show a course (lParam a heap std::string with the course id; the receiver frees it).
constexpr UINT UWM_SELECT_COURSE = 0x82D2;
// Classroom server "open" (lParam a heap copy of the request's QueryMap).
constexpr UINT UWM_HTTP_OPEN_RESOURCE = 0x82D3;
// Open a resource (lParam a heap copy of the sender's CourseResPtr; the receiver frees it).
constexpr UINT UWM_OPEN_RESOURCE = 0x8322;
// Homework counts stored (lParam a heap std::string with the date).
constexpr UINT UWM_HOMEWORK_COUNTS_READY = 0x8327;
// The faces of the class's students decoded (lParam a heap ClassFaces, shell/MainWnd.h).
constexpr UINT UWM_CLASS_FACES_DECODED = 0x832D;
// A resource window that another thread held last, released on the controller's thread (lParam a heap
// std::shared_ptr<ResourceWindow>).
constexpr UINT UWM_RELEASE_LENT_WINDOW = 0x832B;
// An action the classroom server asked of the UI thread, taken when the thread gets to it (lParam a heap
// std::shared_ptr<Utils::CPostedAction>).
constexpr UINT UWM_REMOTE_ACTION = 0x832C;
// Posted to the controller by whichever thread the store told a notice on (lParam an owned std::wstring,
// the text): shown from the controller's own queue, never inside the step that saved.
constexpr UINT UWM_STORE_NOTICE = 0x8392;
