/*
 * Stateless checks that turn request text into a yes or no, or into a normalised value. Text is
 * matched against explicit ASCII ranges, so the outcome does not depend on the locale. ReadDay
 * writes its output only on success, while ReadAnswerMinutes reports bad input as 0.
 */
#include "classroomserver/RouteInputChecks.h"

#include "datastore/QuestionTypes.h"
#include "foundation/DateUtils.h"

#include <algorithm>

namespace {

const size_t kMaxIdLength = 64;

// Tests the half-open range from `from` up to `to`; an empty range fails, so a missing number is
// not taken as valid.
bool IsDigits(const std::string& text, size_t from, size_t to, size_t maxDigits)
{
    if (to <= from || to - from > maxDigits)
        return false;
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

} // namespace

bool IsPlainId(const std::string& text)
{
    if (text.empty() || text.size() > kMaxIdLength)
        return false;
    for (const char c : text) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

size_t CountFileParts(const PostPartList& parts)
{
    size_t count = 0;
    for (const auto& part : parts) {
        if (!part->isText)
            ++count;
    }
    return count;
}

bool ReadDay(const std::string& text, std::string& day)
{
    const size_t first = text.find('-');
    const size_t second = first == std::string::npos ? first : text.find('-', first + 1);
    // `second` is also npos when there is no '-' at all, so one test covers both. "2024-3-5"
    // splits into 0-4, 5-6 and 7-8; a third '-' falls into the last range and fails as a non-digit
    // or by length.
    if (second == std::string::npos || !IsDigits(text, 0, first, 4) || !IsDigits(text, first + 1, second, 2) ||
        !IsDigits(text, second + 1, text.size(), 2))
        return false;
    Utils::DateTime value;
    if (!Utils::ParseDateTime(text, value))
        return false;
    day = Utils::FormatDate(value);
    return true;
}

bool IsAnswerOfExercise(const std::string& sortedLetters, const XTInfo& exercise)
{
    std::string letters;
    // A true-or-false exercise's options are described, not lettered: its answers are A (true) and B (false).
    if (exercise.tx == QuestionType::kTrueFalse) {
        letters = "AB";
    } else {
        // Null options and those whose `xx` is not exactly one character add no letter, so they
        // cannot be chosen.
        for (const auto& option : exercise.options) {
            if (option && option->xx.size() == 1)
                letters += option->xx;
        }
    }
    // Single choice and true-or-false are answered with one letter.
    const bool oneLetter = exercise.tx == QuestionType::kTrueFalse || exercise.tx == QuestionType::kSingleChoice;
    if (sortedLetters.empty() || sortedLetters.size() > (oneLetter ? 1 : letters.size()))
        return false;
    for (size_t i = 0; i < sortedLetters.size(); ++i) {
        // Comparing neighbours finds repeats only because the input is sorted. With options A to
        // D, "AC" passes, "AAC" fails on the repeat and "AE" on the unknown letter.
        if (letters.find(sortedLetters[i]) == std::string::npos || (i > 0 && sortedLetters[i] == sortedLetters[i - 1]))
            return false;
    }
    return true;
}

int ReadAnswerMinutes(const std::string& text)
{
    if (text.empty())
        return 0;
    int minutes = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        // Capping at each digit keeps the product within int: "12345" goes 1, 12, 99, 99, 99.
        minutes = std::min(minutes * 10 + (c - '0'), kMaxAnswerMinutes);
    }
    return minutes;
}
