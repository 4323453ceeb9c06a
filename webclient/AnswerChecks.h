#pragma once

// Answer comparisons shared by the answer upload and polling requests.

#include "datastore/DbRecords.h"

#include <string>

// True when every non-blank character of the candidate occurs somewhere in the reference (so two
// calls, one each way, compare multiple-choice answers as sets of letters). An empty candidate gives
// true.
bool ContainsAllChars(const std::string& reference, const std::string& candidate);

// For an open question ("wendt") whose pictures the service already holds: a mark below "2" becomes
// "3" when it was "1" and "2" otherwise. Other answers and marks of "2" and above are left alone.
void NormalizeWendtCorrectness(AnswerInfo& answer);
