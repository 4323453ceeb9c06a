/*
 * Exercises the HTML pages built from course exercises: single exercise pages, analysis, answer
 * and content pages, group pages and the video page. The fixture registers pictures on a local
 * test server, builds an exercise whose text points at them, and hands it to a parser, which
 * caches the pictures below the data root and returns the path of the written page. Each page is
 * then read back as bytes and searched for exact fragments. The group fixture builds on the
 * exercise fixture and also stores exercises and answers, because group entries carry only a
 * resource record and the parser must look up the rest.
 */
#include "tests/datastore/CacheFixture.h"

#include "datastore/CacheUrls.h"
#include "datastore/HtmlResources.h"
#include "datastore/XtGrpParser.h"
#include "datastore/XtParser.h"
#include "datastore/XtTemplates.h"
#include "foundation/AppInfo.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

namespace {

using CacheTesting::CacheTest;
using TestSupport::TempFolder;

// Compares bytes, so a fragment has to match the page's encoding, spacing and line ends exactly.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The "file:///" address of a file below the data root, as pages write it.
std::string PageAddress(const std::wstring& root, const std::wstring& relative)
{
    // Pages are read back as UTF-8 bytes, so the wide path is converted before it can be searched
    // for.
    return Utils::WideToUtf8(BuildFileUrl(root + L"\\" + relative, L"file:///"));
}

// The server pictures and the sample exercise are shared by the page tests and, through
// inheritance, by the group tests.
class XtPageTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        // One JPEG and two PNGs, so that a test can tell converted pictures from those kept as
        // they are. "/img/missing.png" and "/img/anim.gif" appear in the sample exercise but must
        // stay unregistered here, since the tests count on them not being cached.
        Serve("/img/图片.jpg", CacheTesting::MakeImageBytes(L"image/jpeg"));
        Serve("/img/opt.png", CacheTesting::MakeImageBytes(L"image/png"));
        Serve("/img/ans.png", CacheTesting::MakeImageBytes(L"image/png"));
    }

    // A choice exercise whose stem shows a reachable picture, an unreachable one and a web page link.
    XTInfo ChoiceExercise(const std::string& id)
    {
        // The type "danxt" is only the starting point: tests that need another type overwrite tx
        // after this call, and the options stay in place.
        XTInfo xt;
        xt.id = id;
        xt.tx = "danxt";
        xt.title = "选择<br>第二行";
        // Three kinds of address in one stem, because only the picture that arrives may be
        // rewritten; the plain link has no image tag and must come through untouched.
        xt.tg = "<p>下列哪个图形是正方形？<img src=\"" + m_server.Url("/img/图片.jpg") + "\"/>和<img src=\"" +
            m_server.Url("/img/missing.png") + "\"/> 参考 http://example.invalid/page.html</p>";
        xt.dajx = "因为四边相等<img src=\"" + m_server.Url("/img/ans.png") + "\">";
        xt.dastr = "A";
        // Option ids are the exercise id plus the letter, so "x-opt" gives "x-optA", "x-optB" and
        // "x-optC".
        for (const char* letter : {"A", "B", "C"}) {
            auto option = std::make_shared<XTOption>();
            option->id = id + letter;
            option->xtid = id;
            option->xx = letter;
            xt.options.push_back(option);
        }
        // Option A gets a cacheable picture and C a GIF, while B gets none, so one list covers a
        // rewritten, a kept and an empty address.
        xt.options[0]->xxtpdz = m_server.Url("/img/opt.png");
        xt.options[2]->xxtpdz = m_server.Url("/img/anim.gif");
        return xt;
    }

    // The order given here becomes the number in front of the stem unless the resource belongs to
    // a group. The id must equal the exercise's id when the parser is to find the exercise in the
    // store.
    static CourseResInfo Resource(const std::string& id, int order)
    {
        CourseResInfo res;
        res.zyid = id;
        res.kcid = "k1";
        res.zyqf = "2";
        res.groupKind = "1";
        res.ytlx = "1";
        res.order = order;
        return res;
    }
};

