// Materials, exercises and their options.

#include "tests/datastore/StoreFixture.h"

using namespace StoreTesting;

namespace {

// Drives the store's material and exercise calls through m_store, mostly by saving records,
// loading them back and comparing fields. The update time decides whether saving an id again
// changes anything: tests that expect a rewrite pass a new time, and tests that expect no change
// repeat the old one. Exercises carry their options along, so one save or load covers both.
class DbMaterialsTest : public StoreTest {
protected:
    XTInfo Load(const std::string& id)
    {
        // A fresh record for each call, because LoadExercise appends options to whatever the
        // record already lists. A failed load is reported with its id but does not stop the test.
        XTInfo exercise;
        EXPECT_TRUE(m_store->LoadExercise(id, exercise)) << id;
        return exercise;
    }
};

TEST_F(DbMaterialsTest, MaterialIsRewrittenOnlyWhenItsUpdateTimeChanges)
{
    auto material = MakeMaterial("m1", "100");
    material->title = "分数 'one'";
    material->sxcid = "";
    ASSERT_TRUE(m_store->SaveMaterials({material}));

    // The update time is still "100", so the save reports success yet the stored savename stays
    // "m1.ppt".
    auto same = MakeMaterial("m1", "100");
    same->savename = "other.ppt";
    ASSERT_TRUE(m_store->SaveMaterials({same}));
    SCInfo loaded;
    loaded.fbrxm = "kept";
    ASSERT_TRUE(m_store->LoadMaterial("m1", loaded));
    EXPECT_EQ("m1.ppt", loaded.savename);
    EXPECT_EQ("分数 'one'", loaded.title);
    EXPECT_EQ("kept", loaded.fbrxm) << "fields the table lacks stay";

    // Moving the time from "100" to "101" is what lets the new savename in.
    auto changed = MakeMaterial("m1", "101");
    changed->savename = "other.ppt";
    ASSERT_TRUE(m_store->SaveMaterial(*changed));
    ASSERT_TRUE(m_store->LoadMaterial("m1", loaded));
    EXPECT_EQ("other.ppt", loaded.savename);
    EXPECT_EQ("101", loaded.update_time);

    // Only filesize starts with a text, to show that a lookup that finds nothing leaves the
    // caller's strings alone.
    std::string serverpath, savepath, savename, filetype, filesize = "untouched";
    EXPECT_FALSE(m_store->GetMaterialFile("none", serverpath, savepath, savename, filetype, filesize));
    EXPECT_EQ("untouched", filesize);
    ASSERT_TRUE(m_store->GetMaterialFile("m1", serverpath, savepath, savename, filetype, filesize));
    EXPECT_EQ("other.ppt", savename);
    EXPECT_EQ(".ppt", filetype);

    SCInfo none;
    EXPECT_FALSE(m_store->LoadMaterial("none", none));
    // An empty list is a successful save, not an error.
    EXPECT_TRUE(m_store->SaveMaterials({}));
    EXPECT_TRUE(m_store->SaveExercises({}));
}

TEST_F(DbMaterialsTest, ExerciseOptionsFollowTheUpdateTime)
{
    auto exercise = MakeExercise("x1", "100", 3);
    exercise->tg = "<p>下列哪个是 'prime'?</p>";
    // A wrong parent id on the second option: it must come back as "x1", so the save has to use
    // the exercise's own id instead of this field.
    exercise->options[1]->xtid = "someone-else";
    ASSERT_TRUE(m_store->SaveExercise(*exercise));
    XTInfo loaded = Load("x1");
    EXPECT_EQ(exercise->tg, loaded.tg);
    EXPECT_EQ("习题 x1", loaded.title);
    ASSERT_EQ(3u, loaded.options.size());
    EXPECT_EQ("x1", loaded.options[1]->xtid) << "options are stored under their exercise";
    EXPECT_EQ("B", loaded.options[1]->xx);

    // Same update time: neither the row nor the options change.
    auto same = MakeExercise("x1", "100", 1);
    same->tg = "changed";
    ASSERT_TRUE(m_store->SaveExercise(*same));
    loaded = Load("x1");
    EXPECT_EQ(exercise->tg, loaded.tg);
    EXPECT_EQ(3u, loaded.options.size());

    // A new update time without options removes them.
    ASSERT_TRUE(m_store->SaveExercise(*MakeExercise("x1", "101", 0)));
    loaded = Load("x1");
    EXPECT_EQ("<p>1+1=?</p>", loaded.tg);
    EXPECT_TRUE(loaded.options.empty());
}

TEST_F(DbMaterialsTest, LoadingTwiceIntoOneRecordListsTheOptionsTwice)
{
    // Two options loaded twice give 2 + 2 = 4 entries, so a caller that reuses a record must clear
    // its options first.
    ASSERT_TRUE(m_store->SaveExercise(*MakeExercise("x1", "1", 2)));
    XTInfo exercise;
    exercise.fxfw = "kept";
    ASSERT_TRUE(m_store->LoadExercise("x1", exercise));
    ASSERT_TRUE(m_store->LoadExercise("x1", exercise));
    EXPECT_EQ(4u, exercise.options.size());
    EXPECT_EQ("kept", exercise.fxfw);
    XTInfo none;
    EXPECT_FALSE(m_store->LoadExercise("none", none));
}

// An option named more than once in an exercise's list is one row, at the place of its first listing
// with the texts of its last, however often the list names it.
TEST_F(DbMaterialsTest, OptionListedRepeatedlyIsStoredOnce)
{
    // The id doubles as the letter, so a stored text such as "A second" tells both which option it
    // is and which listing supplied the description.
    const auto described = [](const std::string& id, const std::string& description) {
        auto option = std::make_shared<XTOption>();
        option->id = id;
        option->xx = id;
        option->description = description;
        return option;
    };
    struct Case {
        const char* what;
        XTOptionList listed;
        std::vector<std::string> stored; // "letter description", in order
    };
    // 200 rounds of four letters make 800 entries, expected to shrink to four rows described as
    // "round 199", the last round.
    XTOptionList repeated;
    for (int round = 0; round < 200; ++round) {
        for (const char* id : {"A", "B", "C", "D"})
            repeated.push_back(described(id, "round " + std::to_string(round)));
    }
    const Case cases[] = {
        {"the first option again at the end",
         {described("A", "first"), described("B", "b"), described("C", "c"), described("A", "second")},
         {"A second", "B b", "C c"}},
        {"the options two hundred times", repeated, {"A round 199", "B round 199", "C round 199", "D round 199"}},
    };
    // Both cases save under "x1", so each needs a new update time; with the same one, the first
    // case's options would stay.
    int version = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto exercise = MakeExercise("x1", std::to_string(++version), 0);
        exercise->options = c.listed;
        ASSERT_TRUE(m_store->SaveExercises({exercise}));
        std::vector<std::string> stored;
        for (const auto& option : Load("x1").options)
            stored.push_back(option->xx + " " + option->description);
        EXPECT_EQ(c.stored, stored);
    }
    // An id listed two hundred times still yields a single letter.
    EXPECT_EQ("C", m_store->GetOptionTextsByIds("C", "x1"));
}

TEST_F(DbMaterialsTest, OptionTextsByIdsFollowTheIdsOrder)
{
    ASSERT_TRUE(m_store->SaveExercise(*MakeExercise("x1", "1", 3)));
    // The letters are joined without a separator in the order asked for. In "x1-o1,,x1-o3" the
    // empty part adds nothing, leaving "A" + "C" = "AC"; an unknown id also adds nothing.
    struct Case {
        const char* ids;
        const char* texts;
    } cases[] = {
        {"x1-o1,,x1-o3", "AC"}, {"x1-o3,x1-o1", "CA"}, {"x1-o2", "B"}, {"nothing", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.texts, m_store->GetOptionTextsByIds(c.ids, "x1")) << c.ids;
    // The option exists, but under "x1": the exercise id must match as well.
    EXPECT_EQ("", m_store->GetOptionTextsByIds("x1-o1", "other"));
}

} // namespace
