/*
 * Fetches one lesson's resources through the client and checks what ends up in the store. A single
 * QueryClassRes call sends up to three requests: the resource list, then the details of the
 * materials it names, then those of the exercises. Tests judge the outcome by reading the store
 * back, mostly as a LessonSnapshot, so two states can be compared as values. The failure tests
 * fetch once, take a snapshot, have the service revise the lesson and then make a request fail.
 * The async test must wait on the listener before it reads anything.
 */
#include "tests/support/ServiceFixture.h"

#include "foundation/StringUtils.h"
#include "webclient/Starters.h"

#include <algorithm>
#include <map>
#include <tuple>

using namespace ServiceTesting;

namespace {

const std::string kLesson = kFridayLesson;
// Reads as class 7001, day 20240315 and index 2; its material 7 is the one that must not be
// stored.
const std::string kIndexTwoLesson = "7001202403152";

// Appends the index to the lesson id without a separator: index 7 of lesson 7001202403152 gives
// "m70012024031527". With the single-digit indexes used here the ids stay distinct.
std::string Material(const std::string& lesson, int n)
{
    return "m" + lesson + std::to_string(n);
}

// Same scheme as Material with an "x" in front, so a material and an exercise of equal index never
// share an id.
std::string Exercise(const std::string& lesson, int n)
{
    return "x" + lesson + std::to_string(n);
}

// What the store holds of one lesson: its entries by group, and the materials and exercises named.
struct LessonSnapshot {
    std::string title;
    // Entries stay in the order the store returned them, so a mere reordering inside a group makes
    // two snapshots differ.
    std::map<std::string, std::vector<std::string>> groups;
    std::map<std::string, std::string> materials;
    std::map<std::string, std::string> exercises;

    // Ties references to the members and compares them pairwise, without copying. A field added to
    // the struct must go into both ties, or the "stored lesson stays" tests would not notice a
    // change in it.
    bool operator==(const LessonSnapshot& other) const
    {
        return std::tie(title, groups, materials, exercises) ==
            std::tie(other.title, other.groups, other.materials, other.exercises);
    }
};

class ClassResTest : public ServiceTest {
protected:
    // Signing in comes after the base set-up. The teacher signed in here is the one whose records
    // Snapshot asks for by kTeacherUid.
    void SetUp() override
    {
        ServiceTest::SetUp();
        SignInTeacher();
    }

    // Collects the lesson from three places in the store: its list, its materials and its
    // exercises. An id the store does not have is left out of the map, so count() on a snapshot
    // tells whether something is stored.
    LessonSnapshot Snapshot(const std::string& lesson)
    {
        LessonSnapshot snapshot;
        ClassResInfo record;
        // A lesson that was never stored must load too, with an empty record;
        // FailedFirstFetchStoresNoListAtAll relies on that. EXPECT is used because ASSERT returns
        // without a value, which a function returning a snapshot cannot do.
        EXPECT_TRUE(m_store->LoadClassRes(lesson, kTeacherUid, record));
        snapshot.title = record.title;
        for (const auto& group : record.groups) {
            for (const auto& entry : group.second)
                snapshot.groups[group.first].push_back(entry->zyid + " " + entry->title);
        }
        // This id is not built from the lesson's, so the loop below would not reach it.
        std::vector<std::string> materials = {"m9001"};
        // Goes up to index 8 because that material appears only after a revision; without it the
        // second fetch's new material would go unseen.
        for (int n = 0; n < 9; ++n)
            materials.push_back(Material(lesson, n));
        for (const auto& id : materials) {
            SCInfo material;
            if (m_store->LoadMaterial(id, material))
                snapshot.materials[id] = material.title + "|" + material.update_time + "|" + material.serverpath;
        }
        // Covers the four exercises a fetch of this lesson asks for. Only the number of options is
        // recorded, so a change of an option's text alone does not show in a snapshot.
        for (int n = 0; n < 4; ++n) {
            XTInfo exercise;
            if (m_store->LoadExercise(Exercise(lesson, n), exercise)) {
                snapshot.exercises[exercise.id] =
                    exercise.tg + "|" + exercise.title + "|" + std::to_string(exercise.options.size());
            }
        }
        return snapshot;
    }
};

} // namespace

