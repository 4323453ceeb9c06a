/*
 * Turns what students press or write into option letters and sorts a class's answers by those
 * letters. Raw input is first reduced to letters the exercise knows, by FilterAnswerLetters for
 * text and MapDeviceKeys for device keys. The grouping and the counting then search each stored
 * answer for the options' letters, through the same list of labels, so their columns agree.
 * Nothing is kept between calls, and the exercise passed in decides which letters exist.
 */
#include "interaction/AnswerLetters.h"

#include "datastore/QuestionTypes.h"
#include "foundation/StringUtils.h"
#include "webclient/AnswerKeys.h"

#include <cctype>

const wchar_t kNotAnsweredLabel[] = L"未作答";
const char kNoAnswerText[] = "未答";

namespace {

char Upper(char c)
{
    // The cast matters for non-ASCII text: a UTF-8 byte can be negative as a char, and toupper is
    // undefined for such values.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The option whose letter is exactly `letter`, or null.
const XTOption* FindOption(const XTInfo& exercise, const std::string& letter)
{
    for (const auto& option : exercise.options) {
        // The comparison is exact, case included, unlike IsOptionLetter, which ignores case.
        if (option && option->xx == letter)
            return option.get();
    }
    return nullptr;
}

bool HasAnswer(const AnswerInfo& answer)
{
    return answer.submitted != "0";
}

// The labels of the options and, last, the label of the students without an answer.
std::vector<std::wstring> Labels(const XTInfo& exercise, const std::vector<std::string>& letters)
{
    std::vector<std::wstring> labels;
    for (const std::string& letter : letters)
        labels.push_back(GetOptionLabel(exercise, letter));
    labels.push_back(kNotAnsweredLabel);
    return labels;
}

} // namespace

bool IsOptionLetter(char letter, const XTInfo& exercise)
{
    const char upper = Upper(letter);
    // A true-or-false exercise accepts A and B without a look at its options, so the check holds
    // even when its option list is empty.
    if (exercise.tx == QuestionType::kTrueFalse)
        return upper == 'A' || upper == 'B';
    for (const auto& option : exercise.options) {
        if (option && !option->xx.empty() && Upper(option->xx[0]) == upper)
            return true;
    }
    return false;
}

std::string FilterAnswerLetters(const XTInfo& exercise, const std::string& answer)
{
    std::string letters;
    for (char c : answer) {
        if (IsOptionLetter(c, exercise))
            letters += Upper(c);
    }
    return letters;
}

std::string MapDeviceKeys(const XTInfo& exercise, const std::vector<std::string>& keys)
{
    std::string letters;
    const bool trueFalse = exercise.tx == QuestionType::kTrueFalse;
    for (const std::string& key : keys) {
        if (trueFalse && key == "+")
            letters += "A";
        else if (trueFalse && key == "-")
            letters += "B";
        else if (IsValidAnswerKey(exercise, key))
            letters += NormalizeAnswerKey(exercise, key);
    }
    return letters;
}

std::vector<std::string> GetOptionLetters(const XTInfo& exercise)
{
    std::vector<std::string> letters;
    // Null options are left out, so an index into the letters need not be the index of the same
    // option in the exercise.
    for (const auto& option : exercise.options) {
        if (option)
            letters.push_back(option->xx);
    }
    return letters;
}

std::wstring GetOptionLabel(const XTInfo& exercise, const std::string& letter)
{
    if (exercise.tx == QuestionType::kTrueFalse) {
        const XTOption* option = FindOption(exercise, letter);
        return option ? Utils::Utf8ToWide(option->description) : std::wstring();
    }
    return Utils::Utf8ToWide(letter);
}

std::wstring GetOptionLabelW(const XTInfo& exercise, const std::wstring& letter)
{
    return GetOptionLabel(exercise, Utils::WideToUtf8(letter));
}

bool IsMarkedOpenAnswer(const AnswerInfo& answer)
{
    return answer.xtlx == QuestionType::kOpen && answer.flag != "0";
}

OptionGroups GroupAnswersByOption(const XTInfo& exercise, const AnswerList& answers)
{
    const std::vector<std::string> letters = GetOptionLetters(exercise);
    OptionGroups groups;
    // One group per letter plus one at the end: groups[i] belongs to letters[i], and back() is the
    // group without an answer. The loops below rely on that.
    for (const std::wstring& label : Labels(exercise, letters))
        groups.emplace_back(label, std::vector<std::wstring>());
    for (const auto& answer : answers) {
        if (!answer)
            continue;
        const std::wstring name = Utils::Utf8ToWide(answer->realname);
        if (!HasAnswer(*answer)) {
            groups.back().second.push_back(name);
            continue;
        }
        for (size_t i = 0; i < letters.size(); ++i) {
            // An empty letter has to be skipped, because find("") matches at position 0 and would
            // list every answering student there. An answer "AC" puts the name under both A and C.
            if (!letters[i].empty() && answer->sxda.find(letters[i]) != std::string::npos)
                groups[i].second.push_back(name);
        }
    }
    return groups;
}

OptionCounts CountAnswersByOption(const XTInfo& exercise, const AnswerList& answers)
{
    const std::vector<std::string> letters = GetOptionLetters(exercise);
    OptionCounts result;
    for (const std::wstring& label : Labels(exercise, letters))
        result.counts.emplace_back(label, 0);
    for (const auto& answer : answers) {
        if (!answer)
            continue;
        if (!HasAnswer(*answer)) {
            ++result.counts.back().second;
            ++result.unanswered;
            continue;
        }
        for (size_t i = 0; i < letters.size(); ++i) {
            if (!letters[i].empty() && answer->sxda.find(letters[i]) != std::string::npos)
                ++result.counts[i].second;
        }
        // Scored once per student, while the columns count choices. With answers "AC" and "A" and
        // one student without an answer, A has 2, C has 1 and the last column 1, yet correct,
        // wrong and unanswered add up to 3.
        if (IsAnswerCorrect(exercise, answer->sxda))
            ++result.correct;
        else
            ++result.wrong;
    }
    return result;
}