TEST_F(XtPageTest, TemplatesAreCutAtTheirMarkers)
{
    // The pieces are cut from the loaded templates, so without a successful load every check below
    // would be meaningless; hence the assertion that stops the test.
    ASSERT_TRUE(LoadXtHtmlTemplates());
    const XtPagePieces pieces = GetXtPagePieces();
    EXPECT_TRUE(Contains(pieces.head, "<title>习题</title>"));
    // Position 0 means that the piece begins with its marker. The end marker of the style block
    // opens the next piece, so joining the pieces in order neither loses nor doubles a marker
    // there.
    EXPECT_EQ(0u, pieces.buttonStyle.find("<!-- button-style-start -->"));
    EXPECT_EQ(0u, pieces.bodyStart.find("<!-- button-style-end -->"));
    EXPECT_EQ(0u, pieces.button.find("<!-- button-define-start -->"));
    // Unlike the style block's end marker, the one that closes the button definition is dropped,
    // so it must not turn up in the tail.
    EXPECT_FALSE(Contains(pieces.tail, "button-define-end"));
    EXPECT_TRUE(Contains(pieces.tail, "</html>"));
    EXPECT_TRUE(Contains(pieces.resultHead, "习题组答题结果"));
    // The rows are printf formats: "%d%%" filled with 42 prints "42%". The number and order of the
    // placeholders must fit the arguments the group parser passes.
    EXPECT_TRUE(Contains(pieces.rateRow, "正确率%d%%"));
    EXPECT_TRUE(Contains(pieces.openRow, "提交%d人,标记<span .mark>%d</span>人"));
    EXPECT_FALSE(Contains(pieces.openRow, "xttitle-end"));
}

// The exercise page shows the number, the type label and the Chinese stem; its reachable picture points
// at the cached PNG, the unreachable one and the web page keep their web addresses.
TEST_F(XtPageTest, ExercisePageWithCachedPictures)
{
    const XTInfo xt = ChoiceExercise("x-page");
    // The exercise is handed over by pointer, so the parser does not need the store, which holds
    // nothing under this id.
    CXtParser parser(Resource("x-page", 3), &xt);
    const std::wstring path = parser.MakeExercisePage();
    // The folder is named after the exercise id and the file after the type's label, so "danxt"
    // becomes "单选题.html".
    EXPECT_EQ(m_root.Path() + L"\\XT\\x-page\\单选题.html", path);
    const std::string page = TempFolder::Read(path);

    EXPECT_TRUE(Contains(page, "font-size: 46px"));
    EXPECT_TRUE(Contains(page, "3.【单选题】<p>下列哪个图形是正方形？"));
    EXPECT_TRUE(Contains(page, "<img src=\"" + PageAddress(m_root.Path(), L"XT\\x-page\\images\\图片.png") + "\"/>"));
    EXPECT_TRUE(Contains(page, "<img src=\"" + m_server.Url("/img/missing.png") + "\"/>"));
    EXPECT_TRUE(Contains(page, "http://example.invalid/page.html"));
    // The return button belongs to exercises opened from a group; this resource has an ordinary
    // kcid.
    EXPECT_FALSE(Contains(page, "ret-button"));
    EXPECT_FALSE(Contains(page, "A&nbsp;&nbsp;对"));
    // "</html>" has 7 characters and must end the page, with at most one line feed after it. For a
    // page of 107 bytes ending in a line feed the tag is at 99, and 99 + 1 equals 107 - 7.
    EXPECT_EQ(page.size() - 7, page.rfind("</html>") + (page.back() == '\n' ? 1 : 0));

    const std::wstring images = m_root.Path() + L"\\XT\\x-page\\images\\";
    EXPECT_TRUE(Utils::FileExists(images + L"图片.png"));
    // The JPEG was converted to PNG, and the downloaded original must not remain beside the
    // result.
    EXPECT_FALSE(Utils::FileExists(images + L"图片.jpg"));
    EXPECT_FALSE(Utils::FileExists(images + L"missing.png"));
    // Counted before the page is made again, because a picture that failed is not cached and may
    // be requested once more.
    EXPECT_EQ(1u, RequestsFor("/img/missing.png"));

    // Made again, the page fetches nothing more.
    parser.MakeExercisePage();
    EXPECT_EQ(1u, RequestsFor("/img/图片.jpg"));
}

