#pragma once

// The messages of the classroom interaction: those the overlays, their frames and popups post among
// themselves, and those the controller and the answering popup's workers post to them. Every value is
// WM_APP plus a fixed offset, in the same range as the program's messages (shell/AppMessages.h includes
// this header, so that the numbers stay in one list); the rules for a heap block in lParam are that list's.

#include <windows.h>

// A document needs administrator rights to open.
constexpr UINT UWM_OPEN_DENIED = 0x825E;
// An open-question answer was recorded (lParam a heap copy of the AnswerInfo record).
constexpr UINT UWM_WDT_ANSWER_RECORD = 0x82A7;
// Show one student's open-question answer (wParam the students' answers popup, compared only; lParam a
// heap std::string of the student's uid, owned by the receiver).
constexpr UINT UWM_SHOW_CONTAINER_POPUP = 0x82A8;
// Download progress for the overlay (lParam a heap ResProgressInfo).
constexpr UINT UWM_RES_DOWNLOAD_PROGRESS = 0x82AA;
// Show photo n (lParam) in the photo projection popup.
constexpr UINT UWM_SHOW_IMAGE_N = 0x82D7;
// Photo projection popup operation (lParam operation code).
constexpr UINT UWM_IMAGE_POPUP_OP = 0x82D8;
// Repaint an overlay widget (wParam widget id, lParam 0 or the widget).
constexpr UINT UWM_INVALIDATE_WIDGET = 0x8325;
// An answer was stored by the answer-state popup (wParam the popup, compared only; lParam a heap copy of
// the student's StudentInfo).
constexpr UINT UWM_ANSWERS_SAVED = 0x8329;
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