TEST_F(ClassResTest, LessonResourcesMaterialsAndExercisesArriveWithChineseTextIntact)
{
    ASSERT_TRUE(m_client->QueryClassRes("0", kLesson)) << m_client->GetLastErrorText();

    ClassResInfo record;
    ASSERT_TRUE(m_store->LoadClassRes(kLesson, kTeacherUid, record));
    // The entity stays undecoded in the resource list's title, whereas the course list stores the
    // same lesson's title with a plain "&".
    EXPECT_EQ("勾股定理 &amp; 应用", record.title);
    ASSERT_EQ(2u, record.groups.size());
    const MaterialList& before = record.groups.at("jksc");
    ASSERT_EQ(9u, before.size());
    EXPECT_EQ("m9001", before[0]->zyid); // ordered by sort
    EXPECT_EQ("校历", before[0]->title);
    EXPECT_EQ("讲课资源", before[0]->xsmc);
    EXPECT_EQ("2", before[0]->ytlx);
    EXPECT_EQ(kLesson, before[0]->kcid);
    // Materials come back with their file fields from the material table.
    EXPECT_EQ(ServiceBase(), before[1]->serverpath);
    EXPECT_EQ(".pptx", before[1]->filetype);
    // These four exercises out of nine entries leave five, which matches the number of material
    // ids requested further down.
    EXPECT_EQ(4, std::count_if(before.begin(), before.end(), [](const std::shared_ptr<MaterialInfo>& entry) {
                  return entry->zyqf == "2";
              }));
    EXPECT_EQ(1u, record.groups.at("bkzy").size());

    SCInfo video;
    ASSERT_TRUE(m_store->LoadMaterial(Material(kLesson, 3), video));
    EXPECT_EQ(".mp4", video.filetype);
    EXPECT_EQ("/files/material/", video.savepath);
    EXPECT_EQ(Material(kLesson, 3) + ".mp4", video.savename);
    EXPECT_EQ("微课视频150", video.title);

    XTInfo single;
    ASSERT_TRUE(m_store->LoadExercise(Exercise(kLesson, 0), single));
    EXPECT_EQ("danxt", single.tx);
    EXPECT_NE(std::string::npos, single.tg.find("直角三角形两直角边为3和4"));
    EXPECT_EQ("A", single.dastr);
    // Listed in two groups: the title of the group later in name order, without its line break.
    EXPECT_EQ("练习1danxt", single.title);
    ASSERT_EQ(4u, single.options.size());
    EXPECT_EQ("B", single.options[1]->xx);
    EXPECT_NE(std::string::npos, single.options[0]->xxtpdz.find("/files/images/"));

    XTInfo multiple, judge, open;
    ASSERT_TRUE(m_store->LoadExercise(Exercise(kLesson, 1), multiple));
    ASSERT_TRUE(m_store->LoadExercise(Exercise(kLesson, 2), judge));
    ASSERT_TRUE(m_store->LoadExercise(Exercise(kLesson, 3), open));
    EXPECT_EQ("ABD", multiple.dastr);
    EXPECT_EQ(2u, judge.options.size());
    EXPECT_EQ("wendt", open.tx);
    // An open question is stored without the option the reply still lists.
    EXPECT_EQ(0u, open.options.size());

    // One request for each kind of detail, ids percent-encoded as "ids[]".
    const Json::Value materials = Requests("/Material/infos");
    // The size is asserted before materials[0] is read, and it also shows that five ids travelled
    // in one request instead of five.
    ASSERT_EQ(1u, materials.size());
    // Group by group in name order, each material once.
    EXPECT_EQ("ids%5B%5D=" + Material(kLesson, 0) + "&ids%5B%5D=" + Material(kLesson, 1) +
                  "&ids%5B%5D=" + Material(kLesson, 2) + "&ids%5B%5D=" + Material(kLesson, 3) + "&ids%5B%5D=m9001",
              materials[0]["query"].asString());
    const Json::Value exercises = Requests("/Exercises/infos");
    ASSERT_EQ(1u, exercises.size());
    EXPECT_EQ("ids%5B%5D=" + Exercise(kLesson, 0) + "&ids%5B%5D=" + Exercise(kLesson, 1) +
                  "&ids%5B%5D=" + Exercise(kLesson, 2) + "&ids%5B%5D=" + Exercise(kLesson, 3),
              exercises[0]["query"].asString());
}

