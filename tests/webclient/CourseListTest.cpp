/*
 * Fetches a class's lessons for a day through QueryCourseList and checks the stored day
 * afterwards. Requests take readable dates, while the store is asked by class, teacher and the
 * epoch text of the day's start. A successful reply replaces that day alone, and an empty list
 * empties it. The failure tests compare the titles before and after, together with the error text
 * or the kind of failure. Async queries deliver these in the report's block, to be read after
 * waiting on the listener.
 */
#include "tests/support/ServiceFixture.h"

#include "foundation/DateUtils.h"
#include "foundation/StringUtils.h"
#include "webclient/Starters.h"

#include <map>

using namespace ServiceTesting;

namespace {

// Gives the key under which the store files a day's lessons, which is not the "2024-03-15" form
// that requests use.
std::string DayKey(int year, int month, int day)
{
    return Utils::ToDayStartEpochString(Utils::DateTime{year, month, day});
}

class CourseListTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        SignInTeacher();
    }

    // Takes a bare date and asks for it from its first to its last second, so neighbouring days
    // stay out of the range.
    bool FetchDay(const std::string& day)
    {
        return m_client->QueryCourseList(kClass60, day + " 00:00:00", day + " 23:59:59");
    }

    // Stored lessons of the class on a day, by id.
    std::map<std::string, std::shared_ptr<CourseInfo>> StoredDay(const std::string& dayKey)
    {
        CourseList courses;
        EXPECT_TRUE(m_store->LoadCourses(kClass60, kTeacherUid, dayKey, courses));
        std::map<std::string, std::shared_ptr<CourseInfo>> byId;
        // Keyed by id, so the sizes checked in the tests count distinct lessons, and the store's
        // order is lost.
        for (const auto& course : courses)
            byId[course->id] = course;
        return byId;
    }

    // Two loads hold different CourseInfo objects, and shared pointers compare by address, so maps
    // from StoredDay would differ even for equal lessons. Titles compare by value, but changes in
    // other fields go unnoticed.
    std::map<std::string, std::string> StoredTitles(const std::string& dayKey)
    {
        std::map<std::string, std::string> titles;
        for (const auto& entry : StoredDay(dayKey))
            titles[entry.first] = entry.second->title;
        return titles;
    }
};

} // namespace

TEST_F(CourseListTest, DaysLessonsArriveWithDecodedChineseTitles)
{
    ASSERT_TRUE(FetchDay(kFriday)) << m_client->GetLastErrorText();
    const auto day = StoredDay(DayKey(2024, 3, 15));
    ASSERT_EQ(4u, day.size());
    // The id reads as class 7001, day 20240315 and index 0, and the lesson's order is 0 as well.
    const auto& first = day.at("7001202403150");
    EXPECT_EQ("勾股定理 & 应用", first->title);
    EXPECT_EQ("0", first->lx);
    EXPECT_EQ("数学", first->xkname);
    EXPECT_EQ("第1节", first->ksname);
    EXPECT_EQ(kTeacherUid, first->uid);
    EXPECT_EQ(kTeacherUid, first->teacher_id);
    // The same day is kept twice: as the epoch key used for loading, and as the readable date in
    // skrq.
    EXPECT_EQ(DayKey(2024, 3, 15), first->date);
    EXPECT_EQ("2024-03-15", first->skrq);
    EXPECT_EQ(0, first->order);
    EXPECT_EQ("<春> 朱自清", day.at("7001202403151")->title);
    EXPECT_EQ("Unit 3 \"My Friends\"", day.at("7001202403152")->title);
    const auto& homework = day.at(kFridayHomework);
    EXPECT_EQ("1", homework->lx);
    EXPECT_EQ("作业：欧姆定律与电阻 €A", homework->title);
    EXPECT_EQ(3, homework->order);
}

TEST_F(CourseListTest, QueryCarriesEncodedTimesAndTheTeacher)
{
    ASSERT_TRUE(FetchDay(kFriday));
    const Json::Value request = Requests("/Course/lists")[0];
    // Spaces go out as %20 and colons as %3A. The uid is not an argument of the call; it comes
    // from the signed-in teacher.
    EXPECT_EQ("classid=7001&startTime=2024-03-15%2000%3A00%3A00&endTime=2024-03-15%2023%3A59%3A59&uid=10086",
              request["query"].asString());

    // Without an end time no "endTime" goes out; the service then gives the start's day.
    ASSERT_TRUE(m_client->QueryCourseList(kClass60, std::string(kFriday) + " 00:00:00", ""));
    const Json::Value second = Requests("/Course/lists")[1];
    EXPECT_EQ(std::string::npos, second["query"].asString().find("endTime"));
    EXPECT_EQ(4u, StoredDay(DayKey(2024, 3, 15)).size());
}

