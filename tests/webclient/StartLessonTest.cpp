/*
 * Checks that a class is held for the machine that starts a lesson in it and is given back when
 * the lesson ends. Starting and ending send the same PUT, with the machine's address or with an
 * empty one, and WhoHolds then asks the service who has the class. The tests begin signed in,
 * since SetUp does that for them.
 */
#include "tests/support/ServiceFixture.h"

#include "webclient/Starters.h"

using namespace ServiceTesting;

namespace {

class StartLessonTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        SignInTeacher();
    }

    StartLessonParam WhoHolds(const std::string& classId)
    {
        StartLessonParam block;
        block.classid = classId;
        // An empty ip in the answer means that nobody holds the class. EXPECT is used because
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(m_client->QueryLessonInfo(block)) << m_client->GetLastErrorText();
        return block;
    }
};

} // namespace

TEST_F(StartLessonTest, StartingHoldsTheClassForThisMachine)
{
    StartLessonParam block;
    block.classid = kClass60;
    block.ip = "192.168.1.23";
    ASSERT_TRUE(m_client->PutStartLesson(block)) << m_client->GetLastErrorText();
    EXPECT_EQ("192.168.1.23", block.ip);
    EXPECT_EQ(kTeacherUid, block.uid);
    EXPECT_EQ("王芳", block.realname);
    EXPECT_EQ("初一(1)班", block.bjmc);
    EXPECT_EQ("1", block.isOnline);
    EXPECT_FALSE(block.time.empty());

    const Json::Value put = Requests("/Teacher/startLesson")[0];
    EXPECT_EQ("PUT", put["method"].asString());
    EXPECT_EQ("classid=7001&ip=192.168.1.23&minute=0", put["body"].asString());

    EXPECT_EQ("192.168.1.23", WhoHolds(kClass60).ip);
}

TEST_F(StartLessonTest, ClassHeldByAnotherMachineNamesItsTeacher)
{
    Control("hold", {{"classid", "7002"}, {"ip", "192.168.10.77"}, {"realname", "李老师"}});
    const StartLessonParam holder = WhoHolds("7002");
    EXPECT_EQ("192.168.10.77", holder.ip);
    EXPECT_EQ("李老师", holder.realname);
    EXPECT_EQ("初一(2)班", holder.bjmc);
    EXPECT_EQ("", WhoHolds("7003").ip);
}

TEST_F(StartLessonTest, EndLessonReleasesTheClass)
{
    StartLessonParam block;
    block.classid = kClass60;
    block.ip = "192.168.1.23";
    ASSERT_TRUE(m_client->PutStartLesson(block));
    ASSERT_TRUE(EndLessonAsync(*m_client, kClass60));
    // Ending a lesson sends no report, so there is nothing for the listener to wait for; waiting
    // for the workers makes sure the PUT is done before the query.
    ASSERT_TRUE(m_client->WaitForWorkers(20000));
    EXPECT_EQ("", WhoHolds(kClass60).ip);
    EXPECT_EQ("classid=7001&ip=&minute=0", Requests("/Teacher/startLesson")[1]["body"].asString());
    EXPECT_TRUE(m_listener->Reports().empty());
}

TEST_F(StartLessonTest, AsyncStartReportsSuccessAndFailureWithTheirText)
{
    ASSERT_TRUE(StartLessonAsync(*m_client, kClass60, "10.0.0.5"));
    ASSERT_TRUE(m_listener->WaitFor(1, 20000));
    // Set after the first report has come, so that the drop hits the second start.
    Fault("/Teacher/startLesson", "drop", 1);
    ASSERT_TRUE(StartLessonAsync(*m_client, kClass60, "10.0.0.5"));
    ASSERT_TRUE(m_listener->WaitFor(2, 20000));
    const auto reports = m_listener->Reports();
    EXPECT_EQ(1, reports[0].result);
    EXPECT_EQ("10.0.0.5", static_cast<StartLessonParam*>(reports[0].block.get())->ip);
    EXPECT_EQ("1", static_cast<StartLessonParam*>(reports[0].block.get())->isOnline);
    EXPECT_EQ(0, reports[1].result);
    EXPECT_EQ(Ansi("开课失败，请检查网络连接！"), reports[1].error);
}
