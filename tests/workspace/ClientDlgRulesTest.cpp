/*
 * Checks the client dialog's rules without opening a window: button labels and their way back to a
 * class, which launcher tiles are enabled and which page they open, the shortened user name, and
 * the duty mark. Most of them are plain functions tried with tables of cases. Only the default
 * class settings need a store, and so a fixture.
 */
#include "workspace/ClientDlgRules.h"

#include "foundation/DeploymentSettings.h"
#include "tests/datastore/StoreFixture.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ClassInfo> MakeClass(const std::string& id, const std::string& grade, const std::string& name,
                                     const std::string& duty = "1")
{
    auto info = std::make_shared<ClassInfo>();
    info->bjid = id;
    info->njmc = grade;
    info->classname = name;
    info->duty = duty;
    return info;
}

// Eight classes of one school, the fourth and the sixth alike: seven buttons, four rows of two.
ClassList SevenClasses()
{
    // c4 and c6 differ only in id, so they give the same label; c7 and c8 follow them to show the
    // shift in the indexes.
    return {MakeClass("c1", "初一", "(1)班"), MakeClass("c2", "初一", "(2)班"), MakeClass("c3", "初二", "(1)班"),
            MakeClass("c4", "初二", "(2)班"), MakeClass("c5", "初三", "(1)班"), MakeClass("c6", "初二", "(2)班"),
            MakeClass("c7", "初三", "(2)班"), MakeClass("c8", "高一", "(1)班")};
}

TEST(ClassLabelsTest, AlikeClassesShareTheFirstOnesButton)
{
    ClassLabels names;
    names.Rebuild(SevenClasses());
    ASSERT_EQ(7u, names.labels.size());
    EXPECT_EQ(L"初一级\n(1)班", names.labels[0]);
    EXPECT_EQ(L"初二级\n(2)班", names.labels[3]);
    // The shared button leads to c4 at index 3, not to c6 at index 5.
    EXPECT_EQ(3, names.ClassIndexOf(3));
    // The buttons after the repeated class point past it.
    EXPECT_EQ(L"初三级\n(2)班", names.labels[5]);
    // Buttons 0 to 4 are c1 to c5, c6 adds none, so button 5 is c7 at class index 6.
    EXPECT_EQ(6, names.ClassIndexOf(5));
    EXPECT_EQ(7, names.ClassIndexOf(6));
    // Seven is a valid class index but one past the last button, so it gives -1 just as a negative
    // index does.
    EXPECT_EQ(-1, names.ClassIndexOf(7));
    EXPECT_EQ(-1, names.ClassIndexOf(-1));
}

TEST(ClassLabelsTest, AnotherSchoolReplacesTheLabels)
{
    ClassLabels names;
    names.Rebuild(SevenClasses());
    // 初二级(2)班 was button 3 in the first list and is class 0 in this one; an index left over from
    // before would show.
    names.Rebuild({MakeClass("d1", "初二", "(2)班"), MakeClass("d2", "高二", "(3)班")});
    ASSERT_EQ(2u, names.labels.size());
    // A label seen again is mapped anew to its place in the new list.
    EXPECT_EQ(0, names.ClassIndexOf(0));
    EXPECT_EQ(1, names.ClassIndexOf(1));
    names.Rebuild({});
    EXPECT_TRUE(names.labels.empty());
}