// A material that cannot be stored does not fail the lesson: the call still succeeds. Finding
// material 2 of the same lesson shows that details were saved and that only material 7 was passed
// over.
TEST_F(ClassResTest, MaterialWithoutFileAddressIsNotStored)
{
    ASSERT_TRUE(m_client->QueryClassRes("0", kIndexTwoLesson));
    SCInfo link;
    EXPECT_FALSE(m_store->LoadMaterial(Material(kIndexTwoLesson, 7), link));
    SCInfo document;
    EXPECT_TRUE(m_store->LoadMaterial(Material(kIndexTwoLesson, 2), document));
}

// The first argument picks the route: "1" goes to the homework list and must leave the course list
// untouched. The homework reply names some members differently, yet they end up in the same entry
// fields as a lesson's.
TEST_F(ClassResTest, HomeworkListReadsItsOwnMembers)
{
    ASSERT_TRUE(m_client->QueryClassRes("1", kFridayHomework)) << m_client->GetLastErrorText();
    EXPECT_EQ(1u, Requests("/Homework/lecturesList").size());
    EXPECT_EQ(0u, Requests("/Course/lecturesList").size());
    ClassResInfo record;
    ASSERT_TRUE(m_store->LoadClassRes(kFridayHomework, kTeacherUid, record));
    EXPECT_EQ("完成课本第39页练习，拍照上传。", record.content);
    // at() throws if the group is missing, which ends the test as a failure; operator[] would add
    // an empty group instead.
    const MaterialList& practice = record.groups.at("yxjc");
    ASSERT_FALSE(practice.empty());
    EXPECT_EQ(kFridayHomework, practice[0]->kcid); // from "hwid"
    EXPECT_EQ("2", practice[0]->ytlx); // from "ytlx"
    EXPECT_EQ("基础习题", practice[0]->xsmc); // from "zymc"
    EXPECT_EQ("3", record.groups.at("dxa").at(0)->ytlx);
}

TEST_F(ClassResTest, SecondFetchReplacesWhatChangedAndKeepsTheRest)
{
    ASSERT_TRUE(m_client->QueryClassRes("0", kLesson));
    const LessonSnapshot first = Snapshot(kLesson);
    // Saved between the two fetches, so that a second fetch which removed the answers along with
    // the exercises it rewrites would be caught. Exercise 1 is still in the lesson after the
    // revision.
    AnswerInfo answer;
    answer.uid = "7001001";
    answer.xtid = Exercise(kLesson, 1);
    answer.bjid = kClass60;
    answer.kcid = kLesson;
    answer.sksylx = "2";
    answer.sxda = "AB";
    answer.xtlx = "duoxt";
    answer.is_true = "0";
    ASSERT_TRUE(m_store->SaveAnswer(answer, true));

    // Changes the lesson on the service only. The store keeps the first version until the next
    // query.
    Control("revise", {{"kcid", kLesson}});
    ASSERT_TRUE(m_client->QueryClassRes("0", kLesson)) << m_client->GetLastErrorText();
    const LessonSnapshot second = Snapshot(kLesson);

    EXPECT_EQ("勾股定理 &amp; 应用（修订1）", second.title);
    // The dropped material left the lesson and the store; the new one came in.
    EXPECT_EQ(1u, first.materials.count(Material(kLesson, 0)));
    EXPECT_EQ(0u, second.materials.count(Material(kLesson, 0)));
    EXPECT_EQ(1u, second.materials.count(Material(kLesson, 8)));
    // Changed exercises were written again; the unchanged material stayed as it was.
    EXPECT_NE(first.exercises.at(Exercise(kLesson, 0)), second.exercises.at(Exercise(kLesson, 0)));
    EXPECT_NE(std::string::npos, second.exercises.at(Exercise(kLesson, 0)).find("（已修改）"));
    EXPECT_EQ(first.materials.at("m9001"), second.materials.at("m9001"));
    // The answer to an exercise that stayed in the lesson is kept.
    AnswerList answers;
    ASSERT_TRUE(m_store->LoadAnswersByIds(answer.xtid, kClass60, kLesson, "2", answers));
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ("AB", answers[0]->sxda);
}

