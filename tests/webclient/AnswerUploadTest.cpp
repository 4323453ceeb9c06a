/*
 * Exercises the client's upload of answers, open-question pictures and marks against a service
 * that the tests can slow down, break or hold. A test usually saves answers in the store or
 * records a set as pending, uploads it directly or through a worker, then compares what the
 * service took with what is still pending. Requests lists posts as soon as they arrive, while the
 * "uploads" control lists those the service has taken in, so a post being held shows up in the
 * first before the second. Faults are armed just before the request they should hit, and worker
 * results are read after WaitForWorkers.
 */
#include "tests/support/AnswerFixture.h"

#include "foundation/StringUtils.h"
#include "webclient/AnswerUpload.h"

using namespace ServiceTesting;

namespace {

class AnswerUploadTest : public AnswerServiceTest {
protected:
    // The list holds the same shared answers that the caller passed in, so a field changed
    // afterwards through the caller's pointer also changes in the set.
    std::shared_ptr<AnswerList> Set(std::initializer_list<std::shared_ptr<AnswerInfo>> answers)
    {
        return std::make_shared<AnswerList>(answers);
    }

    // Runs the upload directly and returns its result, so no wait for workers is needed. The block
    // borrows the client as a raw pointer, which the fixture keeps alive for the call.
    bool Upload(const std::shared_ptr<AnswerList>& answers)
    {
        AnswerUploadParam block;
        block.client = m_client.get();
        block.answers = answers;
        return m_client->UploadAnswers(block);
    }

    bool UploadPictures(const std::shared_ptr<AnswerList>& answers)
    {
        AnswerUploadParam block;
        block.client = m_client.get();
        block.answers = answers;
        return m_client->UploadWendtImages(block);
    }

    // Reads is_true back from the store, not from the object in memory, so it shows what an upload
    // really saved. The first stored answer with the same uid counts. "missing" matches none of
    // the expected states, so an absent answer fails with a readable message.
    std::string StoredIsTrue(const AnswerInfo& answer)
    {
        AnswerList stored;
        EXPECT_TRUE(m_store->LoadAnswers(answer, stored));
        for (const auto& a : stored) {
            if (a->uid == answer.uid)
                return a->is_true;
        }
        return "missing";
    }

    // An open-question answer of three pictures kept in the test's folder (one with a Chinese name).
    std::shared_ptr<AnswerInfo> WrittenAnswer(const std::string& uid, const std::string& isTrue)
    {
        // Collects the full paths as UTF-8 joined by ";", the form in which sxda carries several
        // pictures. The separator is put before each path except the first, so there is none at
        // the end.
        std::string paths;
        const wchar_t* names[] = {L"第一页.png", L"p2.jpg", L"p3.png"};
        for (const wchar_t* name : names) {
            // The uid prefix, as in "7001001_p2.jpg", keeps the files of two students apart when
            // one test creates both.
            const std::wstring fileName = Utils::Utf8ToWide(uid) + L"_" + name;
            const std::wstring file = m_folder.File(fileName);
            // The content includes the uid and so has a known length: "picture of 7001001" is 18
            // bytes, which a test can compare with the size the service received.
            EXPECT_TRUE(m_folder.Write(fileName, "picture of " + uid));
            paths += (paths.empty() ? "" : ";") + Utils::WideToUtf8(file);
        }
        auto answer = Answer(kOpenQuestion, uid, "");
        answer->sxda = paths;
        answer->is_true = isTrue;
        answer->flag = "1";
        // Saved after all fields are set, because the tests later read the state from the store.
        // Calling the helper again for the same uid puts is_true back to the value given.
        EXPECT_TRUE(m_store->SaveAnswer(*answer, true));
        return answer;
    }
};

} // namespace

