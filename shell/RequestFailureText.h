#pragma once

// The program's words for a request the web service did not answer as asked: what did not happen and
// why (the service out of reach, the sign-in no longer taken, or refused for a reason of the service's
// own, quoted), and what the teacher can do.

#include "webclient/RequestBlocks.h"

#include <string>

// The service's own words in brackets, to follow a sentence; empty when it gave none.
std::wstring QuotedServiceWords(const std::wstring& serviceText);
// The message box's text for a lesson start that failed; a start the service took without naming where
// the lesson runs is `kRefused` without words.
std::wstring LessonStartFailureText(RequestFailure failure, const std::wstring& serviceText);