TEST_F(CourseListTest, SecondFetchReplacesTheDayAndLeavesOtherDays)
{
    ASSERT_TRUE(FetchDay("2024-03-14"));
    ASSERT_TRUE(FetchDay(kFriday));
    const auto thursday = StoredTitles(DayKey(2024, 3, 14));
    // Makes sure the final comparison of Thursday is not one between two empty maps.
    ASSERT_EQ(4u, thursday.size());

    // The revision drops the lesson with index 1 and retitles index 0, so the stored day must
    // shrink from four lessons to three.
    Control("revise", {{"classid", kClass60}, {"date", kFriday}});
    ASSERT_TRUE(FetchDay(kFriday));
    const auto friday = StoredTitles(DayKey(2024, 3, 15));
    ASSERT_EQ(3u, friday.size());
    EXPECT_EQ(0u, friday.count("7001202403151"));
    EXPECT_EQ("勾股定理 & 应用（修订1）", friday.at("7001202403150"));
    EXPECT_EQ(thursday, StoredTitles(DayKey(2024, 3, 14)));
}

TEST_F(CourseListTest, EmptyDayEmptiesTheStoredDay)
{
    const std::string sunday = DayKey(2024, 3, 17);
    // Put into the store directly, with the class, teacher and day that StoredDay searches by. The
    // size check after saving proves it can be found, so the later zero means it was removed.
    CourseList leftover = {std::make_shared<CourseInfo>()};
    leftover[0]->id = "stale";
    leftover[0]->bjid = kClass60;
    leftover[0]->teacher_id = kTeacherUid;
    leftover[0]->date = sunday;
    ASSERT_TRUE(m_store->SaveCourses(leftover));
    ASSERT_EQ(1u, StoredDay(sunday).size());

    // An empty list is a valid answer and counts as success, unlike the "no_data" case below,
    // which fails and keeps the day.
    EXPECT_TRUE(FetchDay(kSunday));
    EXPECT_EQ(0u, StoredDay(sunday).size());
}

// Every way the service can fail leaves the stored day as it was and gives the controller's text and
// why: a service out of reach, a token it no longer takes, or a refusal of its own.
TEST_F(CourseListTest, EveryFailureLeavesTheStoredDay)
{
    ASSERT_TRUE(FetchDay(kFriday));
    const std::string dayKey = DayKey(2024, 3, 15);
    const auto before = StoredTitles(dayKey);
    // With the service's day changed, a failed call that stored anything would show up as
    // different titles.
    Control("revise", {{"classid", kClass60}, {"date", kFriday}});

    const std::string network = Ansi("获取课程列表失败，请检查网络连接！");
    const std::string earlier = "earlier failure";
    struct Case {
        const char* mode;
        ServiceTesting::Fields extra;
        std::string expected; // "" : the JSON library's text, whatever it is
        RequestFailure failure;
    };
    // The "error" mode alone does not settle the kind: the reply with ret 40001 counts as a
    // refused token, the one with 40002 as a plain refusal, and both pass on the service's
    // message.
    const Case cases[] = {
        {"error", {}, Ansi("服务器繁忙，请稍后再试"), RequestFailure::kRefused},
        {"token_expired", {}, Ansi("登录已过期，请重新登录"), RequestFailure::kTokenRefused},
        {"error",
         {{"ret", "40001"}, {"msg", "Token无效，请重新登录"}},
         Ansi("Token无效，请重新登录"),
         RequestFailure::kTokenRefused},
        {"error", {{"ret", "40002"}, {"msg", "请求来源无效"}}, Ansi("请求来源无效"), RequestFailure::kRefused},
        {"drop", {}, network, RequestFailure::kUnreachable},
        {"truncate", {}, network, RequestFailure::kUnreachable},
        // Not JSON: the earlier failure stands, text and kind.
        {"malformed", {}, earlier, RequestFailure::kRefused},
        {"html", {}, earlier, RequestFailure::kRefused},
        {"bad_shape", {}, "", RequestFailure::kRefused},
        {"no_data", {}, Ansi("获取课程列表失败"), RequestFailure::kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.expected);
        Fault("/Course/lists", c.mode, 1, c.extra);
        // Also resets the kind to kRefused: "malformed" runs right after "truncate", which left
        // kUnreachable, and still expects kRefused.
        m_client->SetLastErrorText(earlier);
        EXPECT_FALSE(FetchDay(kFriday));
        if (c.expected.empty()) {
            EXPECT_NE(earlier, m_client->GetLastErrorText());
        } else {
            EXPECT_EQ(c.expected, m_client->GetLastErrorText());
        }
        EXPECT_EQ(c.failure, m_client->GetThreadFailure());
        EXPECT_EQ(before, StoredTitles(dayKey));
    }
}