TEST_F(AnswerUploadTest, FinishedRunReachesTheServiceOnceWithEveryField)
{
    auto first = Answer(kMultipleChoice, "7001001", "ABD", 5);
    // Form values are sent whole, whatever they hold.
    first->jieid = "330&x=1+2";
    // The three answers cover letters in order, no answer at all, and letters out of order. "DA"
    // must arrive as the options A, D.
    auto set = Set({first, Answer(kMultipleChoice, "7001002", ""), Answer(kMultipleChoice, "7001003", "DA", 9)});
    RecordPendingSet(*set);
    // Shows that the set really is pending first; without this, the empty list after the upload
    // would prove nothing.
    ASSERT_EQ(1u, PendingSets().size());

    ASSERT_TRUE(Upload(set)) << m_client->GetLastErrorText();

    const Json::Value uploads = Control("uploads", {{"kind", "answers"}})["data"];
    ASSERT_EQ(1u, uploads.size());
    const Json::Value& sent = uploads[0];
    EXPECT_EQ(kClass60, sent["classid"].asString());
    EXPECT_EQ(kFridayLesson, sent["kcid"].asString());
    // Form encoding has to escape this value: a bare "&" would end the field at "330", and a bare
    // "+" would be read as a space.
    EXPECT_EQ("330&x=1+2", sent["jieid"].asString());
    EXPECT_EQ(kUsage, sent["ytlx"].asString());
    EXPECT_EQ(kMultipleChoice, sent["xtid"].asString());
    EXPECT_EQ("1710469800", sent["start_time"].asString());
    const std::string x = kMultipleChoice;
    // Letters are not sent as such. Each is turned into the service's option id for this exercise,
    // and the ids are joined by commas.
    EXPECT_EQ(OptionId(x, 'A') + "," + OptionId(x, 'B') + "," + OptionId(x, 'D'), sent["zqda"].asString());
    // The student without an answer takes no index.
    ASSERT_EQ(2u, sent["answers"].size());
    EXPECT_EQ("7001001", sent["answers"][0]["uid"].asString());
    EXPECT_EQ(OptionId(x, 'A') + "," + OptionId(x, 'B') + "," + OptionId(x, 'D'),
              sent["answers"][0]["sxda"].asString());
    // The last argument of Answer is added in seconds to 1710469860: 5 gives 1710469865 here, and
    // 9 gives 1710469869 below.
    EXPECT_EQ("1710469865", sent["answers"][0]["answer_time"].asString());
    EXPECT_EQ("7001003", sent["answers"][1]["uid"].asString());
    EXPECT_EQ(OptionId(x, 'A') + "," + OptionId(x, 'D'), sent["answers"][1]["sxda"].asString());
    EXPECT_EQ("1710469869", sent["answers"][1]["answer_time"].asString());

    EXPECT_TRUE(PendingSets().empty());
    // Nothing is pending any more, so a resend sends nothing again.
    EXPECT_TRUE(ResendPendingUploads(m_client.get()));
    EXPECT_EQ(1u, Control("uploads", {{"kind", "answers"}})["data"].size());
}

