#pragma once

// Checks of what a phone of the classroom's network sends, made before a handler changes anything.

#include "classroomserver/PostDataItem.h"
#include "datastore/DbRecords.h"

#include <cstddef>
#include <string>

// More pictures than any answer or projection carries; a post with more is refused whole.
const size_t kMaxPostFileParts = 32;

// An id that may become a folder name: 1 to 64 ASCII letters, digits, '-' and '_'.
bool IsPlainId(const std::string& text);

// The file parts of a post.
size_t CountFileParts(const PostPartList& parts);

// A real calendar day written as year-month-day in digits (at most 4-2-2 of them), as "%d-%02d-%02d"
// in `day`; false for anything else.
bool ReadDay(const std::string& text, std::string& day);

// Answer letters in ascending byte order, as "myanswer" compares them: each one of the exercise's option
// letters (A and B for true or false), each once; one letter only for true or false and single choice;
// never empty.
bool IsAnswerOfExercise(const std::string& sortedLetters, const XTInfo& exercise);

// The longest answering time the overlay keeps.
const int kMaxAnswerMinutes = 99;

// Minutes of the remote's "time": decimal digits only, at most kMaxAnswerMinutes however long the
// number; 0 for anything else.
int ReadAnswerMinutes(const std::string& text);
