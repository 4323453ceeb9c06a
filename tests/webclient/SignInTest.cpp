/*
 * Signs in through the client against a test service and checks what the replies leave in the user
 * record, the request headers and the local store. A sign-in reads the run-mode file, posts to
 * /user/login, and then fetches the schools from /User/baseinfo and the reminder count from
 * /Message/remind. Failure of either of the first two requests ends it with an error, whereas the
 * reminder may fail without failing the sign-in. The tests set faults in the service beforehand
 * and look afterwards at the requests it recorded. LoginAsync runs the sign-in in the background
 * and reports through the listener.
 */
#include "tests/support/ServiceFixture.h"

#include "foundation/AppInfo.h"
#include "foundation/Base64.h"
#include "foundation/StringUtils.h"
#include "webclient/Starters.h"

#include <cstring>
#include <string>
#include <vector>

using namespace ServiceTesting;

namespace {

class SignInTest : public ServiceTest { };

// Completes the text of a request that got no whole reply: the request's own prefix, such as 登录失败,
// then this hint.
const char kNetworkHint[] = "，请检查网络连接！";

} // namespace

TEST_F(SignInTest, RightPasswordFillsUserSchoolsAndHeadersAndSavesTheUser)
{
    std::string error;
    ASSERT_TRUE(SignIn(kTeacherAccount, kTeacherPassword, &error)) << error;
    EXPECT_EQ("", error);

    // The uid comes as a number and is kept as its decimal text.
    EXPECT_EQ(kTeacherUid, m_user.uid);
    EXPECT_EQ("王芳", m_user.realname);
    EXPECT_EQ("2", m_user.identitytype);
    EXPECT_EQ("7200", m_user.expires_in);
    EXPECT_FALSE(m_user.access_token.empty());
    EXPECT_EQ(32u, m_user.face_md5.size());
    EXPECT_EQ("3", m_user.num);
    ASSERT_EQ(2u, m_user.schools.size());
    EXPECT_EQ("北京市第一实验中学", m_user.schools[0]->xxmc);
    EXPECT_EQ(kTeacherUid, m_user.schools[0]->uid);
    ASSERT_EQ(2u, m_user.schools[0]->classes.size());
    EXPECT_EQ("初一(1)班", m_user.schools[0]->classes[0]->classname);
    EXPECT_EQ("2", m_user.schools[0]->classes[0]->duty);
    EXPECT_EQ("高一(5)班", m_user.schools[1]->classes[1]->classname);

    EXPECT_EQ(ServiceBase(), m_client->GetApiBase());
    EXPECT_EQ(ServiceBase(), m_client->GetLinkBase());

    // Every request after the sign-in carries the three headers.
    const Json::Value baseInfo = Requests("/User/baseinfo");
    ASSERT_EQ(1u, baseInfo.size());
    EXPECT_EQ("teacher_pc", baseInfo[0]["headers"]["Source"].asString());
    EXPECT_EQ(m_user.access_token, baseInfo[0]["headers"]["Token"].asString());
    EXPECT_EQ(Utils::GetAppVersion(), baseInfo[0]["headers"]["Version"].asString());
    EXPECT_FALSE(Utils::GetAppVersion().empty());
    // The sign-in itself goes without them.
    const Json::Value login = Requests("/user/login");
    ASSERT_EQ(1u, login.size());
    EXPECT_FALSE(login[0]["headers"].isMember("Token"));

    // Read back from the store, not from memory, to show that the sign-in saved the user; the
    // offline sign-in depends on this.
    UserInfo stored;
    ASSERT_TRUE(m_store->FindUser(stored, kTeacherAccount));
    EXPECT_EQ("王芳", stored.realname);
    SchoolList schools;
    ASSERT_TRUE(m_store->LoadSchools(kTeacherUid, schools));
    EXPECT_EQ(2u, schools.size());
}

// The sign-in runs on a thread of its own while the UI thread publishes the teacher and older requests
// read its uid: the sign-in fills a record of its own, which the UI thread takes with the result.
TEST_F(SignInTest, TheSignInFillsARecordOfItsOwnThatTheResultHandsOver)
{
    LoginThreadParam block;
    block.client = m_client.get();
    block.account = kTeacherAccount;
    block.password = kTeacherPassword;
    // RunSignIn is called directly, without a worker, so that the state between the sign-in and
    // the hand-over can be looked at.
    ASSERT_TRUE(m_client->RunSignIn(block)) << block.error;
    EXPECT_EQ("", m_user.uid);
    EXPECT_EQ("", m_user.access_token);
    EXPECT_TRUE(m_user.schools.empty());
    EXPECT_EQ(kTeacherUid, block.user.uid);
    EXPECT_EQ(2u, block.user.schools.size());

    m_client->TakeSignedInUser(block, true);
    EXPECT_EQ(kTeacherUid, m_user.uid);
    EXPECT_EQ(block.user.access_token, m_user.access_token);
    EXPECT_EQ(2u, m_user.schools.size());
    EXPECT_EQ("3", m_user.num);
}