TEST_F(AnswerUploadTest, SetSentWhileTheServiceFailsStaysPendingAndIsResentOnce)
{
    auto single = Set({Answer(kSingleChoice, "7001001", "A"), Answer(kSingleChoice, "7001002", "C")});
    auto multiple = Set({Answer(kMultipleChoice, "7001004", "AB")});
    RecordPendingSet(*single);
    RecordPendingSet(*multiple);

    // A way for the service to fail and the error text the client must then report. An empty text
    // means that only the failed result is checked.
    struct Case {
        const char* mode;
        std::string error;
    };
    const Case cases[] = {
        {"drop", Ansi("上传学生答题信息失败，请检查网络连接！")},
        {"error", Ansi("服务器繁忙，请稍后再试")},
        {"html", ""},
        {"malformed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The 1 limits the fault to one request, so the upload below uses it up and the later
        // resend meets a working service.
        Fault("/Class/answer", c.mode, 1);
        EXPECT_FALSE(Upload(single));
        if (!c.error.empty()) {
            EXPECT_EQ(c.error, m_client->GetLastErrorText());
        }
        // Both sets are still there: the failed upload kept its own, and the other has not been
        // tried yet.
        EXPECT_EQ(2u, PendingSets().size());
    }
    EXPECT_EQ(0u, Control("uploads", {{"kind", "answers"}})["data"].size());

    // The next online sign-in sends every pending set, in table order, once.
    SignInTeacher();
    // True here means only that the worker was started. What it sent can be read once
    // WaitForWorkers has returned.
    ASSERT_TRUE(ResendPendingUploadsAsync(m_client.get()));
    ASSERT_TRUE(m_client->WaitForWorkers(20000));
    const Json::Value uploads = Control("uploads", {{"kind", "answers"}})["data"];
    ASSERT_EQ(2u, uploads.size());
    EXPECT_EQ(kSingleChoice, uploads[0]["xtid"].asString());
    EXPECT_EQ(OptionId(kSingleChoice, 'C'), uploads[0]["answers"][1]["sxda"].asString());
    EXPECT_EQ(kMultipleChoice, uploads[1]["xtid"].asString());
    EXPECT_TRUE(PendingSets().empty());

    // With nothing pending a resend still succeeds, and the count of two below shows that it
    // posted nothing.
    ASSERT_TRUE(ResendPendingUploads(m_client.get()));
    EXPECT_EQ(2u, Control("uploads", {{"kind", "answers"}})["data"].size());
}

// A set whose exercise the store does not hold (a program killed before the lesson reached its file)
// cannot name the service's options: nothing is posted, and the set stays pending for a later upload.
TEST_F(AnswerUploadTest, ASetWhoseExerciseIsNotStoredIsNotPostedAndStaysPending)
{
    auto answer = Answer(kMultipleChoice, "7001001", "ABD");
    answer->xtid = "x-not-stored";
    auto set = Set({answer});
    // Recorded after xtid was changed, so the pending set carries the unknown exercise too.
    RecordPendingSet(*set);

    EXPECT_FALSE(Upload(set));
    EXPECT_EQ(0u, Control("uploads", {{"kind", "answers"}})["data"].size());
    EXPECT_EQ(1u, PendingSets().size());
}

TEST_F(AnswerUploadTest, StarterSendsNonEmptySetsOnly)
{
    // An empty list and a null one are both turned down by the return value, before any worker is
    // needed.
    EXPECT_FALSE(UploadAnswersAsync(std::make_shared<AnswerList>(), m_client.get()));
    EXPECT_FALSE(UploadAnswersAsync(nullptr, m_client.get()));
    auto set = Set({Answer(kTrueFalse, "7001001", "B")});
    RecordPendingSet(*set);
    ASSERT_TRUE(UploadAnswersAsync(set, m_client.get()));
    ASSERT_TRUE(m_client->WaitForWorkers(20000));
    const Json::Value uploads = Control("uploads", {{"kind", "answers"}})["data"];
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(OptionId(kTrueFalse, 'B'), uploads[0]["answers"][0]["sxda"].asString());
    EXPECT_TRUE(PendingSets().empty());
}

TEST_F(AnswerUploadTest, OpenQuestionPicturesArePostedOneByOneAndMarkedOnlyWhenAllArrived)
{
    auto answer = WrittenAnswer("7001001", "1");
    ASSERT_TRUE(UploadPictures(Set({answer}))) << m_client->GetLastErrorText();

    const Json::Value posts = Control("uploads", {{"kind", "wendt"}})["data"];
    ASSERT_EQ(3u, posts.size());
    // fileorder is the number of pictures, then the position counted from 1: "3_2" is the second
    // of three.
    const char* orders[] = {"3_1", "3_2", "3_3"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(orders[i], posts[i]["fileorder"].asString());
        EXPECT_EQ("7001001", posts[i]["uid"].asString());
        EXPECT_EQ(kOpenQuestion, posts[i]["xtid"].asString());
        EXPECT_EQ("1", posts[i]["flag"].asString());
        EXPECT_EQ(kClass60, posts[i]["classid"].asString());
        EXPECT_EQ("1710469860", posts[i]["answer_time"].asString());
        ASSERT_TRUE(posts[i]["file"].isObject());
        EXPECT_EQ(std::string("picture of 7001001").size(), posts[i]["file"]["size"].asUInt());
    }
    // Success keeps the two starting states apart: an answer saved with "1" becomes "3", while one
    // saved with "0" becomes "2", as the tests below show.
    EXPECT_EQ("3", StoredIsTrue(*answer));
    AnswerList unmarked;
    ASSERT_TRUE(m_store->LoadUnmarkedOpenAnswers(unmarked));
    EXPECT_TRUE(unmarked.empty());
}

TEST_F(AnswerUploadTest, PictureThatFailsStopsItsAnswerAndLeavesItPending)
{
    struct Case {
        const char* mode;
        int after;
    };
    // A lost connection on the second picture, and a refusal on the first.
    const Case cases[] = {{"drop", 1}, {"error", 0}};
    // The service's list of uploads grows across both cases, so the expected count is a running
    // total.
    int posted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both answers are saved again with "0" in each round, which undoes the "2" that the
        // second one reached in the round before.
        auto failing = WrittenAnswer("7001002", "0");
        auto next = WrittenAnswer("7001003", "0");
        Fault("/Exercises/wendt", c.mode, 1, {{"after", std::to_string(c.after)}});
        EXPECT_FALSE(UploadPictures(Set({failing, next})));
        // The failing answer's later pictures are not posted; the next answer still goes.
        posted += c.after + 3;
        // The dropped connection lets one picture through before it, plus three of the next
        // answer, making 4. The refusal lets none through, plus three, making 7.
        EXPECT_EQ(static_cast<unsigned>(posted), Control("uploads", {{"kind", "wendt"}})["data"].size());
        EXPECT_EQ("0", StoredIsTrue(*failing));
        EXPECT_EQ("2", StoredIsTrue(*next));
        AnswerList unmarked;
        ASSERT_TRUE(m_store->LoadUnmarkedOpenAnswers(unmarked));
        ASSERT_EQ(1u, unmarked.size());
        EXPECT_EQ("7001002", unmarked[0]->uid);
    }

    // The resend after the next sign-in posts the pending answer's pictures and settles it.
    ASSERT_TRUE(ResendPendingUploads(m_client.get()));
    AnswerList unmarked;
    ASSERT_TRUE(m_store->LoadUnmarkedOpenAnswers(unmarked));
    EXPECT_TRUE(unmarked.empty());
}

