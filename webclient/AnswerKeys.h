#pragma once

// Option letters and option ids of an exercise, and the two answer checks that every answer source
// uses. The store and the answer windows keep choice answers as option letters; the web service
// exchanges option ids.

#include "datastore/DbRecords.h"

#include <string>

// The ids of the options whose letter occurs in `letters`, in the exercise's option order, joined
// with ","; "" when none does.
std::string GetOptionIdsForLetters(const XTInfo& exercise, const std::string& letters);

// The letters of the options whose ids the exercise's correct answer (`da`) lists, in that order.
std::string GetCorrectLetters(const XTInfo& exercise);

// Whether a key pressed on a card or an answer device answers the exercise: for a true/false
// exercise "A" or "B" in either case, for any other the exact letter of one of its options.
bool IsValidAnswerKey(const XTInfo& exercise, const std::string& key);

// Whether the answer letters are correct: a multiple-choice answer as a set of letters (order and
// repetition do not count), a true/false answer in either case, any other exactly.
bool IsAnswerCorrect(const XTInfo& exercise, const std::string& answer);

// A true/false key in the case the options are written in ("a" -> "A"); other keys as they are.
std::string NormalizeAnswerKey(const XTInfo& exercise, const std::string& key);

// A true/false answer as its option's description (the exact letter of an option); any other answer
// as it is. Shown on result tiles and sent to the teacher's remote.
std::string GetAnswerDescription(const XTInfo& exercise, const std::string& answer);
