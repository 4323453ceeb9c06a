/*
 * Checks the way from pressed letters to a judged answer: letters map to option ids and back, keys
 * are validated and scored by question type, and card events are merged per student. The exercises
 * are built in memory, with option ids numbered from the letters' positions, so expected values
 * can be worked out by hand.
 */
#include "webclient/AnswerKeys.h"
#include "webclient/AnswerPolls.h"

#include <gtest/gtest.h>

namespace {

// Options get ids by position: "ABCD" gives o1 for A up to o4 for D, and correctIds must use these
// ids. Empty letters make an exercise without options.
XTInfo MakeExercise(const char* type, const char* letters, const std::string& correctIds)
{
    XTInfo exercise;
    exercise.id = "x1";
    exercise.tx = type;
    exercise.da = correctIds;
    int n = 0;
    for (const char* p = letters; *p; ++p) {
        auto option = std::make_shared<XTOption>();
        option->id = "o" + std::to_string(++n);
        option->xtid = exercise.id;
        option->xx = std::string(1, *p);
        exercise.options.push_back(option);
    }
    return exercise;
}

std::shared_ptr<CardInfo> Card(const char* uid, const char* key)
{
    auto card = std::make_shared<CardInfo>();
    card->uid = uid;
    card->key_name = key;
    card->key_value = "1";
    return card;
}

} // namespace

TEST(AnswerKeysTest, LettersBecomeOptionIdsInOptionOrder)
{
    const XTInfo exercise = MakeExercise("duoxt", "ABCD", "o1,o2,o4");
    // The result follows the options, not the typing: "CA" gives o1 before o3. Letters without an
    // option are dropped.
    EXPECT_EQ("o1,o3", GetOptionIdsForLetters(exercise, "CA"));
    EXPECT_EQ("", GetOptionIdsForLetters(exercise, "XY"));
    EXPECT_EQ("", GetOptionIdsForLetters(MakeExercise("wendt", "", ""), "A"));
    EXPECT_EQ("ABD", GetCorrectLetters(exercise));
    // Here the order is that of the stored ids, so "o4,o1" reads back as "DA".
    EXPECT_EQ("DA", GetCorrectLetters(MakeExercise("duoxt", "ABCD", "o4,o1")));
}

TEST(AnswerKeysTest, ValidKeysFollowTheQuestionType)
{
    const XTInfo choice = MakeExercise("danxt", "ABCD", "o1");
    const XTInfo trueFalse = MakeExercise("pdt", "AB", "o1");
    const XTInfo open = MakeExercise("wendt", "", "");
    struct Case {
        const XTInfo* exercise;
        const char* key;
        bool valid;
    };
    // True/false takes either case, while a single choice needs one letter exactly as its option
    // has it. An open question has no options, so "A" is refused.
    const Case cases[] = {
        {&trueFalse, "A", true}, {&trueFalse, "b", true}, {&trueFalse, "C", false},
        {&trueFalse, "", false}, {&choice, "D", true},    {&choice, "a", false},
        {&choice, "E", false},   {&choice, "AB", false},  {&open, "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.exercise->tx) + " " + c.key);
        EXPECT_EQ(c.valid, IsValidAnswerKey(*c.exercise, c.key));
    }
}

TEST(AnswerKeysTest, CorrectnessComparesSetsForMultipleChoiceAndCaseForTrueFalse)
{
    const XTInfo multiple = MakeExercise("duoxt", "ABCD", "o1,o2,o4");
    const XTInfo single = MakeExercise("danxt", "ABCD", "o2");
    const XTInfo trueFalse = MakeExercise("pdt", "AB", "o1");
    struct Case {
        const XTInfo* exercise;
        const char* answer;
        bool correct;
    };
    // The right set is A, B, D. Order and repeats do not matter, so "DBA" and "ABBD" pass; "AB"
    // lacks D and "ABCD" has C too many. A single choice compares the whole text, which is why
    // "BB" fails.
    const Case cases[] = {
        {&multiple, "DBA", true}, {&multiple, "ABBD", true}, {&multiple, "AB", false}, {&multiple, "ABCD", false},
        {&single, "B", true},     {&single, "b", false},     {&single, "BB", false},   {&trueFalse, "A", true},
        {&trueFalse, "a", true},  {&trueFalse, "B", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.exercise->tx) + " " + c.answer);
        EXPECT_EQ(c.correct, IsAnswerCorrect(*c.exercise, c.answer));
    }
    // Only the true/false key is raised to upper case; the single choice keeps its "a".
    EXPECT_EQ("A", NormalizeAnswerKey(trueFalse, "a"));
    EXPECT_EQ("a", NormalizeAnswerKey(single, "a"));
}

TEST(AnswerKeysTest, CardKeysMergePerStudent)
{
    const CardList events = {Card("s2", "A"), Card("s1", "C"), Card("s2", "B"), Card("s2", "A"), Card("s1", "D")};
    std::map<std::string, CardInfo> multiple;
    // With true, keys add up: s2 sends A, B, A and ends with "AB", the repeat adding nothing.
    MergeCardKeys(events, multiple, true);
    ASSERT_EQ(2u, multiple.size());
    EXPECT_EQ("CD", multiple.at("s1").key_name);
    EXPECT_EQ("AB", multiple.at("s2").key_name);

    std::map<std::string, CardInfo> single;
    // With false, the latest key replaces the earlier one: s1 goes from C to D, and s2 ends on its
    // last A.
    MergeCardKeys(events, single, false);
    EXPECT_EQ("D", single.at("s1").key_name);
    EXPECT_EQ("A", single.at("s2").key_name);

    std::string letters = "BD";
    // A is added, D is already there, C is added, and the second A is by then present, so "BD"
    // grows to "BDAC" with its own letters first.
    AppendMissingChars("ADCA", letters);
    EXPECT_EQ("BDAC", letters);
}
