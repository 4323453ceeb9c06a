/*
 * Runs the teacher's lesson sending, homework counts and race result uploads against the test
 * service and a local store. Each test prepares the service with Control or Fault, calls the
 * client directly or through an Async function, and then compares what the service received with
 * what the store and the query block hold. Async calls hand their work to a worker, so
 * WaitForWorkers has to come before their results are read. Callbacks are counted through the
 * owner pointer in the query block.
 */
#include "tests/support/ServiceFixture.h"

#include "webclient/LessonSending.h"

#include "datastore/DbManager.h"
#include "foundation/DateUtils.h"

#include <algorithm>
#include <atomic>

using namespace ServiceTesting;

namespace {

class LessonSendingTest : public ServiceTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since signing in uses what it sets up.
        ServiceTest::SetUp();
        SignInTeacher();
    }

    // Only the student and the time vary; the remaining fields are fixed, so that the upload test
    // can recognise them in what the service received.
    std::shared_ptr<RaceRandomInfo> RaceRecord(const std::string& uid, const std::string& time)
    {
        auto record = std::make_shared<RaceRandomInfo>();
        record->uid = uid;
        record->zyid = "x70012024031500";
        record->zytype = "2";
        record->classid = kClass60;
        record->schoolid = "501";
        record->kcid = kFridayLesson;
        record->type = "1";
        record->create_time = time;
        return record;
    }
};

// The counter is atomic because an asynchronous query may run its callback on a worker thread
// while the test thread reads it.
struct Calls {
    std::atomic<int> count{0};
};

// One template serves the callback of each block type. The owner pointer comes back as the test
// set it in the block, so it must point to a Calls object that outlives the request.
template<typename Block> void CountCall(Block*, void* owner)
{
    ++static_cast<Calls*>(owner)->count;
}

} // namespace

TEST_F(LessonSendingTest, UnsentLessonsAreListedAndTheChosenOnesSent)
{
    Control("today", {{"date", kFriday}});
    Calls calls;
    LessonInfoCheckParam query;
    query.owner = &calls;
    query.callback = &CountCall<LessonInfoCheckParam>;
    query.classid = kClass60;
    ASSERT_EQ(0, m_client->QueryUnsentLessons(query)) << m_client->GetLastErrorText();
    EXPECT_EQ(1, calls.count.load());
    // Keeps the first answer, since the later queries reuse the same block and replace its list.
    const LessonList lessons = query.lessons;
    ASSERT_EQ(4u, lessons.size());
    EXPECT_EQ(kFridayLesson, lessons[0]->kcid);
    EXPECT_EQ(kClass60, lessons[0]->bjid);
    EXPECT_FALSE(lessons[0]->title.empty());

    // Nothing chosen: nothing is sent.
    LessonInfoCheckParam none;
    none.classid = kClass60;
    none.lessons = lessons;
    EXPECT_EQ(1, m_client->SendLessons(none));
    EXPECT_EQ(0u, Requests("/Course/send").size());

    // The first and third of the four lessons are marked. Leaving a gap shows that the selection
    // goes by the is_push mark and not by position.
    lessons[0]->is_push = "1";
    lessons[2]->is_push = "1";
    std::unique_ptr<LessonInfoCheckParam> send(new LessonInfoCheckParam);
    send->classid = kClass60;
    send->lessons = lessons;
    ASSERT_TRUE(SendLessonsAsync(m_client.get(), std::move(send)));
    // The upload runs on a worker that now owns the block; the service can be asked for the sent
    // lessons only after it has finished.
    ASSERT_TRUE(m_client->WaitForWorkers(20000));
    const Json::Value sent = Control("uploads", {{"kind", "sent_lessons"}})["data"];
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(lessons[0]->kcid, sent[0]["kcid"].asString());
    EXPECT_EQ(lessons[2]->kcid, sent[1]["kcid"].asString());

    // The two lessons just sent are no longer listed: 4 - 2 = 2. This successful query also makes
    // the second callback.
    ASSERT_EQ(0, m_client->QueryUnsentLessons(query));
    EXPECT_EQ(2u, query.lessons.size());

    // A day without lessons gives no callback and leaves the list alone.
    Control("today", {{"date", kSunday}});
    EXPECT_EQ(1, m_client->QueryUnsentLessons(query));
    EXPECT_EQ(2u, query.lessons.size());
    EXPECT_EQ(2, calls.count.load());
}

