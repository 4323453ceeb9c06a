// What the teacher's remote reads of the exercise in front: the exercise (or the exercise group) with
// picture addresses a phone can load, the class's answers per question and per student, and the answer
// statistics of the shown lesson and of the open group.

#include "tests/classroomserver/RouterFixture.h"

#include "datastore/CacheUrls.h"
#include "datastore/XtGrpParser.h"
#include "datastore/XtParser.h"
#include "foundation/StringUtils.h"
#include "tests/support/HttpTestServer.h"

namespace {

using namespace RouterTest;

// Plays the teacher's remote against the router: a test sets up what is in front, sends an
// "interact" command through Action and compares the JSON reply, often character for character.
// ShowExercise and OpenGroup write the controller's current resource and the fake window's page
// model, and StoreAnswer fills the answer store that the replies draw on. All of them work on the
// fixture's shared controller, window, store and clock, so whatever should be in front must be set
// before the command is sent. Later steps of a test build on the state that earlier ones left, and
// several tests read once before and once after a change.
class RemoteExerciseInfo : public RouterFixture {
protected:
    // Works on its own copy of `query` and writes the class and the command over anything given
    // under those two keys, so a test passes only the parameters that matter to it.
    std::string Action(const char* name, QueryMap query = {})
    {
        query["classid"] = kClass;
        query["cmdname"] = name;
        m_now += 1000; // past every rate limit
        return Get("interact", query);
    }

    // An exercise of lesson "k1" in front, in its own window with its page model.
    CourseResPtr ShowExercise(const XTInfo& exercise, const std::string& kcid = "k1")
    {
        // The returned record is the very one the controller holds, so a test can still set fields
        // such as savedKcid afterwards.
        auto res = std::make_shared<CourseResInfo>();
        res->zyid = exercise.id;
        res->kcid = kcid;
        // An exercise has "2" here; the material in the refusal test has "1".
        res->zyqf = "2";
        res->ytlx = "1";
        m_controller->m_curRes = res;
        m_open.window->exercise = true;
        // Each call builds a new page model, so showing the same exercise again does not reuse
        // what an earlier model had worked out.
        m_open.window->xtParser = std::make_shared<CXtParser>(*res, &exercise);
        return res;
    }

    // Derives all texts from the id and the letters, so expected replies can be written by hand:
    // Exercise("x1", "pdt", "AB") has the options x1A and x1B with "text A" and "text B", the stem
    // "stem x1" and the answer "A". The first letter is the right answer, and without letters
    // there are neither options nor an answer.
    static XTInfo Exercise(const std::string& id, const char* type, const std::string& letters)
    {
        XTInfo exercise;
        exercise.id = id;
        exercise.tx = type;
        exercise.tg = "stem " + id;
        exercise.dastr = letters.empty() ? "" : letters.substr(0, 1);
        exercise.dajx = "why " + id;
        for (const char letter : letters) {
            auto option = std::make_shared<XTOption>();
            option->id = id + letter;
            option->xtid = id;
            option->xx = std::string(1, letter);
            option->sort = option->xx;
            option->description = "text " + option->xx;
            exercise.options.push_back(option);
        }
        return exercise;
    }

    // An exercise group of `exercises`, open in front.
    std::shared_ptr<CXtGrpParser> OpenGroup(const std::vector<XTInfo>& exercises)
    {
        std::vector<XtGroupInfoPtr> entries;
        for (const XTInfo& exercise : exercises) {
            // The group entries below carry ids and counts but no texts, so the stem, the options
            // and the answer can only come from the store. The exercise has to be there before the
            // parser is built on it.
            EXPECT_TRUE(m_store->SaveExercise(exercise));
            auto entry = std::make_shared<XtGroupInfo>();
            entry->res = std::make_shared<CourseResInfo>();
            entry->res->zyid = exercise.id;
            // In the group an exercise has the pseudo lesson's id, while savedKcid keeps the
            // lesson it came from. Answers stored under "k1" are found through the second one.
            entry->res->kcid = "Exercise_Group";
            entry->res->savedKcid = "k1";
            entry->res->zyqf = "2";
            entry->res->ytlx = "1";
            // The group statistics test expects these counts back as 3 total and 2 correct
            // answers.
            entry->res->submitted = 3;
            entry->res->correct = 2;
            entries.push_back(entry);
        }
        auto group = std::make_shared<CXtGrpParser>(entries, m_store.get());
        m_controller->m_curRes = MakeXtGroupResInfo();
        m_open.window->exercise = true;
        m_open.window->xtGrpParser = group;
        // One fake window plays both parts, the window in front and the group's own window.
        m_open.groupWindow = m_open.window;
        return group;
    }

