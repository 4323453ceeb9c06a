/*
 * Fetches a class's student list through the web client and checks three things after the call:
 * the list handed back, the rows in the store and the error text. The tests run signed in as the
 * teacher, and Stored reads the rows back from the store, so a list that was returned but not
 * saved does not pass. The failure tests first load the full class, then arm one fault for the
 * next request, because a fault can only be seen to keep or clear something that was there before.
 */
#include "tests/support/ServiceFixture.h"

#include "foundation/StringUtils.h"

#include <set>

using namespace ServiceTesting;

namespace {

class StudentsTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        SignInTeacher();
    }

    // Uses EXPECT, not ASSERT, because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns one. After a failed load the caller's own size check still
    // runs.
    StudentList Stored(const std::string& classId)
    {
        StudentList students;
        EXPECT_TRUE(m_store->LoadStudents(classId, students, false));
        return students;
    }
};

} // namespace

TEST_F(StudentsTest, ClassOfSixtyArrivesWithNamesAndCards)
{
    StudentList students;
    ASSERT_TRUE(m_client->QueryClassStudents(nullptr, students, kClass60)) << m_client->GetLastErrorText();
    // Must stop the test here: the lines below index entries 0 and 59.
    ASSERT_EQ(60u, students.size());
    EXPECT_EQ("7001001", students[0]->uid);
    EXPECT_EQ("沈天佑", students[0]->realname);
    EXPECT_EQ("孙思雨", students[59]->realname);
    EXPECT_EQ("1500700101", students[0]->card);
    EXPECT_EQ("", students[0]->localurl);

    const StudentList stored = Stored(kClass60);
    ASSERT_EQ(60u, stored.size());
    std::set<std::string> cards;
    for (const auto& student : stored) {
        // A name with broken UTF-8 would not survive the trip to wide characters and back
        // unchanged, so equality shows whole characters were stored.
        EXPECT_EQ(student->realname, Utils::WideToUtf8(Utils::Utf8ToWide(student->realname)));
        EXPECT_FALSE(student->realname.empty());
        cards.insert(student->card);
    }
    // Sixty entries in the set mean that no two students share a card number.
    EXPECT_EQ(60u, cards.size());
    // The card is text in the record but a number in this lookup, which gives back the uid.
    EXPECT_EQ("7001001", m_store->FindStudentByCardNumber(kClass60, 1500700101u));

    const Json::Value request = Requests("/Class/students")[0];
    EXPECT_EQ("classid=7001&last_time=0", request["query"].asString());
}

TEST_F(StudentsTest, FailuresKeepTheStoredStudents)
{
    StudentList students;
    // Fills both the store and the caller's list, so the checks below can tell a cleared list and
    // kept rows from ones that were never filled.
    ASSERT_TRUE(m_client->QueryClassStudents(nullptr, students, kClass60));
    const std::string network = Ansi("获取学生列表失败！，请检查网络连接！");
    struct Case {
        const char* mode;
        std::string expected;
    };
    // An empty expected text means the message is not checked for that mode. The error mode shows
    // the service's own words, while drop and truncate share the network text.
    const Case cases[] = {
        {"error", Ansi("服务器繁忙，请稍后再试")},
        {"drop", network},
        {"truncate", network},
        {"malformed", ""},
        {"html", ""},
        {"no_data", ""},
        {"bad_shape", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Fault("/Class/students", c.mode, 1);
        EXPECT_FALSE(m_client->QueryClassStudents(nullptr, students, kClass60));
        if (!c.expected.empty()) {
            EXPECT_EQ(c.expected, m_client->GetLastErrorText());
        }
        EXPECT_TRUE(students.empty());
        EXPECT_EQ(60u, Stored(kClass60).size());
    }
}

TEST_F(StudentsTest, StopRequestedDuringTheRequestWritesNothing)
{
    Utils::CThreadRunCtrol runCtrl;
    // The stop is set before the call, yet one request is still counted below: the stop takes
    // effect after the request and before the store is written.
    runCtrl.SetState(Utils::kRunStateStop);
    StudentList students;
    EXPECT_FALSE(m_client->QueryClassStudents(&runCtrl, students, "7002"));
    EXPECT_EQ(1u, Requests("/Class/students").size());
    EXPECT_TRUE(Stored("7002").empty());
}

TEST_F(StudentsTest, UnknownClassGivesTheServiceMessage)
{
    StudentList students;
    EXPECT_FALSE(m_client->QueryClassStudents(nullptr, students, "7999"));
    // The service's text arrives bare, without the 获取学生列表失败！ lead that the program puts before its
    // own messages.
    EXPECT_EQ(Ansi("班级不存在"), m_client->GetLastErrorText());
}

// Replies the service should never send, through the client into the store: a list that is no list of
// students is refused in the program's words and the class keeps its students; a student listed twice
// is one row, the last listing's; a name that is not UTF-8 is stored as text.
TEST_F(StudentsTest, MalformedListsAreRefusedAndRepeatedStudentsStoredOnce)
{
    StudentList students;
    ASSERT_TRUE(m_client->QueryClassStudents(nullptr, students, kClass60));
    // All of these are valid JSON of the wrong shape: a bare value, a list whose items are not
    // objects, or a field whose type is not text.
    for (const char* data : {R"("7001001")", "7", "true", R"([1])", R"([null])", R"([{"uid":"7001001","card":true}])",
                             R"([{"uid":"7001001","realname":1.5}])", R"([{"uid":"7001001","card":1e308}])"}) {
        SCOPED_TRACE(data);
        Fault("/Class/students", "data", 1, {{"data", data}});
        EXPECT_FALSE(m_client->QueryClassStudents(nullptr, students, kClass60));
        EXPECT_EQ(Ansi("获取学生列表失败！：服务器返回的数据格式有误"), m_client->GetLastErrorText());
        EXPECT_EQ(60u, Stored(kClass60).size());
    }

    std::string repeated = "[";
    // Two hundred rounds of two students and one closing entry make 401 entries for two uids. Each
    // round ends in a comma, so the closing entry is needed to make the list valid JSON.
    for (int round = 0; round < 200; ++round)
        repeated +=
            R"({"uid":"7001001","realname":"甲","classid":"7001"},{"uid":"7001002","realname":"乙","classid":"7001"},)";
    repeated += R"({"uid":"7001001","realname":"王\u82b3","classid":"7001"}])";
    Fault("/Class/students", "data", 1, {{"data", repeated}});
    ASSERT_TRUE(m_client->QueryClassStudents(nullptr, students, kClass60)) << m_client->GetLastErrorText();
    StudentList stored = Stored(kClass60);
    // The sixty students stored before are gone too: an accepted list replaces the class's rows
    // instead of adding to them.
    ASSERT_EQ(2u, stored.size());
    std::set<std::string> names;
    for (const auto& student : stored)
        names.insert(student->uid + " " + student->realname);
    EXPECT_EQ((std::set<std::string>{"7001001 王芳", "7001002 乙"}), names);

    // The bytes E7 8E 8B are 王 and FF can never occur in UTF-8. The stored name keeps the first
    // and holds U+FFFD, the bytes EF BF BD, in place of the second.
    FaultBody("/Class/students",
              "{\"ret\":0,\"data\":[{\"uid\":\"7001003\",\"classid\":\"7001\",\"realname\":\"\xE7\x8E\x8B\xFF\"}]}", 1);
    ASSERT_TRUE(m_client->QueryClassStudents(nullptr, students, kClass60));
    stored = Stored(kClass60);
    ASSERT_EQ(1u, stored.size());
    EXPECT_EQ("王\xEF\xBF\xBD", stored[0]->realname);
}
