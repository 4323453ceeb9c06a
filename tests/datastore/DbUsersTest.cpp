// Users, schools, classes and saved accounts.

#include "tests/datastore/StoreFixture.h"

using namespace StoreTesting;

namespace {

// The bjid goes into classname and bjbm as well, so classes stay distinguishable after a load:
// "b1" gives "初一(b1)班" and "9b1". The uid and schoolId tie the class to one teacher's copy of a
// school, and must match the school it is put in.
std::shared_ptr<ClassInfo> MakeClass(const std::string& bjid, const std::string& uid, const std::string& schoolId)
{
    auto cls = std::make_shared<ClassInfo>();
    cls->classname = "初一(" + bjid + ")班";
    cls->njmc = "七年级";
    cls->bjid = bjid;
    cls->uid = uid;
    cls->type = "1";
    cls->bjbm = "9" + bjid;
    cls->identitytype = "2";
    cls->schoolid = schoolId;
    cls->gradeid = "7";
    cls->xd = "2";
    cls->duty = "1";
    cls->xdtitle = "初中";
    return cls;
}

// Takes the classes by value and moves them in. The quotes in xxmc make each save and load carry a
// single quote through the store's SQL.
std::shared_ptr<SchoolInfo> MakeSchool(const std::string& id, const std::string& uid, ClassList classes)
{
    auto school = std::make_shared<SchoolInfo>();
    school->id = id;
    school->uid = uid;
    school->xxmc = "第" + id + "中学 'north'";
    school->xxxz = "1";
    school->area = "";
    school->classes = std::move(classes);
    return school;
}

// Leaves schools empty, so SaveUser returns false for the result unless the test adds some.
UserInfo MakeUser(const std::string& uid, const std::string& username, const std::string& telephone)
{
    UserInfo user;
    user.uid = uid;
    user.username = username;
    user.realname = "王老师";
    user.identitytype = "2";
    user.sex = "1";
    user.email = username + "@example.invalid";
    user.telephone = telephone;
    user.create_time = "1700000000";
    user.face = "";
    user.face_md5 = "d41d8cd98f00b204e9800998ecf8427e";
    user.verification = "1";
    user.access_token = "token";
    user.expires_in = "3600";
    user.classid = "c9";
    user.num = "4";
    return user;
}

class DbUsersTest : public StoreTest { };

TEST_F(DbUsersTest, SavedUserLoadsBackWithSchoolsAndClasses)
{
    UserInfo user = MakeUser("u1", "wang", "13800000000");
    // School "2" is given before school "1", so the id order expected below cannot come from the
    // order of saving.
    user.schools = {MakeSchool("2", "u1", {MakeClass("b1", "u1", "2"), MakeClass("b2", "u1", "2")}),
                    MakeSchool("1", "u1", {MakeClass("b3", "u1", "1")})};
    ASSERT_TRUE(m_store->SaveUser(user));

    UserInfo loaded;
    ASSERT_TRUE(m_store->LoadUser(loaded, "wang"));
    EXPECT_EQ("u1", loaded.uid);
    EXPECT_EQ("王老师", loaded.realname);
    EXPECT_EQ("13800000000", loaded.telephone);
    EXPECT_EQ(user.face_md5, loaded.face_md5);
    // MakeUser filled these four fields, so finding them empty shows that they do not come back
    // from the store.
    EXPECT_EQ("", loaded.access_token);
    EXPECT_EQ("", loaded.expires_in);
    EXPECT_EQ("", loaded.classid);
    EXPECT_EQ("", loaded.num);
    ASSERT_EQ(2u, loaded.schools.size());
    EXPECT_EQ("1", loaded.schools[0]->id) << "schools come in id order";
    EXPECT_EQ("第1中学 'north'", loaded.schools[0]->xxmc);
    // After ordering, index 1 is school "2" with b1 and b2; school "1" has only b3.
    ASSERT_EQ(2u, loaded.schools[1]->classes.size());
    const ClassInfo& cls = *loaded.schools[1]->classes[0];
    EXPECT_EQ("b1", cls.bjid);
    EXPECT_EQ("初一(b1)班", cls.classname);
    EXPECT_EQ("7", cls.gradeid);
    EXPECT_EQ("1", cls.duty);
    EXPECT_EQ("初中", cls.xdtitle);
}

TEST_F(DbUsersTest, AccountLookupByNameIgnoringCaseOrByExactTelephone)
{
    // False is the expected result for a user without schools. The row is still written, and the
    // lookups below depend on it.
    ASSERT_FALSE(m_store->SaveUser(MakeUser("u1", "wang", "13800000000")));
    // A name must match whole, so "wan" does not find "wang", and a telephone that differs in its
    // last digit finds nobody.
    struct Case {
        const char* account;
        bool found;
    } cases[] = {
        {"wang", true}, {"WANG", true}, {"13800000000", true}, {"13800000001", false}, {"wan", false}, {"", false},
    };
    // This user has no telephone, which gives the empty account something it could wrongly match:
    // a plain comparison with the telephone column would find u2.
    ASSERT_FALSE(m_store->SaveUser(MakeUser("u2", "li", "")));
    for (const Case& c : cases) {
        UserInfo user;
        EXPECT_EQ(c.found, m_store->FindUser(user, c.account)) << c.account;
        // The uid check also shows that a failed lookup leaves the caller's fresh record without a
        // uid.
        EXPECT_EQ(c.found ? "u1" : "", user.uid) << c.account;
    }
}

TEST_F(DbUsersTest, UserWithoutSchoolsIsStoredButReportsFalse)
{
    UserInfo user = MakeUser("u1", "wang", "");
    // The first save stores a school and a class, so that the second has old rows to remove.
    user.schools = {MakeSchool("1", "u1", {MakeClass("b1", "u1", "1")})};
    ASSERT_TRUE(m_store->SaveUser(user));
    user.schools.clear();
    user.realname = "新名字";
    // False here does not mean that nothing happened: the new realname is stored and the earlier
    // school is gone.
    EXPECT_FALSE(m_store->SaveUser(user));

    UserInfo loaded;
    ASSERT_TRUE(m_store->LoadUser(loaded, "wang"));
    EXPECT_EQ("新名字", loaded.realname);
    EXPECT_TRUE(loaded.schools.empty());
}

// SaveUser's result turns on whether there are schools, not on whether those schools have classes.
TEST_F(DbUsersTest, SchoolsWithoutClassesStillCountAsSaved)
{
    UserInfo user = MakeUser("u1", "wang", "");
    user.schools = {MakeSchool("1", "u1", {})};
    EXPECT_TRUE(m_store->SaveUser(user));
    UserInfo loaded;
    ASSERT_TRUE(m_store->LoadUser(loaded, "wang"));
    ASSERT_EQ(1u, loaded.schools.size());
    EXPECT_TRUE(loaded.schools[0]->classes.empty());
}

// Two teachers of one school, neither with a telephone number: signing in one of them again must
// leave the other's profile, classes and saved account alone.
TEST_F(DbUsersTest, ASignInReplacesOnlyThatTeachersRows)
{
    UserInfo li = MakeUser("u1", "li", "");
    // Both teachers use school id "s1" with their own uid, so deleting rows by school id alone
    // would take the other teacher's classes too.
    li.schools = {MakeSchool("s1", "u1", {MakeClass("b1", "u1", "s1")})};
    UserInfo zhao = MakeUser("u2", "zhao", "");
    zhao.schools = {MakeSchool("s1", "u2", {MakeClass("b2", "u2", "s1"), MakeClass("b3", "u2", "s1")})};
    ASSERT_TRUE(m_store->SaveUser(li));
    ASSERT_TRUE(m_store->SaveUser(zhao));
    Login_Log zhaoAccount;
    zhaoAccount.username = "zhao";
    // The mark is set before li signs in again, so LoadCurrentUser can return u2 only if that
    // second sign-in leaves zhao's account row in place.
    zhaoAccount.is_curuser = true;
    ASSERT_TRUE(m_store->SaveLoginLogs({std::make_shared<Login_Log>(zhaoAccount)}));

    // The list now holds b1 and b4. Two classes after the save mean li's old rows were replaced;
    // adding to them would give 1 + 2 = 3.
    li.schools[0]->classes.push_back(MakeClass("b4", "u1", "s1"));
    ASSERT_TRUE(m_store->SaveUser(li));

    UserInfo loaded;
    ASSERT_TRUE(m_store->LoadUser(loaded, "zhao"));
    ASSERT_EQ(1u, loaded.schools.size());
    EXPECT_EQ(2u, loaded.schools[0]->classes.size());
    // The same record is loaded into again, so one school here also shows that LoadUser replaces
    // the list left from zhao.
    ASSERT_TRUE(m_store->LoadUser(loaded, "li"));
    ASSERT_EQ(1u, loaded.schools.size());
    EXPECT_EQ(2u, loaded.schools[0]->classes.size());
    UserInfo current;
    ASSERT_TRUE(m_store->LoadCurrentUser(current));
    EXPECT_EQ("u2", current.uid);

    // The schools of one teacher saved on their own leave the other's classes too.
    ASSERT_TRUE(m_store->SaveSchools({MakeSchool("s1", "u1", {MakeClass("b1", "u1", "s1")})}));
    ASSERT_TRUE(m_store->LoadUser(loaded, "zhao"));
    EXPECT_EQ(2u, loaded.schools[0]->classes.size());
}

// On an empty store the call reports false and leaves the caller's uid empty.
TEST_F(DbUsersTest, CurrentUserNeedsAMarkedAccount)
{
    UserInfo user;
    EXPECT_FALSE(m_store->LoadCurrentUser(user));
    EXPECT_EQ("", user.uid);
}

TEST_F(DbUsersTest, SavedAccountsKeepOneRowPerNameAndThePasswordOnlyWhenRemembered)
{
    auto first = std::make_shared<Login_Log>();
    first->email = "a@b.c";
    first->username = "Alice";
    first->realname = "爱丽丝";
    first->password = "pa'ss";
    first->is_record = true;
    first->is_curuser = true;
    auto bob = std::make_shared<Login_Log>();
    bob->username = "bob";
    bob->password = "secret";
    // Bob has a password but is not to be remembered, so the row is kept and its password comes
    // back empty.
    bob->is_record = false;
    auto carl = std::make_shared<Login_Log>();
    carl->username = "Carl";
    // The input order differs from the expected one: accounts load by name, ignoring case.
    // Comparing bytes would put "Carl" before "bob", since capitals sort first.
    ASSERT_TRUE(m_store->SaveLoginLogs({carl, first, bob}));

    LoginLogList logs;
    ASSERT_TRUE(m_store->LoadLoginLogs(logs));
    ASSERT_EQ(3u, logs.size());
    EXPECT_EQ("Alice", logs[0]->username);
    EXPECT_EQ("bob", logs[1]->username);
    EXPECT_EQ("Carl", logs[2]->username);
    EXPECT_EQ("pa'ss", logs[0]->password);
    EXPECT_EQ("", logs[1]->password);
    EXPECT_TRUE(logs[0]->is_curuser);

    // "ALICE" names the account saved as "Alice", so this save must update that row rather than
    // add a fourth. The name and realname stay as first stored, while the password and the
    // auto-login flag follow the new save.
    auto again = std::make_shared<Login_Log>();
    again->username = "ALICE";
    again->realname = "other";
    again->password = "pa'ss";
    again->is_record = false;
    again->is_autologin = true;
    ASSERT_TRUE(m_store->SaveLoginLogs({again}));
    ASSERT_TRUE(m_store->LoadLoginLogs(logs));
    // Three, not six: LoadLoginLogs replaces what the list already held.
    ASSERT_EQ(3u, logs.size());
    EXPECT_EQ("Alice", logs[0]->username) << "the first spelling stays";
    EXPECT_EQ("爱丽丝", logs[0]->realname);
    EXPECT_EQ("", logs[0]->password) << "a forgotten password is cleared";
    EXPECT_TRUE(logs[0]->is_autologin);
    // The second save did not mark the account as current, and the mark from the first save does
    // not survive it.
    EXPECT_FALSE(logs[0]->is_curuser);
}

} // namespace