TEST_F(AnswerUploadTest, PictureWhoseFileIsGoneIsPostedWithoutFile)
{
    auto answer = Answer(kOpenQuestion, "7001005", "");
    // The path names a file that is never written. It still counts as a picture, hence "1_1"
    // below.
    answer->sxda = Utils::WideToUtf8(m_folder.File(L"gone.png"));
    ASSERT_TRUE(m_store->SaveAnswer(*answer, true));
    ASSERT_TRUE(UploadPictures(Set({answer})));
    const Json::Value posts = Control("uploads", {{"kind", "wendt"}})["data"];
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ("1_1", posts[0]["fileorder"].asString());
    EXPECT_TRUE(posts[0]["file"].isNull());
    // The post without a file counts as a success, so a lost picture does not keep its answer
    // pending.
    EXPECT_EQ("2", StoredIsTrue(*answer));
}

TEST_F(AnswerUploadTest, MarkReachesTheServiceOrReportsItsFailure)
{
    auto answer = Answer(kOpenQuestion, "7001006", "");
    answer->flag = "1";
    AnswerUploadParam block;
    block.answer = answer;
    ASSERT_TRUE(m_client->UpdateWendtFlag(block));
    const Json::Value flags = Control("uploads", {{"kind", "flags"}})["data"];
    ASSERT_EQ(1u, flags.size());
    EXPECT_EQ("7001006", flags[0]["uid"].asString());
    EXPECT_EQ(kOpenQuestion, flags[0]["xtid"].asString());
    EXPECT_EQ(kClass60, flags[0]["classid"].asString());
    EXPECT_EQ(kUsage, flags[0]["ytlx"].asString());
    EXPECT_EQ("1", flags[0]["flag"].asString());

    Fault("/Exercises/flag", "drop", 1);
    EXPECT_FALSE(m_client->UpdateWendtFlag(block));
    EXPECT_EQ(Ansi("向服务器更新问答题标记命令失败，请检查网络连接！"), m_client->GetLastErrorText());

    // accepted starts as true so that a callback that never ran cannot pass for a refusal, and
    // calls shows that it ran exactly once. The worker writes here through a raw pointer, so the
    // struct must outlive it.
    struct Outcome {
        bool accepted = true;
        int calls = 0;
    } outcome;
    Fault("/Exercises/flag", "error", 1);
    // Starting succeeds even though the service will refuse the mark; the refusal reaches the
    // caller through the callback.
    ASSERT_TRUE(UpdateWendtFlagAsync(
        m_client.get(), answer,
        [](bool accepted, const AnswerInfo&, void* owner) {
            auto* o = static_cast<Outcome*>(owner);
            o->accepted = accepted;
            ++o->calls;
        },
        &outcome));
    ASSERT_TRUE(m_client->WaitForWorkers(20000));
    EXPECT_EQ(1, outcome.calls);
    EXPECT_FALSE(outcome.accepted);
}