TEST_F(XtPageTest, ExerciseInAGroupGetsTheReturnButton)
{
    const XTInfo xt = ChoiceExercise("x-grp");
    CourseResInfo res = Resource("x-grp", 3);
    // This kcid value marks a resource as part of a group, while savedKcid keeps the course it
    // came from. The number shown is then groupNumber, 2, and not the order, 3.
    res.kcid = "Exercise_Group";
    res.savedKcid = "k1";
    res.groupNumber = 2;
    CXtParser parser(res, &xt);
    const std::string page = TempFolder::Read(parser.MakeExercisePage());
    EXPECT_TRUE(Contains(page, "2.【单选题】"));
    // Both the style rule for the button and the button's image must be present; either one alone
    // would leave the page incomplete.
    EXPECT_TRUE(Contains(page, "a[name=\"ret-button\"] img { width: "));
    EXPECT_TRUE(Contains(page, "<img src=\"" + GetReturnButtonUrl() + "\">"));
    EXPECT_EQ(0u, GetReturnButtonUrl().find("file:///"));
    EXPECT_TRUE(Contains(GetReturnButtonUrl(), "/Skins/Interactive/返回习题组.png"));
    // The address is built from a Windows path, so each backslash has to become a slash.
    EXPECT_FALSE(Contains(GetReturnButtonUrl(), "\\"));
}

TEST_F(XtPageTest, TrueFalseExerciseGetsItsAnswerLineAndNoOptions)
{
    XTInfo xt = ChoiceExercise("x-pdt");
    xt.tx = "pdt";
    xt.tg = "地球是圆的。";
    CXtParser parser(Resource("x-pdt", 1), &xt);
    const std::string page = TempFolder::Read(parser.MakeExercisePage());
    // The answer line follows the stem directly and is the last thing before the closing tag, so a
    // true/false page has no option text in between.
    EXPECT_TRUE(Contains(page, "1.【判断题】地球是圆的。" + GetTrueFalseLine() + "\r\n</div>"));
    // The sample exercise still carries three options; the list is empty because the type "pdt"
    // decides, not the data.
    EXPECT_TRUE(parser.GetOptions().empty());
}

// Options go to phones with picture addresses of the classroom server (high bytes encoded); an option
// picture that is no cacheable image keeps its web address, which the phone can still load.
TEST_F(XtPageTest, OptionsForPhones)
{
    const XTInfo xt = ChoiceExercise("x-opt");
    CXtParser parser(Resource("x-opt", 1), &xt);
    // Held by reference so that the later call can be compared with it by address.
    const XTOptionList& options = parser.GetOptions();
    ASSERT_EQ(3u, options.size());
    const std::string prefix = Utils::WideToUtf8(GetFileServerUrlPrefix());
    // The expected value repeats the steps in their order: the local path is joined to the server
    // prefix first, and the finished address is encoded afterwards.
    EXPECT_EQ(Utils::UrlEncode(BuildFileUrlA(Utils::WideToUtf8(m_root.Path()) + "\\XT\\x-opt\\images\\opt.png", prefix),
                               false),
              options[0]->xxtpdz);
    EXPECT_EQ("", options[1]->xxtpdz);
    EXPECT_EQ(m_server.Url("/img/anim.gif"), options[2]->xxtpdz);
    EXPECT_EQ("A", options[0]->xx);
    // The list is built once and handed out again. A second call that appended to it would give 6
    // entries instead of 3.
    EXPECT_EQ(&options, &parser.GetOptions());
    EXPECT_EQ(3u, parser.GetOptions().size());
    EXPECT_EQ(m_server.Url("/img/opt.png"), xt.options[0]->xxtpdz) << "the exercise itself is not changed";
}

TEST_F(XtPageTest, OpenQuestionPagesShowCachedAnswerPictures)
{
    XTInfo xt = ChoiceExercise("x-wendt");
    xt.tx = "wendt";
    // The answer shows the same picture as the analysis text, so both pages must end up with one
    // and the same cached file address.
    xt.dastr = "正方形<img src=\"" + m_server.Url("/img/ans.png") + "\">";
    CXtParser parser(Resource("x-wendt", 4), &xt);
    const std::string picture = PageAddress(m_root.Path(), L"XT\\x-wendt\\images\\ans.png");

    const std::wstring description = parser.MakeDescriptionPage();
    EXPECT_EQ(m_root.Path() + L"\\XT\\x-wendt\\Description.html", description);
    const std::string descriptionPage = TempFolder::Read(description);
    // The analysis text stands alone between the tags, without a number or type label, unlike the
    // stem on an exercise page.
    EXPECT_TRUE(Contains(descriptionPage, "<div>\r\n因为四边相等<img src=\"" + picture + "\">\r\n</div>"));
    // No line feed is tolerated here: in a page of 100 bytes the closing tag must start at 93.
    EXPECT_EQ(descriptionPage.size() - 7, descriptionPage.rfind("</html>"));

    const std::string answerPage = TempFolder::Read(parser.MakeCorrectAnswerPage());
    EXPECT_TRUE(Contains(answerPage, "正方形<img src=\"" + picture + "\">"));
}