// A school the reply names twice, and a class named twice in it, are one each: the teacher chooses among
// them once and the store keeps each once, as its last listing has it.
TEST_F(SignInTest, SchoolsAndClassesListedTwiceAreOfferedAndStoredOnce)
{
    // School 501 comes first and third. It keeps its first place but takes the name and classes of
    // its last entry; in there 7001 keeps its place before 7002 and takes its last name. The
    // result is 501 新名 with 7001 一班末 and 7002 二班, then 502.
    FaultBody("/User/baseinfo",
              R"({"ret":0,"school":[{"id":"501","xxmc":"旧名","class":[{"bjid":"7001","classname":"一班"}]},)"
              R"({"id":"502","xxmc":"二中","class":[{"bjid":"8001","classname":"甲"}]},)"
              R"({"id":"501","xxmc":"新名","class":[{"bjid":"7001","classname":"一班"},)"
              R"({"bjid":"7002","classname":"二班"},{"bjid":"7001","classname":"一班末"}]}]})",
              1);
    std::string error;
    ASSERT_TRUE(SignIn(kTeacherAccount, kTeacherPassword, &error)) << error;
    // Turns a list into one line per school, in order, so that one comparison covers names, order
    // and repeats.
    const auto describe = [](const SchoolList& schools) {
        std::vector<std::string> described;
        for (const auto& school : schools) {
            std::string text = school->id + " " + school->xxmc + ":";
            for (const auto& cls : school->classes)
                text += " " + cls->bjid + " " + cls->classname;
            described.push_back(text);
        }
        return described;
    };
    const std::vector<std::string> expected = {"501 新名: 7001 一班末 7002 二班", "502 二中: 8001 甲"};
    EXPECT_EQ(expected, describe(m_user.schools));
    SchoolList stored;
    ASSERT_TRUE(m_store->LoadSchools(kTeacherUid, stored));
    EXPECT_EQ(expected, describe(stored));
}

TEST_F(SignInTest, PasswordAndAccountAreSentPercentEncoded)
{
    SignInTeacher();
    const Json::Value login = Requests("/user/login")[0];
    const std::string body = login["body"].asString();
    const std::string base64 = Base64().Encode(kTeacherPassword, static_cast<int>(std::strlen(kTeacherPassword)));
    // '+', '/' and '=' of the Base64 text would otherwise change the value or split the form.
    EXPECT_NE(std::string::npos, base64.find_first_of("+/="));
    // The raw Base64 text is not in the body, yet the service decodes the field back to exactly
    // that text, so it travelled percent-encoded.
    EXPECT_EQ(std::string::npos, body.find(base64));
    EXPECT_EQ(base64, login["form"]["password"][0].asString());
    EXPECT_EQ(kTeacherAccount, login["form"]["account"][0].asString());
    EXPECT_EQ("olvix_pc", login["form"]["client_id"][0].asString());
    EXPECT_EQ("b64", login["form"]["decrypt"][0].asString());
    EXPECT_EQ("0", login["form"]["force"][0].asString());
    // Six fields, so no value split the body.
    EXPECT_EQ(6u, login["form"].size());

    // A long password's Base64 text has a line break, which travels inside the value.
    const std::string longPassword(60, 'p');
    std::string error;
    EXPECT_FALSE(SignIn(kTeacherAccount, longPassword, &error));
    EXPECT_EQ(Ansi("用户名或密码错误"), error);
    // 60 bytes become 80 Base64 characters, more than the encoder puts on one line.
    const std::string longBase64 = Base64().Encode(longPassword.data(), static_cast<int>(longPassword.size()));
    ASSERT_NE(std::string::npos, longBase64.find("\r\n"));
    EXPECT_EQ(longBase64, Requests("/user/login")[1]["form"]["password"][0].asString());
}

TEST_F(SignInTest, AccountHoldingFormCharactersStaysOneField)
{
    std::string error;
    // Sent as it stands, the account would end at the '&' and leave fang=1 as a seventh field.
    EXPECT_FALSE(SignIn("wang&fang=1", kTeacherPassword, &error));
    EXPECT_EQ(Ansi("用户不存在"), error);
    const Json::Value login = Requests("/user/login")[0];
    EXPECT_EQ("wang&fang=1", login["form"]["account"][0].asString());
    EXPECT_EQ(6u, login["form"].size());
}

