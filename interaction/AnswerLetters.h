#pragma once

// Answer letters of the activity popups: raw key presses and answer texts turned into option letters,
// options labelled for display, and a class's answer records grouped and counted by option. Scoring and
// the key check belong to the web client (IsAnswerCorrect, IsValidAnswerKey) and are only called here.
// A true-or-false exercise ("pdt") has the letters A and B and shows its options' descriptions.

#include "datastore/DbRecords.h"
#include "webclient/AnswerKeys.h"

#include <string>
#include <utility>
#include <vector>

// The group and count of students without an answer.
extern const wchar_t kNotAnsweredLabel[];
// The answer text of a student without one, on a result tile (UTF-8).
extern const char kNoAnswerText[];

bool IsOptionLetter(char letter, const XTInfo& exercise);
// The characters of `answer` that are option letters, in their order and upper-case: the statistics and
// the upload look answers up among the options' letters.
std::string FilterAnswerLetters(const XTInfo& exercise, const std::string& answer);
// Device keys to letters: on a true-or-false exercise "+" is A and "-" is B; keys that do not answer the
// exercise are dropped; a true-or-false key is upper-cased.
std::string MapDeviceKeys(const XTInfo& exercise, const std::vector<std::string>& keys);
std::vector<std::string> GetOptionLetters(const XTInfo& exercise);
std::wstring GetOptionLabel(const XTInfo& exercise, const std::string& letter);
std::wstring GetOptionLabelW(const XTInfo& exercise, const std::wstring& letter);
// A written answer the teacher marked.
bool IsMarkedOpenAnswer(const AnswerInfo& answer);

// The option labels in option order, kNotAnsweredLabel last, each with the names of the students listed
// under it: a student without an answer under kNotAnsweredLabel only, a multiple-choice answer under each
// option it chose.
using OptionGroups = std::vector<std::pair<std::wstring, std::vector<std::wstring>>>;
OptionGroups GroupAnswersByOption(const XTInfo& exercise, const AnswerList& answers);

struct OptionCounts {
    // The labels as GroupAnswersByOption has them, with their counts.
    std::vector<std::pair<std::wstring, int>> counts;
    int correct = 0;
    int wrong = 0;
    int unanswered = 0;
};
OptionCounts CountAnswersByOption(const XTInfo& exercise, const AnswerList& answers);
