/*
 * Translates between option ids and letters and judges answers, working only from the exercise
 * passed in, which stays unchanged. IsAnswerCorrect first turns the correct ids into letters
 * through GetCorrectLetters, then picks the comparison by question type.
 */
#include "webclient/AnswerKeys.h"

#include "datastore/QuestionTypes.h"
#include "foundation/StringUtils.h"
#include "webclient/AnswerChecks.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

std::string UpperAscii(std::string text)
{
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return text;
}

} // namespace

std::string GetOptionIdsForLetters(const XTInfo& exercise, const std::string& letters)
{
    std::string ids;
    for (const auto& option : exercise.options) {
        // find reports an empty string in any text, so an option without a letter must be ruled
        // out first.
        if (!option->xx.empty() && letters.find(option->xx) != std::string::npos) {
            if (!ids.empty())
                ids += ',';
            ids += option->id;
        }
    }
    return ids;
}

std::string GetCorrectLetters(const XTInfo& exercise)
{
    std::vector<std::string> ids;
    Utils::Split(exercise.da, ',', ids);
    std::string letters;
    for (const std::string& id : ids) {
        for (const auto& option : exercise.options) {
            // An id that matches no option adds no letter.
            if (option->id == id) {
                letters += option->xx;
                break;
            }
        }
    }
    return letters;
}

bool IsValidAnswerKey(const XTInfo& exercise, const std::string& key)
{
    if (exercise.tx == QuestionType::kTrueFalse) {
        const std::string upper = UpperAscii(key);
        return upper == "A" || upper == "B";
    }
    for (const auto& option : exercise.options) {
        if (option->xx == key)
            return true;
    }
    return false;
}

bool IsAnswerCorrect(const XTInfo& exercise, const std::string& answer)
{
    const std::string correct = GetCorrectLetters(exercise);
    // Both directions are needed: with "AB" correct, the answer "A" passes the first test but
    // fails the second, which misses "B".
    if (exercise.tx == QuestionType::kMultipleChoice)
        return ContainsAllChars(correct, answer) && ContainsAllChars(answer, correct);
    if (exercise.tx == QuestionType::kTrueFalse)
        return UpperAscii(answer) == UpperAscii(correct);
    return answer == correct;
}

std::string NormalizeAnswerKey(const XTInfo& exercise, const std::string& key)
{
    return exercise.tx == QuestionType::kTrueFalse ? UpperAscii(key) : key;
}

std::string GetAnswerDescription(const XTInfo& exercise, const std::string& answer)
{
    if (exercise.tx == QuestionType::kTrueFalse) {
        for (const auto& option : exercise.options) {
            // The match is exact: "a" misses an option lettered "A" and comes back unchanged, so
            // pass the key through NormalizeAnswerKey first.
            if (option && option->xx == answer)
                return option->description;
        }
    }
    return answer;
}
