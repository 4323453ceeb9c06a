/*
 * Checks how answer text and device key presses become option letters, and how a class's answers
 * are grouped and counted by option. Two small builders make the exercises and answers in memory,
 * so no store, window or service is involved. The first test feeds single letters and keys to the
 * helpers, and the second passes one answer list through grouping and then counting, whose results
 * must agree.
 */
#include "interaction/AnswerLetters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Ids run o1, o2 and so on in list order, so correctIds must name options by position: "o1,o3"
// makes the first and third correct.
std::shared_ptr<XTInfo> Exercise(const std::string& type,
                                 const std::vector<std::pair<std::string, std::string>>& options,
                                 const std::string& correctIds = "")
{
    auto exercise = std::make_shared<XTInfo>();
    exercise->tx = type;
    exercise->da = correctIds;
    int id = 0;
    for (const auto& entry : options) {
        auto option = std::make_shared<XTOption>();
        option->id = "o" + std::to_string(++id);
        option->xx = entry.first;
        option->description = entry.second;
        exercise->options.push_back(option);
    }
    return exercise;
}

std::shared_ptr<AnswerInfo> Answer(const std::string& name, const std::string& sxda, const std::string& submitted)
{
    auto answer = std::make_shared<AnswerInfo>();
    answer->realname = name;
    answer->sxda = sxda;
    answer->submitted = submitted;
    return answer;
}

TEST(AnswerLettersTest, LettersKeysDescriptionsAndLabels)
{
    const auto trueFalse = Exercise("pdt", {{"A", "正确"}, {"B", "错误"}});
    const auto choice = Exercise("danxt", {{"A", "一"}, {"B", "二"}, {"C", "三"}});
    // The lower-case "a" is deliberate: matching ignores its case, while GetOptionLetters must
    // return it as stored.
    const auto multiple = Exercise("duoxt", {{"a", ""}, {"B", ""}, {"C", ""}, {"D", ""}});

    struct Letter {
        // A reference, so the exercises above must outlive the table.
        const XTInfo& exercise;
        char c;
        bool letter;
    };
    const Letter letters[] = {
        {*trueFalse, 'b', true}, {*trueFalse, 'A', true}, {*trueFalse, 'D', false}, {*choice, 'c', true},
        {*choice, 'D', false},   {*multiple, 'A', true},  {*multiple, 'd', true},   {*multiple, '+', false},
    };
    for (const Letter& l : letters)
        EXPECT_EQ(l.letter, IsOptionLetter(l.c, l.exercise)) << l.exercise.tx << " " << l.c;

    // Separators and x drop out, b becomes B, and order and repeats stay: D, B, b gives DBB.
    EXPECT_EQ("DBB", FilterAnswerLetters(*multiple, "D,B;xb"));
    EXPECT_EQ("", FilterAnswerLetters(*choice, "XYZ"));

    // For true or false, + and - stand for A and B; the single choice below drops +.
    EXPECT_EQ("AB", MapDeviceKeys(*trueFalse, {"+", "-"}));
    EXPECT_EQ("ABB", MapDeviceKeys(*trueFalse, {"A", "b", "C", "-"}));
    // Of "a" and "A" one A remains, though the line above keeps both Bs.
    EXPECT_EQ("CA", MapDeviceKeys(*choice, {"C", "+", "E", "a", "A", ""}));

    EXPECT_EQ("正确", GetAnswerDescription(*trueFalse, "A"));
    EXPECT_EQ("a", GetAnswerDescription(*trueFalse, "a")); // no option matches exactly: unchanged
    // Only the true-or-false exercise yields its description; a choice gives back the letter, not
    // its text.
    EXPECT_EQ("B", GetAnswerDescription(*choice, "B"));

    EXPECT_EQ((std::vector<std::string>{"a", "B", "C", "D"}), GetOptionLetters(*multiple));
    EXPECT_EQ(L"错误", GetOptionLabel(*trueFalse, "B"));
    EXPECT_EQ(L"错误", GetOptionLabelW(*trueFalse, L"B"));
    EXPECT_EQ(L"C", GetOptionLabelW(*choice, L"C"));

    AnswerInfo written;
    written.xtlx = "wendt";
    written.flag = "1";
    EXPECT_TRUE(IsMarkedOpenAnswer(written));
    written.flag = "0";
    EXPECT_FALSE(IsMarkedOpenAnswer(written));
    written.xtlx = "danxt";
    written.flag = "1";
    EXPECT_FALSE(IsMarkedOpenAnswer(written));
}

TEST(AnswerLettersTest, AClassIsGroupedAndCountedByOption)
{
    const auto multiple = Exercise("duoxt", {{"A", ""}, {"B", ""}, {"C", ""}}, "o1,o3");
    const AnswerList answers = {
        Answer("张三", "AC", "1"),
        Answer("李四", "CA", "1"),
        Answer("王五", "B", "1"),
        Answer("赵六", "", "0"),
        Answer("孙七", "A", "0"), // not answered, whatever the text says
        nullptr,
    };
    // One group per option in option order, then the unanswered. AC puts its student in two
    // groups, and the null entry is skipped.
    const OptionGroups groups = GroupAnswersByOption(*multiple, answers);
    ASSERT_EQ(4u, groups.size());
    EXPECT_EQ(L"A", groups[0].first);
    EXPECT_EQ((std::vector<std::wstring>{L"张三", L"李四"}), groups[0].second);
    EXPECT_EQ((std::vector<std::wstring>{L"王五"}), groups[1].second);
    EXPECT_EQ((std::vector<std::wstring>{L"张三", L"李四"}), groups[2].second);
    EXPECT_EQ(std::wstring(kNotAnsweredLabel), groups[3].first);
    EXPECT_EQ((std::vector<std::wstring>{L"赵六", L"孙七"}), groups[3].second);

    const OptionCounts counts = CountAnswersByOption(*multiple, answers);
    // The option counts add up to 7 for five students, because AC and CA each count under two
    // options.
    ASSERT_EQ(4u, counts.counts.size());
    EXPECT_EQ(2, counts.counts[0].second);
    EXPECT_EQ(1, counts.counts[1].second);
    EXPECT_EQ(2, counts.counts[2].second);
    EXPECT_EQ(2, counts.counts[3].second);
    EXPECT_EQ(2, counts.correct); // AC and CA: the same set
    EXPECT_EQ(1, counts.wrong);
    EXPECT_EQ(2, counts.unanswered);

    const auto trueFalse = Exercise("pdt", {{"A", "对"}, {"B", "错"}}, "o2");
    // The correct id o2 is option B, so the first answer is right and the second wrong.
    const OptionCounts verdicts = CountAnswersByOption(*trueFalse, {Answer("甲", "B", "1"), Answer("乙", "A", "1")});
    EXPECT_EQ(L"对", verdicts.counts[0].first);
    EXPECT_EQ(L"错", verdicts.counts[1].first);
    EXPECT_EQ(1, verdicts.correct);
    EXPECT_EQ(1, verdicts.wrong);
}

} // namespace