TEST_F(SignInTest, WrongPasswordGivesTheServiceMessageAndKeepsTheUserEmpty)
{
    std::string error;
    EXPECT_FALSE(SignIn(kTeacherAccount, "春风化雨", &error));
    EXPECT_EQ(Ansi("用户名或密码错误"), error);
    EXPECT_EQ(error, m_client->GetLastErrorText());
    EXPECT_EQ("", m_user.uid);
    EXPECT_TRUE(m_client->GetHeaders().empty());
    // The refusal ends the sign-in at its first request, so no user details were asked for.
    EXPECT_EQ(0u, Requests("/User/baseinfo").size());
}

TEST_F(SignInTest, AccountThatIsNotATeacherSignsInWithItsOwnType)
{
    std::string error;
    ASSERT_TRUE(SignIn(kStudentAccount, kStudentPassword, &error)) << error;
    // The client does not refuse the account for its type; the caller can tell it by this value, 3
    // here against 2 for the teacher.
    EXPECT_EQ("3", m_user.identitytype);
    EXPECT_EQ("0", m_user.num);
    ASSERT_EQ(1u, m_user.schools.size());
    ASSERT_EQ(1u, m_user.schools[0]->classes.size());
    EXPECT_EQ("7001", m_user.schools[0]->classes[0]->bjid);
}

TEST_F(SignInTest, ExpiredTokenFailsTheSignInButKeepsTheSignInReply)
{
    // The fault strikes the second step. By then the sign-in reply has already given the uid and
    // the headers, but the schools and the saving to the store come later and do not happen.
    Fault("/User/baseinfo", "token_expired", 1);
    std::string error;
    EXPECT_FALSE(SignIn(kTeacherAccount, kTeacherPassword, &error));
    EXPECT_EQ(Ansi("登录已过期，请重新登录"), error);
    EXPECT_EQ(kTeacherUid, m_user.uid);
    EXPECT_TRUE(m_user.schools.empty());
    EXPECT_FALSE(m_client->GetHeaders().empty());
    UserInfo stored;
    EXPECT_FALSE(m_store->FindUser(stored, kTeacherAccount));
}

TEST_F(SignInTest, TokenExpiredLaterRefusesRequestsWithTheServiceMessage)
{
    SignInTeacher();
    // The client still holds its token, so it is the service that refuses the next request, and
    // the service's message becomes the last error.
    Control("expire_tokens");
    UpdateInfo update;
    EXPECT_FALSE(m_client->CheckVersion(update));
    EXPECT_EQ(Ansi("登录已过期，请重新登录"), m_client->GetLastErrorText());
}

TEST_F(SignInTest, ServiceDownGivesTheNetworkTextAndKeepsTheOfflineData)
{
    SignInTeacher();
    const UserInfo online = m_user;

    // The next sign-in reads this file again, so the same client turns to an address where nothing
    // answers.
    WriteRunMode("domain=" + DeadAddress() + "\n");
    std::string error;
    EXPECT_FALSE(SignIn(kTeacherAccount, kTeacherPassword, &error));
    EXPECT_EQ(Ansi(std::string("登录失败") + kNetworkHint), error);

    // What the offline sign-in reads is still there.
    UserInfo stored;
    ASSERT_TRUE(m_store->FindUser(stored, kTeacherAccount));
    EXPECT_EQ(online.uid, stored.uid);
    SchoolList schools;
    ASSERT_TRUE(m_store->LoadSchools(online.uid, schools));
    EXPECT_EQ(2u, schools.size());
}

// Each way the service can fail the sign-in, with the text the sign-in dialog is given ("" makes it
// show its own general text).
TEST_F(SignInTest, EveryFailureOfTheSignInGivesItsMessage)
{
    struct Case {
        const char* route;
        const char* mode;
        std::string expected;
    };
    const std::string network = Ansi(std::string("登录失败") + kNetworkHint);
    const std::string baseInfoNetwork = Ansi(std::string("获取用户详细信息失败") + kNetworkHint);
    // A connection that breaks gives the failed request's prefix and the hint, so the text tells
    // which of the two requests failed. An error reply gives the service's own message, and a body
    // that is not JSON gives no text.
    const Case cases[] = {
        {"/user/login", "error", Ansi("服务器繁忙，请稍后再试")},
        {"/user/login", "drop", network},
        {"/user/login", "truncate", network},
        {"/user/login", "malformed", ""},
        {"/user/login", "html", ""},
        {"/User/baseinfo", "drop", baseInfoNetwork},
        {"/User/baseinfo", "malformed", ""},
        {"/User/baseinfo", "error", Ansi("服务器繁忙，请稍后再试")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + c.mode);
        // Each case begins with the service reset and an empty user, so that nothing of the case
        // before decides its outcome.
        Control("reset");
        Fault(c.route, c.mode, 1);
        m_user = UserInfo();
        // A marker value, so that an error left unwritten fails the comparison below.
        std::string error = "not set";
        EXPECT_FALSE(SignIn(kTeacherAccount, kTeacherPassword, &error));
        EXPECT_EQ(c.expected, error);
    }
}