// A "data" that is not a list, or a list of anything but lessons, says nothing about the day: the call
// fails in the program's words and the stored day stays.
TEST_F(CourseListTest, DataOfAnotherTypeFailsAndLeavesTheStoredDay)
{
    ASSERT_TRUE(FetchDay(kFriday));
    const std::string dayKey = DayKey(2024, 3, 15);
    const auto before = StoredTitles(dayKey);
    ASSERT_EQ(4u, before.size());
    // The last two look most like real data: a lesson one list too deep, and an object in place of
    // the list. JsonCpp iterates over an object's members as it does over a list, so the type
    // itself has to be checked.
    for (const char* data : {R"("7001202403150")", "0", "7001", "1.5", "true", "false", R"([1])", R"([null])",
                             R"(["lesson"])", R"([[{"id":"x"}]])", R"({"a":7})"}) {
        SCOPED_TRACE(data);
        Fault("/Course/lists", "data", 1, {{"data", data}});
        m_client->SetLastErrorText("earlier");
        EXPECT_FALSE(FetchDay(kFriday));
        EXPECT_EQ(Ansi("获取课程列表失败：服务器返回的数据格式有误"), m_client->GetLastErrorText());
        EXPECT_EQ(before, StoredTitles(dayKey));
    }
}

// An empty text and 31 February, which has the right form but is no calendar day, both fail on the
// client's side; the request count of zero proves that nothing was sent.
TEST_F(CourseListTest, StartThatIsNotADateIsRefusedBeforeSending)
{
    EXPECT_FALSE(m_client->QueryCourseList(kClass60, "", ""));
    EXPECT_FALSE(m_client->QueryCourseList(kClass60, "2024-02-31 00:00:00", ""));
    EXPECT_EQ(0u, Requests("/Course/lists").size());
    EXPECT_FALSE(m_client->GetLastErrorText().empty());
}

TEST_F(CourseListTest, AsyncQueryReportsWithItsBlock)
{
    ASSERT_TRUE(QueryCourseListAsync(*m_client, kClass60, std::string(kFriday) + " 00:00:00",
                                     std::string(kFriday) + " 23:59:59"));
    ASSERT_TRUE(m_listener->WaitFor(1, 20000));
    const auto report = m_listener->Reports()[0];
    EXPECT_EQ("courseList", report.kind);
    EXPECT_EQ(1, report.result);
    const auto* block = static_cast<CourseListQueryParam*>(report.block.get());
    EXPECT_EQ(kClass60, block->classid);
    // The kind is read from the block because the query ran on another thread; GetThreadFailure
    // here would speak for the test's own thread.
    EXPECT_EQ(RequestFailure::kNone, block->failure);
    EXPECT_EQ(4u, StoredDay(DayKey(2024, 3, 15)).size());
}

// A reply nested past the JSON reader's limit, through the lesson window's own call: the request thread
// reports a failure with a readable error, and the stored day stays.
TEST_F(CourseListTest, AsyncQueryOfAReplyNestedTooDeeplyReportsAFailure)
{
    ASSERT_TRUE(FetchDay(kFriday));
    const auto before = StoredTitles(DayKey(2024, 3, 15));
    std::string deep = R"({"ret":0,"data":[)";
    // The brackets balance, so the reply is well-formed and only its depth stops the reader.
    // JsonCpp throws past its nesting limit instead of returning a parse failure, and the request
    // thread must turn that into a report.
    deep += std::string(2100, '[') + std::string(2100, ']') + "]}";
    FaultBody("/Course/lists", deep, 1);

    ASSERT_TRUE(QueryCourseListAsync(*m_client, kClass60, std::string(kFriday) + " 00:00:00",
                                     std::string(kFriday) + " 23:59:59"));
    ASSERT_TRUE(m_listener->WaitFor(1, 20000));
    const auto report = m_listener->Reports()[0];
    EXPECT_EQ(0, report.result);
    EXPECT_EQ(Ansi("服务器返回的数据无法读取"), report.error);
    EXPECT_EQ(before, StoredTitles(DayKey(2024, 3, 15)));
}

// The report of a failed day says why with the request's own text, whatever the calling thread had.
TEST_F(CourseListTest, AsyncFailureReportsWhyInItsBlock)
{
    const struct {
        const char* mode;
        RequestFailure failure;
        std::string text;
    } cases[] = {
        {"token_expired", RequestFailure::kTokenRefused, Ansi("登录已过期，请重新登录")},
        {"drop", RequestFailure::kUnreachable, Ansi("获取课程列表失败，请检查网络连接！")},
        {"malformed", RequestFailure::kRefused, ""},
    };
    // Set on this thread only. The request threads must not pick it up, which is why "malformed",
    // having no text of its own, reports an empty one.
    m_client->SetLastErrorText("the calling thread's own failure");
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(cases[i].mode);
        Fault("/Course/lists", cases[i].mode, 1);
        ASSERT_TRUE(QueryCourseListAsync(*m_client, kClass60, std::string(kFriday) + " 00:00:00",
                                         std::string(kFriday) + " 23:59:59"));
        // Reports pile up over the loop, so case i waits for i + 1 of them and reads index i:
        // "drop" waits for two and reads the second. Waiting also ends each request before the
        // next fault is set.
        ASSERT_TRUE(m_listener->WaitFor(i + 1, 20000));
        const auto report = m_listener->Reports()[i];
        EXPECT_EQ(0, report.result);
        const auto* block = static_cast<CourseListQueryParam*>(report.block.get());
        EXPECT_EQ(cases[i].failure, block->failure);
        EXPECT_EQ(cases[i].text, block->error);
    }
}