// Whichever of the three requests fails, and however, the stored lesson stays exactly as it was.
TEST_F(ClassResTest, EveryFailureOfAnyOfItsRequestsLeavesTheStoredLesson)
{
    ASSERT_TRUE(m_client->QueryClassRes("0", kLesson));
    const LessonSnapshot before = Snapshot(kLesson);
    // Without a revision a wrongly stored reply would equal the old data, and the comparison below
    // could not tell the difference.
    Control("revise", {{"kcid", kLesson}});

    // Planted as the last error before each call. A reply that cannot be parsed sets no text of
    // its own, so those cases expect to find this one again.
    const std::string earlier = "earlier failure";
    struct Case {
        const char* route;
        const char* mode;
        std::string expected; // "" : the JSON library's text
    };
    // The later the failing route, the more good replies have already arrived: an exercise failure
    // comes after the revised list and materials, and none of that may reach the store. Error
    // texts are compared through Ansi, stored texts as written.
    const Case cases[] = {
        {"/Course/lecturesList", "error", Ansi("服务器繁忙，请稍后再试")},
        {"/Course/lecturesList", "drop", Ansi("获取课程资源列表失败，请检查网络连接！")},
        {"/Course/lecturesList", "malformed", earlier},
        {"/Course/lecturesList", "bad_shape", ""},
        {"/Material/infos", "error", Ansi("服务器繁忙，请稍后再试")},
        {"/Material/infos", "truncate", Ansi("获取素材详细信息失败，请检查网络连接！")},
        {"/Material/infos", "html", earlier},
        {"/Material/infos", "bad_shape", ""},
        {"/Exercises/infos", "token_expired", Ansi("登录已过期，请重新登录")},
        {"/Exercises/infos", "drop", Ansi("获取习题详细信息失败，请检查网络连接！")},
        {"/Exercises/infos", "malformed", earlier},
        {"/Exercises/infos", "bad_shape", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + c.mode);
        // A case's fault must be used up by the next one, or a list fault would stop the material
        // and exercise cases at the first request.
        Fault(c.route, c.mode, 1);
        m_client->SetLastErrorText(earlier);
        EXPECT_FALSE(m_client->QueryClassRes("0", kLesson));
        // For "bad_shape" the wording belongs to the library, so the check is only that the
        // planted text was replaced.
        if (c.expected.empty()) {
            EXPECT_NE(earlier, m_client->GetLastErrorText());
        } else {
            EXPECT_EQ(c.expected, m_client->GetLastErrorText());
        }
        EXPECT_TRUE(before == Snapshot(kLesson));
    }
}

// The request that fails is the last of the three, so the list and the materials had already come
// in. With no older version to fall back on, the store must still hold nothing of the lesson.
TEST_F(ClassResTest, FailedFirstFetchStoresNoListAtAll)
{
    Fault("/Exercises/infos", "error", 1);
    EXPECT_FALSE(m_client->QueryClassRes("0", kLesson));
    const LessonSnapshot nothing = Snapshot(kLesson);
    EXPECT_TRUE(nothing.groups.empty());
    EXPECT_TRUE(nothing.materials.empty());
    EXPECT_TRUE(nothing.exercises.empty());
}

TEST_F(ClassResTest, UnknownLessonGivesTheServiceMessage)
{
    EXPECT_FALSE(m_client->QueryClassRes("0", "12345"));
    EXPECT_EQ(Ansi("课程不存在"), m_client->GetLastErrorText());
}

TEST_F(ClassResTest, AsyncQueryReportsWithItsBlockAfterStoring)
{
    ASSERT_TRUE(QueryClassResAsync(*m_client, "0", kLesson));
    // The query runs on another thread, so reading Reports()[0] without this wait could index an
    // empty list.
    ASSERT_TRUE(m_listener->WaitFor(1, 20000));
    const auto report = m_listener->Reports()[0];
    EXPECT_EQ("classRes", report.kind);
    EXPECT_EQ(1, report.result);
    // The cast is unchecked, so the block's type has to match the report's kind, here "classRes".
    // The local report keeps the block alive while the pointer is used.
    const auto* block = static_cast<ClassResQueryParam*>(report.block.get());
    EXPECT_EQ(kLesson, block->kcid);
    EXPECT_EQ("0", block->kclx);
    EXPECT_EQ(2u, Snapshot(kLesson).groups.size());
}