TEST_F(AnswerUploadTest, EarlierRunsLateSuccessLeavesTheNewerRunPendingUntilItIsSent)
{
    auto run1 = Set({Answer(kSingleChoice, "7001001", "A"), Answer(kSingleChoice, "7001002", "B")});
    RecordPendingSet(*run1);
    // Run 1's post is answered late, though within the request's limit.
    Fault("/Class/answer", "slow", 1, {{"delay", "3"}});
    ASSERT_TRUE(UploadAnswersAsync(run1, m_client.get()));
    // Run 1's post must have arrived before the next fault is armed. Otherwise that post could
    // take the drop meant for run 2.
    ASSERT_TRUE(WaitUntil([] { return Requests("/Class/answer").size() == 1; }, 10000));

    // Meanwhile a second run of the exercise ends, in which one student changed the answer, and its
    // post fails.
    auto changed = Answer(kSingleChoice, "7001002", "C", 70);
    // The offset of 70 puts the answer at 1710469930, ten seconds after this new start. The other
    // student's answer is the same object as in run 1, with its old start time.
    changed->start_time = "1710469920";
    auto run2 = Set({run1->front(), changed});
    RecordPendingSet(*run2);
    Fault("/Class/answer", "drop", 1);
    EXPECT_FALSE(Upload(run2));
    ASSERT_TRUE(m_client->WaitForWorkers(20000));
    // The one upload is run 1's late success. It must not clear the pending set, which by now
    // belongs to run 2.
    ASSERT_EQ(1u, Control("uploads", {{"kind", "answers"}})["data"].size());
    EXPECT_EQ(1u, PendingSets().size());

    // The resend sends the second run whole.
    ASSERT_TRUE(ResendPendingUploads(m_client.get()));
    const Json::Value uploads = Control("uploads", {{"kind", "answers"}})["data"];
    ASSERT_EQ(2u, uploads.size());
    ASSERT_EQ(2u, uploads[1]["answers"].size());
    EXPECT_EQ(OptionId(kSingleChoice, 'A'), uploads[1]["answers"][0]["sxda"].asString());
    EXPECT_EQ(OptionId(kSingleChoice, 'C'), uploads[1]["answers"][1]["sxda"].asString());
    EXPECT_TRUE(PendingSets().empty());
}