TEST_F(XtPageTest, HomeworkRequirementBecomesAContentPage)
{
    CourseResInfo res;
    res.kcid = "k-req";
    res.zyqf = "4";
    res.groupKind = "4";
    res.content = "请完成练习册第3页<img src=\"" + m_server.Url("/img/opt.png") + "\">";
    // With no exercise and an empty zyid, the page can only come from the resource's own content,
    // and its file is named after kcid.
    CXtParser parser(res, nullptr);
    EXPECT_EQ("4", parser.GetResKind());
    const std::wstring path = parser.MakeContentPage();
    EXPECT_EQ(m_root.Path() + L"\\XT\\content\\k-req.html", path);
    const std::string page = TempFolder::Read(path);
    EXPECT_TRUE(Contains(page, "请完成练习册第3页<img src=\"file:///"));
}

TEST_F(XtPageTest, ExerciseReadFromTheStoreWhenNoneIsGiven)
{
    StoreExercise(ChoiceExercise("x-stored"));
    // The null pointer makes the parser look the exercise up by the resource's zyid, options
    // included.
    CXtParser parser(Resource("x-stored", 5), nullptr);
    EXPECT_EQ("danxt", parser.GetXt().tx);
    EXPECT_EQ(3u, parser.GetXt().options.size());

    CXtParser missing(Resource("x-not-stored", 6), nullptr);
    // An id the store does not know leaves nothing to show, and the caller learns this from the
    // empty path.
    EXPECT_EQ(L"", missing.MakeExercisePage());
}