// A reply that lists an entry of the lesson twice, and once more in another group, and an exercise's
// option twice: the lesson shows each entry once, under its last listing, and the exercise each option
// once.
TEST_F(ClassResTest, EntriesAndOptionsListedTwiceAreStoredOnce)
{
    const std::string material = Material(kLesson, 0);
    const std::string exercise = Exercise(kLesson, 0);
    // Both fragments lack their closing brace, so that each listing of the exercise can add its
    // own title before closing.
    const std::string materialEntry =
        R"({"id":"r1","kcid":")" + kLesson + R"(","zyid":")" + material + R"(","zyqf":"1","sort":"1","title":"课件")";
    const std::string exerciseEntry =
        R"({"id":"r2","kcid":")" + kLesson + R"(","zyid":")" + exercise + R"(","zyqf":"2","tx":"danxt","sort":"2")";
    // The exercise is listed under "bkzy" and twice under "jksc", the material twice under "jksc".
    // Only the last listing counts, so "bkzy" disappears altogether and the exercise keeps the
    // title "末列".
    FaultBody("/Course/lecturesList",
              R"({"ret":0,"id":")" + kLesson + R"(","uid":")" + kTeacherUid + R"(","materiallist":{"bkzy":[)" +
                  exerciseEntry + R"(,"title":"先列"}],"jksc":[)" + materialEntry + "}," + exerciseEntry +
                  R"(,"title":"再列"},)" + materialEntry + "}," + exerciseEntry + R"(,"title":"末列"}]}})",
              1);
    FaultBody("/Exercises/infos",
              R"({"ret":0,"data":[{"id":")" + exercise +
                  R"(","tx":"danxt","update_time":"1","options":[{"id":"o1","xx":"A","description":"旧"},)"
                  R"({"id":"o2","xx":"B"},{"id":"o1","xx":"A","description":"新"}]}]})",
              1);
    ASSERT_TRUE(m_client->QueryClassRes("0", kLesson)) << m_client->GetLastErrorText();

    const LessonSnapshot stored = Snapshot(kLesson);
    const std::map<std::string, std::vector<std::string>> groups = {{"jksc", {material + " 课件", exercise + " 末列"}}};
    EXPECT_EQ(groups, stored.groups);
    XTInfo loaded;
    ASSERT_TRUE(m_store->LoadExercise(exercise, loaded));
    std::vector<std::string> options;
    for (const auto& option : loaded.options)
        options.push_back(option->xx + option->description);
    // Option o1 comes first and third in the reply: it takes the later description but keeps its
    // first place, ahead of o2.
    EXPECT_EQ((std::vector<std::string>{"A新", "B"}), options);
}

// Details whose "data" is no list of records fail the lesson's fetch in the program's words, and the
// stored lesson stays as it was.
TEST_F(ClassResTest, DetailsOfAnotherTypeFailAndLeaveTheStoredLesson)
{
    ASSERT_TRUE(m_client->QueryClassRes("0", kLesson));
    const LessonSnapshot before = Snapshot(kLesson);
    Control("revise", {{"kcid", kLesson}});
    struct Case {
        const char* route;
        const char* data;
        const char* error;
    };
    // Each value is valid JSON of the wrong type: a bare string, a number as a record, a flag as
    // text. The 1e308 is a number, but far outside the range of a 64-bit integer. The message
    // names which details failed.
    const Case cases[] = {
        {"/Material/infos", R"("m1")", "获取素材详细信息失败：服务器返回的数据格式有误"},
        {"/Material/infos", "[7]", "获取素材详细信息失败：服务器返回的数据格式有误"},
        {"/Material/infos", R"([{"id":"m1","serverpath":"/x","filesize":1e308}])",
         "获取素材详细信息失败：服务器返回的数据格式有误"},
        {"/Exercises/infos", "0", "获取习题详细信息失败：服务器返回的数据格式有误"},
        {"/Exercises/infos", R"([{"id":"x1","options":"A"}])", "获取习题详细信息失败：服务器返回的数据格式有误"},
        {"/Exercises/infos", R"([{"id":"x1","tg":false}])", "获取习题详细信息失败：服务器返回的数据格式有误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + c.data);
        Fault(c.route, "data", 1, {{"data", c.data}});
        EXPECT_FALSE(m_client->QueryClassRes("0", kLesson));
        EXPECT_EQ(Ansi(c.error), m_client->GetLastErrorText());
        EXPECT_TRUE(before == Snapshot(kLesson));
    }
}
