#pragma once

// What the lesson window tells when the day's lessons are not the service's though it was asked for
// them: on an empty day, the blank page's notice in place of "no lessons" (which the teacher would take
// for the truth), with what to do and the button for it; on a day the store still holds, a note after
// the caption that the cards are the stored ones, and the notice band's offer to sign in again when the
// service no longer takes the sign-in. Likewise for a lesson's resources the service did not give: the
// band says why, over the stored rows or none.

#include "shell/BlankDlg.h"
#include "workspace/NoticeBar.h"
#include "webclient/RequestBlocks.h"

#include <string>

// The blank page's notice for `failure` (an empty one for kNone); `serviceText` is the service's own
// words, shown where they say more than the title. `retryCommand` fetches the day again,
// `signInCommand` leaves for the sign-in.
CBlankDlg::Notice BlankNoticeFor(RequestFailure failure, const std::wstring& serviceText, UINT retryCommand,
                                 UINT signInCommand);
// The caption's note for a stored day shown after `failure`; empty for kNone.
std::wstring StoredDayNote(RequestFailure failure);
// The notice band over a stored day shown after `failure`: the sign-in offer when the service no longer
// takes the sign-in, nothing otherwise.
CNoticeBar::Notice StoredDayBarNotice(RequestFailure failure, UINT signInCommand);
// The notice band over a lesson whose resources the service did not give (nothing for kNone); `stored`
// when the store's rows are shown instead.
CNoticeBar::Notice ResourcesBarNotice(RequestFailure failure, const std::wstring& serviceText, bool stored,
                                      UINT retryCommand, UINT signInCommand);