TEST_F(XtPageTest, UnwritablePagesGiveEmptyPaths)
{
    const XTInfo xt = ChoiceExercise("x-locked");
    CXtParser parser(Resource("x-locked", 1), &xt);
    // Made once while nothing is in the way, which proves that the page can be written and leaves
    // the file that is locked next.
    const std::wstring description = parser.MakeDescriptionPage();
    ASSERT_FALSE(description.empty());
    // Share mode 0 refuses every other open of the file until the handle is closed, even from this
    // process, so writing the page again must fail although the old file still exists.
    const HANDLE held =
        CreateFileW(description.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(L"", parser.MakeDescriptionPage());
    CloseHandle(held);
}

// Adds group entries and students' answers. Both use the course "k1", since the answers are
// counted for the course in savedKcid and not for the group's kcid.
class XtGroupTest : public XtPageTest {
protected:
    // The exercise goes into the store and only its resource into the entry, so the group parser
    // has to load the text by id. The order passed in is there to be ignored: numbering follows
    // the place in the list.
    XtGroupInfoPtr Entry(const std::string& id, const char* type, int order)
    {
        XTInfo xt = ChoiceExercise(id);
        xt.tx = type;
        // The break separates the first line of the title from the rest; the result page shows
        // only the part before it.
        xt.title = std::string("题目") + id + "<br/>细节";
        xt.tg = "第" + id + "题<img src=\"" + m_server.Url("/img/opt.png") + "\">";
        StoreExercise(xt);
        auto entry = std::make_shared<XtGroupInfo>();
        entry->res = std::make_shared<CourseResInfo>(Resource(id, order));
        entry->res->kcid = "Exercise_Group";
        entry->res->savedKcid = "k1";
        return entry;
    }

    // Every answer belongs to class "c1" and course "k1"; only the exercise, student, correctness
    // and mark vary. A failed assertion ends this helper alone, and the calling test goes on with
    // its remaining lines.
    void Answer(const std::string& xtid, const std::string& uid, const char* isTrue, const char* flag)
    {
        AnswerInfo answer;
        answer.uid = uid;
        answer.xtid = xtid;
        answer.bjid = "c1";
        answer.kcid = "k1";
        answer.sksylx = "1";
        answer.sxda = "A";
        answer.is_true = isTrue;
        answer.flag = flag;
        ASSERT_TRUE(Store().SaveAnswer(answer, true));
    }
};

TEST_F(XtGroupTest, ResultPageShowsRatesAndCounts)
{
    // The orders 9, 1, 5 and 2 contradict the list on purpose: the rows must still be numbered 1
    // to 4 as listed. The entries pair a choice and an open exercise with answers and one of each
    // without.
    const std::vector<XtGroupInfoPtr> entries = {Entry("g-choice", "danxt", 9), Entry("g-empty", "duoxt", 1),
                                                 Entry("g-open", "wendt", 5), Entry("g-marked", "wendt", 2)};
    // Students s0 to s2 are right and s3 to s6 wrong, which makes 3 correct out of 7.
    for (int i = 0; i < 7; ++i)
        Answer("g-choice", "s" + std::to_string(i), i < 3 ? "1" : "0", "0");
    Answer("g-marked", "s1", "0", "1");
    Answer("g-marked", "s2", "0", "0");
    // Answers of another class do not count.
    AnswerInfo other;
    other.uid = "s9";
    other.xtid = "g-empty";
    other.bjid = "c2";
    other.kcid = "k1";
    other.sksylx = "1";
    other.is_true = "1";
    ASSERT_TRUE(Store().SaveAnswer(other, true));

    CXtGrpParser group(entries);
    const std::wstring path = group.MakeGroupResultPage("c1");
    EXPECT_EQ(m_root.Path() + L"\\XT\\XtGroup\\习题组答题结果.html", path);
    const std::string page = TempFolder::Read(path);
    // The full title is "题目g-choice<br/>细节"; the tag right after the id shows that the second line
    // was cut off.
    EXPECT_TRUE(Contains(page, "name=\"1-title\">1.【单选题】题目g-choice<"));
    EXPECT_TRUE(Contains(page, "name=\"1-rate\">正确率42%<")); // 3 of 7 is 42.86
    // No answer from class "c1" exists for this exercise, so the rate must come out as 0 without
    // dividing by the zero submissions.
    EXPECT_TRUE(Contains(page, "name=\"2-rate\">正确率0%<"));
    EXPECT_TRUE(Contains(page, "name=\"3-rate\">提交0人,标记<span .mark>0</span>人<"));
    // Open exercises have no rate. Both answers count as submitted, and only the one whose flag is
    // "1" counts as marked.
    EXPECT_TRUE(Contains(page, "name=\"4-rate\">提交2人,标记<span .mark>1</span>人<"));
    EXPECT_TRUE(Contains(page, "习题组答题结果"));
    EXPECT_EQ(page.size() - 7, page.rfind("</html>") + (page.back() == '\n' ? 1 : 0));

    // Making the page also writes the counts into the shared resource records, so the caller's
    // entries can be checked afterwards.
    EXPECT_EQ(3, entries[0]->res->correct);
    EXPECT_EQ(7, entries[0]->res->submitted);
    // Without answers, submitted is 0 while correct, or marked for an open exercise, is -1. The
    // page still prints 0 for both, so code reading these fields must allow for the negative
    // value.
    EXPECT_EQ(-1, entries[1]->res->correct);
    EXPECT_EQ(0, entries[1]->res->submitted);
    EXPECT_EQ(0, entries[2]->res->submitted);
    EXPECT_EQ(-1, entries[2]->res->marked);
    EXPECT_EQ(2, entries[3]->res->submitted);
    EXPECT_EQ(1, entries[3]->res->marked);
}

TEST_F(XtGroupTest, GroupPageNumbersInGroupOrder)
{
    // The orders 7, 2 and 5 would put the second entry first if the page sorted by them.
    const std::vector<XtGroupInfoPtr> entries = {Entry("g-a", "danxt", 7), Entry("g-b", "pdt", 2),
                                                 Entry("g-c", "duoxt", 5)};
    CXtGrpParser group(entries);
    const std::wstring path = group.MakeGroupPage();
    EXPECT_EQ(m_root.Path() + L"\\XT\\XtGroup\\习题组.html", path);
    const std::string page = TempFolder::Read(path);
    const size_t first = page.find("1.【单选题】第g-a题");
    const size_t second = page.find("2.【判断题】第g-b题");
    const size_t third = page.find("3.【多选题】第g-c题");
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, second);
    ASSERT_NE(std::string::npos, third);
    // Finding the three stems is not enough, since the numbers could be right while the blocks
    // stand in the wrong sequence.
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // The answer line is followed by two breaks and then the closing tag, although this entry is
    // neither the first nor the last of the group.
    EXPECT_TRUE(Contains(page, GetTrueFalseLine() + "<br/><br/>\r\n</div>"));
    EXPECT_TRUE(Contains(page, PageAddress(m_root.Path(), L"XT\\g-a\\images\\opt.png")));
    EXPECT_FALSE(Contains(page, "ret-button"));
}