    void StoreAnswer(const std::string& uid, const std::string& xtid, const std::string& kcid, const std::string& sxda)
    {
        AnswerInfo answer;
        answer.uid = uid;
        answer.xtid = xtid;
        answer.bjid = kClass;
        answer.kcid = kcid;
        answer.sksylx = "1";
        // Read at the time of storing, so the answer carries the value the controller holds then.
        answer.jieid = m_controller->GetCourseJieid();
        answer.sxda = sxda;
        // Only "A" counts as right, which fits Exercise as long as its letters start with "A".
        answer.is_true = sxda == "A" ? "1" : "0";
        answer.flag = "0";
        // A failed ASSERT leaves only this helper; the calling test goes on and is reported as
        // failed.
        ASSERT_TRUE(m_store->SaveAnswer(answer, true));
    }

    static bool EndsWith(const std::string& text, const std::string& tail)
    {
        // The length is compared first, because the unsigned subtraction would wrap around for a
        // text shorter than the tail.
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    // Counts matches that do not overlap, since the search goes on behind each match. `part` must
    // not be empty, because its length is what moves the search forward.
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }
};

TEST_F(RemoteExerciseInfo, NothingIsToldWithoutAnExerciseInFront)
{
    EXPECT_EQ(kRefused, Action("xtinfo")) << "no window";
    EXPECT_EQ(kRefused, Action("dtinfo", {{"type", "tj"}}));
    EXPECT_EQ(kRefused, Action("dtinfo"));
    auto material = std::make_shared<CourseResInfo>();
    material->zyid = "m1";
    material->kcid = "k1";
    material->zyqf = "1";
    // From here something is in front, but it is no exercise, and the refusal has to be the same.
    m_controller->m_curRes = material;
    EXPECT_EQ(kRefused, Action("xtinfo")) << "a material";
    EXPECT_EQ(kRefused, Action("dtinfo", {{"type", "tj"}}));
}

TEST_F(RemoteExerciseInfo, TrueFalseExerciseNamesItsAnswerAndHasNoOptions)
{
    // The exercise does have the options A and B, yet the reply for this type leaves "datalist"
    // empty and gives the first option's text as "description".
    const XTInfo exercise = Exercise("x1", "pdt", "AB");
    ShowExercise(exercise);
    const std::string before = "{\"xitiinfo\":[{\"tx\":\"pdt\",\"tg\":\"stem x1\",\"kcid\":\"k1\",\"xtid\":\"x1\","
                               "\"description\":\"text A\",\"dastr\":\"A\",\"dajx\":\"why x1\",\"answered\":\"0\","
                               "\"sksylx\":\"1\"}],\"datalist\":[],\"status\":\"1\"}";
    EXPECT_EQ(before, Action("xtinfo"));
    // A wrong answer is enough: "answered" tells that there is an answer, not that it is right.
    StoreAnswer("s1", "x1", "k1", "B");
    std::string after = before;
    // The 14 characters replaced are exactly "answered":"0" with its quotes, so the rest of the
    // reply must stay as it was before the answer.
    after.replace(after.find("\"answered\":\"0\""), 14, "\"answered\":\"1\"");
    EXPECT_EQ(after, Action("xtinfo"));
}

// Option pictures are fetched once per page model, within a bounded time: one that is not fetched
// (missing, or stalled by its server) keeps its web address.
TEST_F(RemoteExerciseInfo, OptionPicturesPointToTheClassroomServerOrKeepTheirWebAddress)
{
    TestSupport::HttpTestServer pictures;
    pictures.SetHandler([](const TestSupport::HttpRequest& request) {
        if (request.Path() == "/img/a.png")
            return TestSupport::HttpReply::Text(200, std::string("\x89PNG\r\n\x1A\n", 8) + "picture bytes");
        if (request.Path() == "/img/slow.png")
            return TestSupport::HttpReply::Stall();
        return TestSupport::HttpReply::Text(404, "");
    });
    // The picture addresses below are built from this server, so it must be listening first.
    ASSERT_NE(0, pictures.Port());
    XTInfo exercise = Exercise("x2", "danxt", "ABCD");
    // The four options cover the four outcomes: A is fetched, B stalls, C is answered with 404 and
    // D has no picture at all.
    exercise.options[0]->xxtpdz = pictures.Url("/img/a.png");
    exercise.options[1]->xxtpdz = pictures.Url("/img/slow.png");
    exercise.options[2]->xxtpdz = pictures.Url("/img/gone.png");
    ShowExercise(exercise);

    // The stand-in never answers for the stalled picture: a reply at all shows that the route gave it up.
    const std::string reply = Action("xtinfo");
    // A fetched picture is expected under the exercise's own folder with the file name of its web
    // address, here XT\x2\images\a.png, turned into a file server address and then URL encoded.
    const std::string cached =
        Utils::UrlEncode(BuildFileUrlA(Utils::WideToUtf8(m_folder.Path()) + "\\XT\\x2\\images\\a.png",
                                       Utils::WideToUtf8(GetFileServerUrlPrefix())),
                         false);
    // Only A's address changes. B and C keep the address they were given, and D stays empty.
    const std::string options = "\"datalist\":[{\"id\":\"x2A\",\"xx\":\"A\",\"description\":\"text A\",\"xxtpdz\":\"" +
        cached + "\",\"sort\":\"A\"},{\"id\":\"x2B\",\"xx\":\"B\",\"description\":\"text B\",\"xxtpdz\":\"" +
        pictures.Url("/img/slow.png") +
        "\",\"sort\":\"B\"},{\"id\":\"x2C\",\"xx\":\"C\",\"description\":\"text C\","
        "\"xxtpdz\":\"" +
        pictures.Url("/img/gone.png") +
        "\",\"sort\":\"C\"},{\"id\":\"x2D\",\"xx\":\"D\","
        "\"description\":\"text D\",\"xxtpdz\":\"\",\"sort\":\"D\"}],\"status\":\"1\"}";
    EXPECT_EQ("{\"xitiinfo\":[{\"tx\":\"danxt\",\"tg\":\"stem x2\",\"kcid\":\"k1\",\"xtid\":\"x2\",\"dastr\":\"A\","
              "\"dajx\":\"why x2\",\"answered\":\"0\",\"sksylx\":\"1\"}]," +
                  options,
              reply);
    // Taken after the first reply. An equal count after the second one shows that the stalled and
    // the missing picture are not asked for again either.
    const size_t fetched = pictures.RequestCount();
    EXPECT_EQ(reply, Action("xtinfo"));
    EXPECT_EQ(fetched, pictures.RequestCount()) << "built once per page model";
}

TEST_F(RemoteExerciseInfo, TheExerciseGroupIsToldWholeInGroupOrder)
{
    const std::shared_ptr<CXtGrpParser> group = OpenGroup({Exercise("g1", "danxt", "AB"), Exercise("g2", "pdt", "AB")});
    const std::string reply = Action("xtinfo");
    ASSERT_EQ(0u, reply.find("{\"xtgroup\":\"1\",\"xthtml\":\"")) << reply;
    EXPECT_TRUE(EndsWith(reply, "],\"status\":\"0\"}")) << "the group form ends with 0";
    // The text in "xthtml" is a whole page, so the reply is compared exactly only from this key
    // on, and the page is merely searched for a stem.
    const size_t items = reply.find(",\"xitiinfo\":[");
    ASSERT_NE(std::string::npos, items);
    // In the group form each exercise carries its own options in "xtoptions" and has no "answered"
    // field. The true/false exercise again has an empty list and a "description".
    EXPECT_EQ(",\"xitiinfo\":[{\"tx\":\"danxt\",\"tg\":\"stem g1\",\"kcid\":\"Exercise_Group\",\"xtid\":\"g1\","
              "\"dastr\":\"A\",\"dajx\":\"why g1\",\"sksylx\":\"1\",\"xtoptions\":[{\"id\":\"g1A\",\"xx\":\"A\","
              "\"description\":\"text A\",\"xxtpdz\":\"\",\"sort\":\"A\"},{\"id\":\"g1B\",\"xx\":\"B\","
              "\"description\":\"text B\",\"xxtpdz\":\"\",\"sort\":\"B\"}]},{\"tx\":\"pdt\",\"tg\":\"stem g2\","
              "\"kcid\":\"Exercise_Group\",\"xtid\":\"g2\",\"description\":\"text A\",\"dastr\":\"A\","
              "\"dajx\":\"why g2\",\"sksylx\":\"1\",\"xtoptions\":[]}],\"status\":\"0\"}",
              reply.substr(items));
    EXPECT_NE(std::string::npos, reply.find("stem g1")) << "the group page is in \"xthtml\"";
    EXPECT_EQ(reply, Action("xtinfo"));
}

// Before a run every class student is listed unanswered; afterwards each row carries the answer. An
// exercise opened from the group reports the answers stored under its own lesson.
TEST_F(RemoteExerciseInfo, AnswersPerQuestionListTheWholeClass)
{
    // The same exercise is shown first from its own lesson and then as a member of the group. Both
    // must lead to the answers stored under "k1".
    struct Case {
        const char* kcid;
        const char* savedKcid;
    } cases[] = {{"k1", ""}, {"Exercise_Group", "k1"}};
    const XTInfo exercise = Exercise("x3", "danxt", "AB");
    ASSERT_TRUE(m_store->SaveExercise(exercise));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kcid);
        // The first pass leaves an answer for every student, and without this the second pass
        // would not start from an unanswered class.
        m_store->DeleteAnswersByIds("x3", kClass, "k1", "1");
        const CourseResPtr res = ShowExercise(exercise, c.kcid);
        res->savedKcid = c.savedKcid;
        const std::string head = "{\"xtinfo\":[{\"id\":\"x3\",\"tx\":\"danxt\",\"dastr\":\"A\",\"options\":\"A|B\","
                                 "\"descriptions\":\"text A|text B\"}],\"datalist\":[";
        std::string before = Action("dtinfo", {{"type", "tj"}});
        // Position 0 pins the header and the first row. The comparison stops before the value of
        // "flag", which is left open for a student without an answer.
        ASSERT_EQ(0u,
                  before.find(head +
                              "{\"uid\":\"s1\",\"answered\":\"0\",\"is_true\":\"0\",\"sxda\":\"\","
                              "\"description\":\"\",\"name\":\"student 1\",\"flag\":"))
            << before;
        EXPECT_EQ(60u, Count(before, "\"answered\":\"0\""));
        EXPECT_TRUE(EndsWith(before, "}],\"status\":\"1\"}"));