TEST_F(SignInTest, ReplyOfTheWrongShapeFailsWithoutWritingTheUser)
{
    Fault("/User/baseinfo", "bad_shape", 1);
    std::string error;
    EXPECT_FALSE(SignIn(kTeacherAccount, kTeacherPassword, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(m_user.schools.empty());
    EXPECT_EQ("", m_user.face_md5);
    UserInfo stored;
    EXPECT_FALSE(m_store->FindUser(stored, kTeacherAccount));

    Control("reset");
    Fault("/user/login", "bad_shape", 1);
    m_user = UserInfo();
    EXPECT_FALSE(SignIn(kTeacherAccount, kTeacherPassword, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ("", m_user.uid);
    EXPECT_EQ("", m_user.access_token);
}

TEST_F(SignInTest, SlowServiceFailsWithinTheRequestLimit)
{
    // Held past the request's limit, until the test lets it go.
    Control("gate", {{"route", "/user/login"}, {"hold", "60"}});
    std::string error;
    EXPECT_FALSE(SignIn(kTeacherAccount, kTeacherPassword, &error));
    // A timeout and a failed connection give the same text. The count of requests waiting at the
    // gate shows that the sign-in did reach the service and then ran into its time limit.
    EXPECT_GE(Control("open", {{"route", "/user/login"}})["data"].asInt(), 1) << "the sign-in waited for the reply";
    EXPECT_EQ(Ansi(std::string("登录失败") + kNetworkHint), error);
}

TEST_F(SignInTest, ReminderFailureDoesNotFailTheSignIn)
{
    Fault("/Message/remind", "error", 1);
    SignInTeacher();
    // A successful reminder would have put a count here, "3" for this teacher.
    EXPECT_EQ("", m_user.num);
    EXPECT_EQ(2u, m_user.schools.size());
}

TEST_F(SignInTest, LoginAsyncReportsThroughTheListenerWithItsBlock)
{
    ASSERT_TRUE(LoginAsync(*m_client, kTeacherAccount, "wrong"));
    // Waiting for the first report before starting the second sign-in fixes the order in which the
    // reports are read below.
    ASSERT_TRUE(m_listener->WaitFor(1, 20000));
    ASSERT_TRUE(LoginAsync(*m_client, kTeacherAccount, kTeacherPassword));
    ASSERT_TRUE(m_listener->WaitFor(2, 20000));
    const auto reports = m_listener->Reports();
    EXPECT_EQ("login", reports[0].kind);
    EXPECT_EQ(0, reports[0].result);
    // The block is held without its type; the kind "login" says that it is a LoginThreadParam. The
    // pointer is used while reports still holds the block.
    const auto* failed = static_cast<LoginThreadParam*>(reports[0].block.get());
    EXPECT_EQ(Ansi("用户名或密码错误"), failed->error);
    EXPECT_EQ(failed->error, reports[0].error);
    EXPECT_EQ("wrong", failed->password);
    EXPECT_EQ(1, reports[1].result);
    const auto* signedIn = static_cast<LoginThreadParam*>(reports[1].block.get());
    EXPECT_EQ("", signedIn->error);
    EXPECT_EQ(m_client.get(), signedIn->client);
    EXPECT_EQ(kTeacherUid, signedIn->user.uid);
}

TEST_F(SignInTest, EachSignInReadsTheRunModeFileAgain)
{
    SignInTeacher();
    // The domain's trailing slash is dropped, while the link domain is kept as written.
    WriteRunMode("domain=" + ServiceBase() + "/\nlinkdomain=http://pages.example.invalid/\n");
    SignInTeacher();
    EXPECT_EQ(ServiceBase(), m_client->GetApiBase());
    EXPECT_EQ("http://pages.example.invalid/", m_client->GetLinkBase());
}