TEST_F(XtGroupTest, StemsForPhonesWrapAround)
{
    const std::vector<XtGroupInfoPtr> entries = {Entry("g-s1", "danxt", 1), Entry("g-s2", "danxt", 2)};
    CXtGrpParser group(entries);
    const std::string first = group.GetStemHtml(0);
    EXPECT_EQ(0u, first.find("第g-s1题<img src=\"http://"));
    EXPECT_TRUE(Contains(first, ":8888/file?path="));
    // The index wraps at the number of entries: with 2 entries, index 2 gives entry 0 again.
    EXPECT_EQ(first, group.GetStemHtml(2));
    EXPECT_TRUE(Contains(group.GetStemHtml(1), "第g-s2题"));
    // An empty group has no size to wrap by and must return an empty stem.
    EXPECT_EQ("", CXtGrpParser({}).GetStemHtml(0));
}

// Uses the plain cache fixture, as a video page involves neither exercises nor served pictures.
TEST_F(CacheTest, VideoPageNamesTheVideo)
{
    const std::wstring out = m_root.File(L"video.html");
    ASSERT_TRUE(WriteVideoPage(L"file:///C:/课堂/clip.mp4", L".mp4", out));
    const std::string page = TempFolder::Read(out);
    // The media type comes from the extension without its dot, so ".mp4" gives "video/mp4".
    EXPECT_TRUE(Contains(page, "type=\"video/mp4\""));
    EXPECT_TRUE(Contains(page, "\"file:///C:/课堂/clip.mp4\""));
    EXPECT_FALSE(Contains(page, "|video"));
    EXPECT_EQ(page.size() - 7, page.rfind("</html>"));
    // Missing folders are not created for the page; the failed write is reported as false.
    EXPECT_FALSE(WriteVideoPage(L"a", L".mp4", m_root.File(L"no\\such\\folder.html")));
}

TEST_F(CacheTest, AVideoPageKeepsHostileTextInsideItsScriptStringAndTheTypeAttribute)
{
    // Pairs the raw arguments with what the page must contain, so a new character to cover needs
    // only another row.
    struct Case {
        const wchar_t* path;
        const wchar_t* type;
        // The script string as written, and the type attribute's value.
        const char* string;
        const char* typeName;
    };
    const Case cases[] = {
        {L"x.mp4\"; alert(1); \"", L".mp4", "x.mp4\\u0022; alert(1); \\u0022", "mp4"},
        {L"x'</script><script>alert(1)</script>", L".webm",
         "x\\u0027\\u003C/script\\u003E\\u003Cscript\\u003Ealert(1)"
         "\\u003C/script\\u003E",
         "webm"},
        {L"a\\\"b\nc\x2028"
         L"d",
         L".MP4", "a\\u005C\\u0022b\\u000Ac\\u2028d", "MP4"},
        {L"http://h/课堂/a%20b.mp4?x=1&y=2", L".mp4\"><script>alert(1)</script>", "http://h/课堂/a%20b.mp4?x=1&y=2",
         "mp4scriptalert1script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utils::WideToUtf8(c.path));
        // Each case writes to the same file, so the page is also replaced completely every time.
        const std::wstring out = m_root.File(L"hostile.html");
        ASSERT_TRUE(WriteVideoPage(c.path, c.type, out));
        const std::string page = TempFolder::Read(out);
        EXPECT_TRUE(Contains(page, std::string("setAttribute(\"src\", \"") + c.string + "\");")) << page;
        EXPECT_TRUE(Contains(page, std::string("type=\"video/") + c.typeName + "\">")) << page;
        // The template's own script element is the only one.
        EXPECT_EQ(page.find("<script"), page.rfind("<script")) << page;
        EXPECT_EQ(page.find("</script"), page.rfind("</script")) << page;
    }
}

} // namespace