TEST_F(AnswerUploadTest, ClearerPhotoThatFailsStaysPendingWhenTheFirstSucceedsLate)
{
    auto first = WrittenAnswer("7001004", "0");
    // The first photo's first picture is answered late, though within the upload's limits.
    Fault("/Exercises/wendt", "slow", 1, {{"delay", "3"}});
    ASSERT_TRUE(UploadWendtImagesCopyAsync(m_client.get(), first));
    // While the first picture waits for its reply, the worker has not gone on to the second, so
    // the drop armed below hits the clearer photo.
    ASSERT_TRUE(WaitUntil([] { return Requests("/Exercises/wendt").size() == 1; }, 10000));

    // The student sends a clearer photo, whose post fails.
    auto clearer = Answer(kOpenQuestion, "7001004", "", 40);
    ASSERT_TRUE(m_folder.Write(L"clearer.png", "clearer picture"));
    clearer->sxda = Utils::WideToUtf8(m_folder.File(L"clearer.png"));
    ASSERT_TRUE(m_store->SaveAnswer(*clearer, true));
    Fault("/Exercises/wendt", "drop", 1);
    EXPECT_FALSE(UploadPictures(Set({clearer})));
    ASSERT_TRUE(m_client->WaitForWorkers(20000));
    // These are the first photo's three pictures. Their late success must not settle the answer,
    // since the stored one now names the clearer photo.
    ASSERT_EQ(3u, Control("uploads", {{"kind", "wendt"}})["data"].size());
    EXPECT_EQ("0", StoredIsTrue(*clearer));

    // The resend posts the clearer photo and settles it.
    ASSERT_TRUE(ResendPendingUploads(m_client.get()));
    const Json::Value posts = Control("uploads", {{"kind", "wendt"}})["data"];
    ASSERT_EQ(4u, posts.size());
    EXPECT_EQ(std::string("clearer picture").size(), posts[3]["file"]["size"].asUInt());
    EXPECT_EQ("2", StoredIsTrue(*clearer));
}

TEST_F(AnswerUploadTest, PictureAtATrickleThatKeepsMovingIsUploaded)
{
    // 5 MB that the service takes in 64 KiB every 0.2 s: about 16 s in all, none of them without bytes.
    std::string picture(5 * 1024 * 1024, '\0');
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 31 + 7);
    ASSERT_TRUE(m_folder.Write(L"large.png", picture));
    auto answer = Answer(kOpenQuestion, "7001009", "");
    answer->sxda = Utils::WideToUtf8(m_folder.File(L"large.png"));
    ASSERT_TRUE(m_store->SaveAnswer(*answer, true));
    // 5 MB in pieces of 64 KiB makes 80 pieces, and 80 times 0.2 s gives the 16 s. A limit on the
    // total time shorter than that would fail this upload, while a limit on silence would not.
    Fault("/Exercises/wendt", "slow_body", 1, {{"delay", "0.2"}, {"chunk", std::to_string(64 * 1024)}});

    ASSERT_TRUE(UploadPictures(Set({answer}))) << m_client->GetLastErrorText();
    const Json::Value posts = Control("uploads", {{"kind", "wendt"}})["data"];
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ(picture.size(), posts[0]["file"]["size"].asUInt());
    EXPECT_EQ("2", StoredIsTrue(*answer));
}

TEST_F(AnswerUploadTest, ClientDestroyedMidUploadEndsThePostInFlightAndPostsNoMore)
{
    auto answer = WrittenAnswer("7001007", "0");
    // Every picture is held until the test lets it go.
    Control("gate", {{"route", "/Exercises/wendt"}, {"hold", "60"}});
    ASSERT_TRUE(UploadWendtImagesCopyAsync(m_client.get(), answer));
    ASSERT_TRUE(WaitUntil([] { return Requests("/Exercises/wendt").size() == 1; }, 10000));

    // Destroying the client has to end the worker while its post is still held. From here on the
    // test uses only the store and the service.
    m_client.reset();
    // Opening the gate returns how many posts it was still holding. At least one means that the
    // client was gone before any reply could come.
    EXPECT_GE(Control("open", {{"route", "/Exercises/wendt"}})["data"].asInt(), 1) << "the client waited for the reply";
    // The worker has ended with the client: no later picture went out.
    EXPECT_EQ(1u, Requests("/Exercises/wendt").size());
    // The cut-off upload leaves the answer at "0", so it can be sent again later.
    EXPECT_EQ("0", StoredIsTrue(*answer));
    // The service finishes the picture it was given before the next test resets it.
    EXPECT_TRUE(WaitUntil([] { return Control("uploads", {{"kind", "wendt"}})["data"].size() == 1; }, 10000));
}