        // Odd students answer "A", which is right, and even ones "B", which is wrong, so s2 must
        // come back with "is_true" 0.
        for (int i = 1; i <= kStudentCount; ++i)
            StoreAnswer(StudentUid(i), "x3", "k1", i % 2 ? "A" : "B");
        const std::string after = Action("dtinfo", {{"type", "tj"}});
        EXPECT_EQ(60u, Count(after, "\"answered\":\"1\""));
        EXPECT_EQ(0u, Count(after, "\"answered\":\"0\""));
        // For an answered row "description" is the letter that was given, "B", and not the
        // option's text "text B".
        EXPECT_NE(std::string::npos,
                  after.find("{\"uid\":\"s2\",\"answered\":\"1\",\"is_true\":\"0\",\"sxda\":\"B\","
                             "\"description\":\"B\",\"name\":\"student 2\",\"flag\":\"0\"}"))
            << after;
    }
}

// An exercise opened from the group keeps its answers under its own lesson: the exercise, the answers per
// question and the answers per student all read them there.
TEST_F(RemoteExerciseInfo, TheThreeAnswerReadsAgreeForAnExerciseOpenedFromTheGroup)
{
    struct Case {
        const char* kcid;
        const char* savedKcid;
    } cases[] = {{"k1", ""}, {"Exercise_Group", "k1"}};
    const XTInfo exercise = Exercise("x5", "danxt", "AB");
    ASSERT_TRUE(m_store->SaveExercise(exercise));
    // Stored once for both cases, because the reads below leave the answers alone. Each case must
    // find the same two.
    StoreAnswer("s1", "x5", "k1", "A");
    StoreAnswer("s2", "x5", "k1", "B");
    m_open.window->overlay.clock = "0:30";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kcid);
        ShowExercise(exercise, c.kcid)->savedKcid = c.savedKcid;
        const std::string told = Action("xtinfo");
        EXPECT_NE(std::string::npos, told.find("\"answered\":\"1\"")) << told;
        const std::string perQuestion = Action("dtinfo", {{"type", "tj"}});
        // This read lists the whole class, so only the rows marked as answered are counted.
        EXPECT_EQ(2u, Count(perQuestion, "\"answered\":\"1\"")) << perQuestion;
        const std::string perStudent = Action("dtinfo");
        // "total" is the class of 60 and "curstu" the two who answered. Unlike the read per
        // question, this one lists just those two students.
        EXPECT_EQ(0u, perStudent.find("{\"dtinfo\":[{\"time\":\"0:30\",\"total\":\"60\",\"curstu\":\"2\"}]"))
            << perStudent;
        EXPECT_EQ(2u, Count(perStudent, "\"realname\"")) << perStudent;
    }
}