// The service sends titles with character references ("&lt;春&gt;", "&quot;", "&#8364;"): the unsent
// lessons read exactly as the day's lesson cards show the same lessons.
TEST_F(LessonSendingTest, UnsentLessonTitlesAreDecodedAsTheLessonCardsShowThem)
{
    Control("today", {{"date", kFriday}});
    // Puts the day's lesson cards into the store, where they are loaded from below for the
    // comparison.
    ASSERT_TRUE(m_client->QueryCourseList(kClass60, std::string(kFriday) + " 00:00:00", ""))
        << m_client->GetLastErrorText();
    CourseList cards;
    // The store finds a day's cards by class, teacher and the start of that day as epoch text.
    ASSERT_TRUE(
        m_store->LoadCourses(kClass60, kTeacherUid, Utils::ToDayStartEpochString(Utils::DateTime{2024, 3, 15}), cards));
    LessonInfoCheckParam query;
    query.classid = kClass60;
    ASSERT_EQ(0, m_client->QueryUnsentLessons(query)) << m_client->GetLastErrorText();
    const LessonList lessons = query.lessons;
    ASSERT_FALSE(lessons.empty());
    // Counts titles that really contain a decoded character. Without it the comparison would also
    // pass on a day whose titles hold no references at all.
    int withReference = 0;
    for (const auto& lesson : lessons) {
        // The two lists are matched by id, so their order does not matter.
        const auto card = std::find_if(cards.begin(), cards.end(),
                                       [&](const std::shared_ptr<CourseInfo>& c) { return c->id == lesson->kcid; });
        ASSERT_NE(cards.end(), card) << lesson->kcid;
        EXPECT_EQ((*card)->title, lesson->title);
        if ((*card)->title.find_first_of("<\"&") != std::string::npos)
            ++withReference;
    }
    EXPECT_GT(withReference, 0) << "the day's titles carry character references";
}

