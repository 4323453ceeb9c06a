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
        EXPECT_EQ(student->realname, Utils::WideToUtf8(Utils::Utf8ToWide(student->realname)));
        EXPECT_FALSE(student->realname.empty());
        cards.insert(student->card);
    }
    EXPECT_EQ(60u, cards.size());
    EXPECT_EQ("7001001", m_store->FindStudentByCardNumber(kClass60, 1500700101u));

    const Json::Value request = Requests("/Class/students")[0];
    EXPECT_EQ("classid=7001&last_time=0", request["query"].asString());
}

TEST_F(StudentsTest, FailuresKeepTheStoredStudents)
{
    StudentList students;
    ASSERT_TRUE(m_client->QueryClassStudents(nullptr, students, kClass60));
    const std::string network = Ansi("获取学生列表失败！，请检查网络连接！");
    struct Case {
        const char* mode;
        std::string expected;
    };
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
    EXPECT_EQ(Ansi("班级不存在"), m_client->GetLastErrorText());
}
