#pragma once

// Tests of the answer requests against the stand-in: the fixture teacher signed in, the lessons of class
// 7001 on Friday 2024-03-15 (today on the fixture's clock) stored, and the first with its four exercises.

#include "tests/support/ServiceFixture.h"

#include <functional>
#include <string>

namespace ServiceTesting {

// The Friday lesson's exercises: single choice (correct A), multiple choice (correct ABD), true/false
// (correct A), open question.
extern const char kSingleChoice[];
extern const char kMultipleChoice[];
extern const char kTrueFalse[];
extern const char kOpenQuestion[];
// The usage type the tests answer under.
extern const char kUsage[];

// The service's id of an option: the exercise id, "o" and the option's number (A is 1).
std::string OptionId(const std::string& xtid, char letter);

// Polls `done` every 20 ms for up to `milliseconds`.
bool WaitUntil(const std::function<bool()>& done, int milliseconds);

class AnswerServiceTest : public ServiceTest {
protected:
    void SetUp() override;

    // One student's answer to an exercise of the Friday lesson, given at 10:31 plus `second`.
    std::shared_ptr<AnswerInfo> Answer(const std::string& xtid, const std::string& uid, const std::string& letters,
                                       int second = 0);
    // Records the set of the answers as answered here and still to be sent (state "1"), also when it
    // was sent before.
    void RecordPendingSet(const AnswerList& answers);
    // The pending states in the test's store, as "xtid/bjid/kcid/sksylx".
    std::vector<std::string> PendingSets();
    XTInfo Exercise(const std::string& xtid);
};

} // namespace ServiceTesting