TEST_F(RemoteExerciseInfo, AnswersPerStudentOfTheGroupFollowTheTiles)
{
    OpenGroup({Exercise("g1", "danxt", "AB"), Exercise("g2", "pdt", "AB")});
    // An open group is not enough for this read; the overlay must also have its answering popup,
    // which is set up below.
    EXPECT_EQ(kRefused, Action("dtinfo")) << "no answering popup";

    StoreAnswer("s2", "g1", "k1", "B");
    ShellTest::FakeOverlay& overlay = m_open.window->overlay;
    overlay.answerGroup = m_open.window->xtGrpParser;
    overlay.answerExercises = m_open.window->xtGrpParser->GetExercises();
    overlay.clock = "1:5";
    // The tiles are deliberately not in class order and include one unknown uid, so the reply
    // shows whether it follows the tiles.
    for (const char* uid : {"s2", "stranger", "s1"}) {
        StudentInfo tile;
        tile.uid = uid;
        overlay.tileStudents.push_back(tile);
    }
    // A "type" of "other" gets the answers per student, just as a missing one does.
    const std::string reply = Action("dtinfo", {{"type", "other"}});
    // "curstu" is 3 because it counts the tiles, the stranger's too, while only the two class
    // students get a row. s1 has a row although that student has not answered.
    EXPECT_EQ(0u,
              reply.find("{\"dtinfo\":[{\"time\":\"1:5\",\"total\":\"60\",\"curstu\":\"3\"}],\"datalist\":["
                         "{\"uid\":\"s2\",\"username\":\"\",\"realname\":\"student 2\",\"answers\":[{\"xtid\":"
                         "\"g1\",\"sxda\":\"B\",\"description\":\"B\",\"is_true\":\"0\",\"flag\":\"0\"}"))
        << reply;
    EXPECT_EQ(std::string::npos, reply.find("stranger")) << "a tile of no class student is left out";
    EXPECT_EQ(2u, Count(reply, "\"realname\""));
    EXPECT_TRUE(EndsWith(reply, "]}],\"status\":\"0\"}"));
}

