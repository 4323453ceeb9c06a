#pragma once
// The question types an exercise's `tx` and an answer's `xtlx` hold, as the service names them.

namespace QuestionType {

constexpr char kSingleChoice[] = "danxt";
constexpr char kMultipleChoice[] = "duoxt";
constexpr char kTrueFalse[] = "pdt";
// Answered in writing or with pictures: no options.
constexpr char kOpen[] = "wendt";

} // namespace QuestionType
