#pragma once

// What the lesson window tells when the day's lessons are not the service's though it was asked for
// them: on an empty day, the blank page's notice in place of "no lessons" (which the teacher would take
// for the truth), with what to do and the button for it; on a day the store still holds, a note after
// the caption that the cards are the stored ones.

#include "shell/BlankDlg.h"
#include "webclient/RequestBlocks.h"

#include <string>

// The blank page's notice for `failure` (an empty one for kNone); `serviceText` is the service's own
// words, shown where they say more than the title. `retryCommand` fetches the day again,
// `signInCommand` leaves for the sign-in.
CBlankDlg::Notice BlankNoticeFor(RequestFailure failure, const std::wstring& serviceText, UINT retryCommand,
                                 UINT signInCommand);
// The caption's note for a stored day shown after `failure`; empty for kNone.
std::wstring StoredDayNote(RequestFailure failure);