TEST_F(RemoteExerciseInfo, LessonStatisticsOnlyForTheShownLessonOnceTheyArrived)
{
    auto lesson = std::make_shared<CourseInfo>();
    lesson->id = "k1";
    m_controller->SetCurCourse(lesson);
    const char wrong[] = "{\"msg\":\"wrong kcid!\",\"status\":\"2\"}";
    // Another lesson, an empty id and a path that ends in the right id are all refused before
    // readiness matters.
    for (const char* kcid : {"k2", "", "..\\k1"})
        EXPECT_EQ(wrong, Action("xtanswers", {{"kcid", kcid}})) << kcid;
    // The right lesson is told apart from a wrong one even before its statistics are there, by
    // status 0 instead of 2.
    EXPECT_EQ("{\"msg\":\"not ready!\",\"status\":\"0\"}", Action("xtanswers", {{"kcid", "k1"}}));

    CourseResInfo material;
    material.zyid = "m1";
    material.zyqf = "1";
    CourseResInfo choice;
    choice.zyid = "x1";
    choice.zyqf = "2";
    choice.submitted = 40;
    choice.correct = 30;
    CourseResInfo written;
    // For an open question no answers are counted as right or wrong: the reply gives 0 answers, -1
    // correct ones, and the 5 marked in "total_flags".
    written.zyid = "x2";
    written.zyqf = "2";
    written.isOpenQuestion = true;
    written.marked = 5;
    m_lesson->rows = {material, choice, written};
    // Entries are named "lesson/exercise". x1 is listed and gets "canadd2grp" 1; x2 is not and
    // gets 0. The material does not appear in the reply at all.
    m_lesson->groupable = {"k1/x1"};
    m_lesson->answersLoaded = true;
    EXPECT_EQ("{\"datalist\":[{\"xtid\":\"x1\",\"wendt\":\"0\",\"total_answers\":\"40\",\"correct_answers\":\"30\","
              "\"total_flags\":\"0\",\"canadd2grp\":\"1\"},{\"xtid\":\"x2\",\"wendt\":\"1\",\"total_answers\":\"0\","
              "\"correct_answers\":\"-1\",\"total_flags\":\"5\",\"canadd2grp\":\"0\"}],\"status\":\"1\"}",
              Action("xtanswers", {{"kcid", "k1"}}));
    EXPECT_EQ(wrong, Action("xtanswers", {{"kcid", "k2"}})) << "even with the statistics in";
}