// A list of unsent lessons or of handed-in counts that is no list fails its request in the program's
// words, with no callback: the teacher is offered nothing and the store keeps its counts. A lesson listed
// twice is offered once, with its last listing.
TEST_F(LessonSendingTest, ListsOfAnotherTypeFailAndRepeatedLessonsAreOfferedOnce)
{
    Control("today", {{"date", kFriday}});
    ASSERT_TRUE(m_client->QueryCourseList(kClass60, std::string(kFriday) + " 00:00:00", ""));
    // A known count is stored first, so that a rejected reply which still wrote something would
    // show up at the end.
    ASSERT_TRUE(m_store->SetSubmitCount(kFridayHomework, kTeacherUid, "12"));
    struct Case {
        const char* route;
        const char* mode;
        const char* data;
        const char* error;
    };
    // The data column is the raw JSON put into the reply. Both routes get a bare value and a
    // single object where a list belongs, and a list whose element has a field of an unusable
    // type. The "no_data" row expects the shorter message, without the part about the format.
    const Case cases[] = {
        {"/Course/noSend", "data", R"("7001202403150")", "查询未发送课程信息失败：服务器返回的数据格式有误"},
        {"/Course/noSend", "data", "7", "查询未发送课程信息失败：服务器返回的数据格式有误"},
        {"/Course/noSend", "data", R"({"kcid":"7001202403150"})", "查询未发送课程信息失败：服务器返回的数据格式有误"},
        {"/Course/noSend", "data", R"([{"kcid":true}])", "查询未发送课程信息失败：服务器返回的数据格式有误"},
        {"/Course/noSend", "no_data", "", "查询未发送课程信息失败"},
        {"/Homework/finishCount", "data", R"("30")", "查询学生作业提交人数失败：服务器返回的数据格式有误"},
        {"/Homework/finishCount", "data", R"({"kcid":"7001202403159","count":"30"})",
         "查询学生作业提交人数失败：服务器返回的数据格式有误"},
        {"/Homework/finishCount", "data", R"([{"kcid":"7001202403159","count":30.5}])",
         "查询学生作业提交人数失败：服务器返回的数据格式有误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + c.data);
        Fields extra;
        // An empty data column means that the fault gets no data field at all, which is not the
        // same as an empty one.
        if (*c.data)
            extra.emplace_back("data", c.data);
        Fault(c.route, c.mode, 1, extra);
        // An older error text is planted so that the final check can pass only if this request set
        // its own.
        m_client->SetLastErrorText("earlier");
        Calls calls;
        // The two queries report failure differently: the lesson query returns 1 and the homework
        // query returns false.
        if (std::string(c.route) == "/Course/noSend") {
            LessonInfoCheckParam query;
            query.owner = &calls;
            query.callback = &CountCall<LessonInfoCheckParam>;
            query.classid = kClass60;
            EXPECT_EQ(1, m_client->QueryUnsentLessons(query));
            EXPECT_TRUE(query.lessons.empty());
        } else {
            HomeworkFinCntQuery query;
            query.owner = &calls;
            query.callback = &CountCall<HomeworkFinCntQuery>;
            query.homeworkIds = std::make_shared<std::vector<std::string>>(std::vector<std::string>{kFridayHomework});
            EXPECT_FALSE(m_client->QueryHomeworkFinishCount(query));
        }
        EXPECT_EQ(0, calls.count.load());
        // The expected text is converted with Ansi because the client's error text is not compared
        // as UTF-8.
        EXPECT_EQ(Ansi(c.error), m_client->GetLastErrorText());
    }
    EXPECT_EQ("12", m_store->GetSubmitCount(kFridayHomework, kTeacherUid));

    Fault("/Course/noSend", "data", 1,
          {{"data",
            R"([{"kcid":"7001202403150","title":"旧"},{"kcid":"7001202403151","title":"二"},)"
            R"({"kcid":"7001202403150","title":"新"}])"}});
    LessonInfoCheckParam query;
    query.classid = kClass60;
    ASSERT_EQ(0, m_client->QueryUnsentLessons(query)) << m_client->GetLastErrorText();
    std::vector<std::string> offered;
    for (const auto& lesson : query.lessons)
        offered.push_back(lesson->kcid + " " + lesson->title);
    // Lesson 7001202403150 comes first and third in the reply. It keeps its first place but takes
    // the title of its last listing, so three entries give two lessons.
    EXPECT_EQ((std::vector<std::string>{"7001202403150 新", "7001202403151 二"}), offered);
}

TEST_F(LessonSendingTest, HomeworkCountsGoIntoTheStore)
{
    ASSERT_TRUE(m_client->QueryCourseList(kClass60, std::string(kFriday) + " 00:00:00", ""))
        << m_client->GetLastErrorText();
    // The service is told that 30 students have handed in this homework; the same number must
    // arrive in the store as text.
    Control("submitted", {{"hwid", kFridayHomework}, {"count", "30"}});
    Calls calls;
    std::unique_ptr<HomeworkFinCntQuery> block(new HomeworkFinCntQuery);
    block->owner = &calls;
    block->callback = &CountCall<HomeworkFinCntQuery>;
    block->homeworkIds = std::make_shared<std::vector<std::string>>(std::vector<std::string>{kFridayHomework});
    ASSERT_TRUE(QueryHomeworkFinishCountAsync(m_client.get(), std::move(block)));
    ASSERT_TRUE(m_client->WaitForWorkers(20000));
    EXPECT_EQ(1, calls.count.load());
    EXPECT_EQ("30", m_store->GetSubmitCount(kFridayHomework, kTeacherUid));
    // "%5B%5D" is the escaped "[]", so the ids travel as a form array named hwid.
    EXPECT_EQ("hwid%5B%5D=" + std::string(kFridayHomework), Requests("/Homework/finishCount")[0]["query"].asString());

    // No homework asked for: the service lists none and nothing is reported.
    HomeworkFinCntQuery none;
    none.owner = &calls;
    none.callback = &CountCall<HomeworkFinCntQuery>;
    // An empty answer counts as failure, and the callback count stays at the 1 reached above.
    EXPECT_FALSE(m_client->QueryHomeworkFinishCount(none));
    EXPECT_EQ(1, calls.count.load());
}

TEST_F(LessonSendingTest, RaceResultsLeaveTheStoreOnlyOnceSent)
{
    // The same records are first saved in the store and then uploaded, so their removal can be
    // tied to the upload.
    auto records = std::make_shared<RaceRandomList>(
        RaceRandomList{RaceRecord("7001001", "1710469900"), RaceRecord("7001002", "1710469960")});
    for (const auto& record : *records)
        ASSERT_TRUE(m_store->AddRaceRandomRecord(*record));

    RaceRandomInfoThParam block;
    block.records = records;
    // The first upload is made to fail on its POST. Both records must still be in the store, or
    // the results would be lost.
    Fault("/Class/answering", "drop", 1, {{"method", "POST"}});
    EXPECT_EQ(1, m_client->UploadRaceRandom(block));
    RaceRandomList stored;
    ASSERT_TRUE(m_store->LoadRaceRandomRecords(stored));
    EXPECT_EQ(2u, stored.size());

    // An empty list is refused at the call, so no worker has to be waited for here.
    EXPECT_FALSE(UploadRaceRandomAsync(m_client.get(), std::make_shared<RaceRandomList>()));
    ASSERT_TRUE(UploadRaceRandomAsync(m_client.get(), records));
    ASSERT_TRUE(m_client->WaitForWorkers(20000));
    const Json::Value sent = Control("uploads", {{"kind", "race_results"}})["data"];
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("7001001", sent[0]["uid"].asString());
    EXPECT_EQ("501", sent[0]["schoolid"].asString());
    EXPECT_EQ("x70012024031500", sent[0]["zyid"].asString());
    EXPECT_EQ("1710469960", sent[1]["create_time"].asString());
    // The dropped attempt may be among the recorded requests, so the body is taken from the last
    // one.
    const Json::Value posts = Requests("/Class/answering");
    const std::string body = posts[posts.size() - 1]["body"].asString();
    // Fields are joined by '&' with none left over after the last record.
    EXPECT_NE('&', body.back());
    // The list still holds the two records loaded before, so its being empty afterwards also shows
    // that loading replaces the old contents.
    ASSERT_TRUE(m_store->LoadRaceRandomRecords(stored));
    EXPECT_TRUE(stored.empty());
}