TEST(LauncherTilesTest, EnabledByUserTypeOnlineStateAndDuty)
{
    struct Case {
        int userType;
        bool online;
        int duty;
        const char* enabled; // one character a tile
    };
    // Type 2 has five tiles, types 3 and 0 have three. Offline, type 2 keeps only tile 0 and the
    // others keep none. Duty matters for one tile alone, the fifth of type 2, and only online.
    const Case cases[] = {
        {2, true, 2, "11111"}, {2, true, 1, "11110"}, {2, false, 2, "10000"}, {2, false, 1, "10000"},
        {3, true, 1, "111"},   {3, false, 1, "000"},  {0, true, 1, "111"},    {0, false, 2, "000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.userType << (c.online ? " online" : " offline") << " duty " << c.duty);
        const int count = LauncherTileCount(c.userType);
        // The count must match before the loop uses it to index the string.
        ASSERT_EQ(static_cast<int>(strlen(c.enabled)), count);
        for (int tile = 0; tile < count; ++tile)
            EXPECT_EQ(c.enabled[tile] == '1', IsLauncherTileEnabled(c.userType, tile, c.online, c.duty)) << tile;
        // One past the last tile and -1 are disabled whatever the user's state.
        EXPECT_FALSE(IsLauncherTileEnabled(c.userType, count, c.online, c.duty));
        EXPECT_FALSE(IsLauncherTileEnabled(c.userType, -1, c.online, c.duty));
    }
}

TEST(LauncherTilesTest, PagesOfTheTiles)
{
    // For type 2, tile 0 opens no page, so tile 1 maps to page 0 and tile 4 to page 3. Type 3 has
    // no such tile and its numbers match the pages.
    const int teacher[] = {-1, 0, 1, 2, 3, -1};
    for (int tile = 0; tile < 6; ++tile)
        EXPECT_EQ(teacher[tile], LauncherPageOfTile(2, tile)) << tile;
    const int student[] = {0, 1, 2, -1};
    for (int tile = 0; tile < 4; ++tile)
        EXPECT_EQ(student[tile], LauncherPageOfTile(3, tile)) << tile;
    EXPECT_EQ(-1, LauncherPageOfTile(3, -1));
    EXPECT_EQ(-1, LauncherPageOfTile(1, 1));
}

TEST(ClientDisplayNameTest, LongNamesShortenedByCharacters)
{
    struct Case {
        const char* realname;
        const char* username;
        bool online;
        const wchar_t* shown;
    };
    // Six characters are shown whole; seven or more become the first four and an ellipsis, so
    // 七个字的长名字 turns into 七个字的.... Length is counted in characters, as six Chinese ones take far
    // more than six bytes. An empty real name falls back to the user name under the same rule.
    const Case cases[] = {
        {"欧阳明月清风徐来", "t1", true, L"欧阳明月...(在线)"},
        {"王芳", "t1", true, L"王芳(在线)"},
        {"王芳", "t1", false, L"王芳(离线)"},
        {"六个字的名字", "t1", true, L"六个字的名字(在线)"},
        {"七个字的长名字", "t1", false, L"七个字的...(离线)"},
        {"", "teacher01", true, L"teac...(在线)"},
    };
    for (const Case& c : cases) {
        UserInfo user;
        user.realname = c.realname;
        user.username = c.username;
        EXPECT_EQ(c.shown, ClientDisplayName(user, c.online));
    }
}

TEST(ClassDutyMarkTest, TwoWhenAnyClassHasDutyTwo)
{
    EXPECT_EQ(1, ClassDutyMark({}));
    EXPECT_EQ(1, ClassDutyMark({MakeClass("a", "g", "n", "1")}));
    // The class with duty 2 comes second, so looking at the first class alone would give 1.
    EXPECT_EQ(2, ClassDutyMark({MakeClass("a", "g", "n", "1"), MakeClass("b", "g", "m", "2")}));
}

class ClassSettingsDefaultsTest : public StoreTesting::StoreTest { };

TEST_F(ClassSettingsDefaultsTest, NewRowsMadeAndOldOnesKept)
{
    OpenStore();
    ClassSettings own;
    own.cardip = "192.168.5.9";
    own.cardport = 4000;
    // Saved before the call under test, with values unlike the defaults, so that an overwritten
    // row would show.
    ASSERT_TRUE(m_store->SaveClassSettings(own, "c2"));
    EnsureClassSettings(*m_store, SevenClasses());
    // c6 has a row of its own although it shares a button with c4: settings go by class id, not by
    // label.
    for (const char* id : {"c1", "c3", "c6", "c8"}) {
        ClassSettings settings;
        ASSERT_TRUE(m_store->LoadClassSettings(id, settings)) << id;
        EXPECT_EQ(DeploymentSettings::kDefaultCardIp, settings.cardip);
        EXPECT_EQ(DeploymentSettings::kDefaultCardPort, settings.cardport);
    }
    ClassSettings kept;
    ASSERT_TRUE(m_store->LoadClassSettings("c2", kept));
    EXPECT_EQ("192.168.5.9", kept.cardip);
    EXPECT_EQ(4000, kept.cardport);
}

} // namespace