TEST_F(RemoteExerciseInfo, GroupStatisticsOnlyOnceTheGroupIsOpen)
{
    EXPECT_EQ(kRefused, Action("xtgrpanswers", {{"kcid", "Exercise_Group"}})) << "the group is not open";
    OpenGroup({Exercise("g1", "danxt", "AB")});
    // With the group open, the lesson id must still be the group's own; the lesson its exercise
    // came from is not accepted.
    EXPECT_EQ(kRefused, Action("xtgrpanswers", {{"kcid", "k1"}}));
    EXPECT_EQ("{\"datalist\":[{\"xtid\":\"g1\",\"title\":\"\",\"tg\":\"stem g1\",\"tx\":\"danxt\",\"kcidsaved\":\"k1\","
              "\"dastr\":\"A\",\"wdt\":\"0\",\"total_answers\":\"3\",\"total_flags\":\"0\",\"correct_answers\":\"2\"}],"
              "\"status\":\"1\"}",
              Action("xtgrpanswers", {{"kcid", "Exercise_Group"}}));
}

TEST_F(RemoteExerciseInfo, GroupStatisticsKeepTheSavedLessonWhileTheRecordIsGivenBackAndFollowPublishedCounts)
{
    const std::shared_ptr<CXtGrpParser> group = OpenGroup({Exercise("g1", "danxt", "AB")});
    // The group's closing tab gives its exercise's record back to the lesson in place (its own lesson id
    // again, no saved one) while the group's window still answers; the rows count the answers anew, and
    // the controller publishes.
    CourseResInfo& record = *group->GetEntries()[0]->res;
    record.kcid = "k1";
    record.savedKcid.clear();
    record.submitted = 5;
    record.correct = 4;
    // "kcidsaved" is still "k1" although the record's savedKcid is now empty, while the counts
    // have moved from 3 and 2 to 5 and 4.
    EXPECT_EQ("{\"datalist\":[{\"xtid\":\"g1\",\"title\":\"\",\"tg\":\"stem g1\",\"tx\":\"danxt\",\"kcidsaved\":\"k1\","
              "\"dastr\":\"A\",\"wdt\":\"0\",\"total_answers\":\"5\",\"total_flags\":\"0\",\"correct_answers\":\"4\"}],"
              "\"status\":\"1\"}",
              Action("xtgrpanswers", {{"kcid", "Exercise_Group"}}));
}

} // namespace
