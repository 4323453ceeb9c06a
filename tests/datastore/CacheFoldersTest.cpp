/*
 * Checks where the cache puts its files, how names from outside become path components, and which
 * folders it agrees to delete. The path tests compare results with the fixture's temporary root,
 * while ExpectContained goes further and creates a file at each path to see where Windows really
 * puts it. MakeSafeFileName is tested alone first, then through the path functions with hostile
 * ids and titles. The last tests cover deletion; some of them change the registry's root, which
 * the fixture's destructor puts back.
 */
#include "tests/datastore/CacheFixture.h"

#include "datastore/CachedFiles.h"
#include "datastore/DataRoot.h"
#include "datastore/SafeFileName.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

#include <shlobj.h>

namespace {

using CacheTesting::CacheTest;

// Resolves "..", forward slashes and doubled backslashes; the path need not exist. Final
// backslashes are cut so that a folder compares equal with or without one.
std::wstring FullPath(const std::wstring& path)
{
    wchar_t full[MAX_PATH * 2] = {};
    GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    std::wstring result = full;
    while (!result.empty() && result.back() == L'\\')
        result.pop_back();
    return result;
}

// Cuts at the last backslash; a path without one comes back whole, because find_last_of then gives
// npos.
std::wstring ParentOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

// `path`, resolved as the file system resolves it, lies exactly `depth` components below `folder`, and
// a file created there is an ordinary file that a directory listing shows.
void ExpectContained(const std::wstring& path, const std::wstring& folder, int depth, const std::string& what)
{
    SCOPED_TRACE(what + " -> " + Utils::WideToUtf8(path));
    ASSERT_FALSE(path.empty());
    const std::wstring full = FullPath(path);
    const std::wstring base = FullPath(folder);
    // The backslash belongs to the comparison: without it a neighbour such as "rootx" would pass
    // as lying below "root". Case is ignored, as Windows file names ignore it.
    ASSERT_EQ(0, _wcsnicmp(full.c_str(), (base + L"\\").c_str(), base.size() + 1));
    const std::wstring rest = full.substr(base.size() + 1);
    // Depth 2 means one separator in the rest, as in m1\t.ppt.
    EXPECT_EQ(depth - 1, std::count(rest.begin(), rest.end(), L'\\'));
    // A colon after the drive would name an alternate data stream, which a folder listing does not
    // show.
    EXPECT_EQ(std::wstring::npos, rest.find(L':'));

    ASSERT_TRUE(EnsureFolder(ParentOf(full)));
    const HANDLE file =
        CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    // Creating a file can succeed under a name that Windows has altered or taken for a device.
    // Only finding exactly this name in the listing proves that an ordinary file was made.
    const auto names = CacheTesting::ListFiles(ParentOf(full));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), full.substr(full.find_last_of(L'\\') + 1)));
    // Removed so that the next name checked in the same folder cannot be satisfied by this file.
    DeleteFileW(full.c_str());
}

TEST_F(CacheTest, FoldersFollowTheLayout)
{
    const std::wstring root = m_root.Path();
    EXPECT_EQ(root, CacheDataRoot());
    EXPECT_EQ(root + L"\\SC", MaterialFolder());
    EXPECT_EQ(root + L"\\XT", ExerciseFolder());
    EXPECT_EQ(root + L"\\u1", m_cache->GetUserFolderPath());
    for (const std::wstring& folder : {root + L"\\u1", root + L"\\SC", root + L"\\XT", root + L"\\u1\\Login"})
        EXPECT_TRUE(Utils::DirectoryExists(folder)) << Utils::WideToUtf8(folder);
    EXPECT_EQ(root + L"\\u1\\Login\\User.jpg", m_cache->GetUserFacePath());

    StudentInfo student;
    student.uid = "s1";
    EXPECT_EQ(root + L"\\u1\\Student\\c1\\s1.png", m_cache->GetStudentFacePath(student, "c1", L".png"));
    // Asking for the path has already created the folder, so a caller can save the picture at
    // once.
    EXPECT_TRUE(Utils::DirectoryExists(root + L"\\u1\\Student\\c1"));

    AnswerInfo answer;
    answer.uid = "s1";
    answer.bjid = "c1";
    answer.xtid = "x1";
    answer.sksylx = "1";
    answer.kcid = "k1";
    answer.jieid = "j1";
    // The last component joins sksylx, kcid and jieid: "1" + "k1" + "j1" gives 1k1j1. The path
    // ends in a backslash, so callers append the bare file name.
    EXPECT_EQ(root + L"\\u1\\Student\\c1\\s1\\x1\\1k1j1\\", m_cache->GetAnswerPictureFolder(answer));
    EXPECT_TRUE(Utils::DirectoryExists(root + L"\\u1\\Student\\c1\\s1\\x1\\1k1j1"));

    // The picture's key comes first and the user second, the reverse of their order in the path.
    EXPECT_EQ(root + L"\\u1\\PicCache\\p1\\", GetPicCacheFolder("p1", "u1"));
    EXPECT_EQ(root + L"\\XT\\content\\k1.html", GetContentPagePath("k1"));
    EXPECT_EQ(root + L"\\XT\\XtGroup", GetXtGroupFolder());
    EXPECT_TRUE(Utils::DirectoryExists(root + L"\\XT\\XtGroup"));
}

TEST_F(CacheTest, ExercisePagesAreNamedAfterTheQuestionType)
{
    const std::wstring folder = m_root.Path() + L"\\XT\\x1\\";
    XTInfo xt;
    xt.id = "x1";
    const std::pair<const char*, const wchar_t*> types[] = {
        {"danxt", L"单选题.html"}, {"duoxt", L"多选题.html"}, {"pdt", L"判断题.html"}, {"wendt", L"问答题.html"}};
    for (const auto& type : types) {
        xt.tx = type.first;
        EXPECT_EQ(folder + type.second, GetExercisePagePath(xt)) << type.first;
    }
    xt.tx = "tkt";
    // A type outside the four gives an empty path for the question page only; the folder and the
    // two other pages do not depend on the type.
    EXPECT_EQ(L"", GetExercisePagePath(xt));
    EXPECT_EQ(folder, GetExerciseFolder(xt));
    EXPECT_EQ(folder + L"Description.html", GetDescriptionPagePath(xt));
    EXPECT_EQ(folder + L"CorrectAnswer.html", GetCorrectAnswerPagePath(xt));
    EXPECT_EQ(folder + L"images\\a.png", GetExerciseImagePath(xt, "a.png"));
    EXPECT_TRUE(Utils::DirectoryExists(folder + L"images"));
}

// A root stored with its final backslash gets no second one before the user's folder; the material and
// exercise folders get two, which the file system reads as one.
TEST_F(CacheTest, RootWithFinalBackslash)
{
    // Replaces the root that SetUp wrote. A new CCacheUtil is needed, since m_cache was built on
    // the old one.
    ASSERT_TRUE(WriteCacheRootValue(m_root.Path() + L"\\"));
    CCacheUtil cache("u2");
    ASSERT_TRUE(cache.IsOk());
    EXPECT_EQ(m_root.Path() + L"\\u2", cache.GetUserFolderPath());
    EXPECT_EQ(m_root.Path() + L"\\\\SC", MaterialFolder());
    SCInfo material;
    material.id = "m1";
    material.title = "t";
    material.filetype = ".ppt";
    // Both sides go through FullPath, because the returned path contains the doubled backslash.
    EXPECT_EQ(FullPath(m_root.Path() + L"\\SC\\m1\\t.ppt"), FullPath(GetMaterialCachePath(material)));
}

TEST(SafeFileNameTest, HostileNamesBecomeOneOrdinaryComponent)
{
    // Each forbidden character becomes one underscore, so the six in a*?<>|"b give six. Device
    // names get an underscore in front, whatever their case and even with an extension or a space
    // after them; CONSOLE and COM10 merely begin like one and stay. Names with nothing usable left
    // become a single underscore.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"课件 1.ppt", L"课件 1.ppt"},
        {L"..", L"_"},
        {L".", L"_"},
        {L"", L"_"},
        {L"   ", L"_"},
        {L"../../evil", L".._.._evil"},
        {L"..\\..\\evil", L".._.._evil"},
        {L"C:\\Windows\\win.ini", L"C__Windows_win.ini"},
        {L"a:b", L"a_b"},
        {L"a*?<>|\"b", L"a______b"},
        {L"name.", L"name"},
        {L"tab\there", L"tab_here"},
        {L"CON", L"_CON"},
        {L"con.txt", L"_con.txt"},
        {L"NUL .ppt", L"_NUL .ppt"},
        {L"lpt1.ppt", L"_lpt1.ppt"},
        {L"COM9", L"_COM9"},
        {L"CONSOLE", L"CONSOLE"},
        {L"COM10", L"COM10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.second), MakeSafeFileName(c.first)) << Utils::WideToUtf8(c.first);
}

TEST(SafeFileNameTest, LongNamesKeepTheirExtension)
{
    // 300 characters and a five-character extension: the title has to give way, not the extension.
    const std::wstring longTitle(300, L'长');
    const std::wstring safe = MakeSafeFileName(longTitle + L".pptx");
    EXPECT_EQ(kMaxCacheNameChars, safe.size());
    EXPECT_EQ(L".pptx", safe.substr(safe.size() - 5));
    // A surrogate pair is never cut in half.
    std::wstring pairs;
    // Each symbol takes two UTF-16 units, so this makes 200 units before the extension.
    for (int i = 0; i < 100; ++i)
        pairs += L"\xD83D\xDE00";
    const std::wstring cut = MakeSafeFileName(pairs + L".txt");
    // Not an exact length: dropping a whole pair at the limit may leave the name one unit short of
    // it.
    EXPECT_LE(cut.size(), kMaxCacheNameChars);
    // .txt takes the last four units, so size - 5 is the last unit of the title. A value from D800
    // to DBFF there would be the first half of a pair without its second.
    EXPECT_FALSE(cut[cut.size() - 5] >= 0xD800 && cut[cut.size() - 5] <= 0xDBFF);
}

// Ids, titles, file types and names from the service or from phones never lead out of their folder.
TEST_F(CacheTest, HostileIdsAndNamesStayInTheirFolders)
{
    // Covers climbing out, absolute and drive-relative paths, stream names, device names, a
    // network path, wildcards, a final dot, a control character and the empty text.
    const char* const hostile[] = {
        "..",    ".",     "",        "../../evil", "..\\..\\evil", "/abs", "C:\\Windows\\evil",    "C:evil",
        "a:b:c", "CON",   "con.txt", "NUL ",       "LPT1.ppt",     "COM9", "\\\\server\\share\\x", "a*?<>|\"b",
        "name.", "\x01x",
    };
    for (const char* text : hostile) {
        const std::string what = std::string("[") + text + "]";
        SCInfo material;
        material.id = text;
        material.title = text;
        material.filetype = text;
        // The material's folder and the file in it make two levels; a separator surviving in id,
        // title or type would change that number.
        ExpectContained(GetMaterialCachePath(material), MaterialFolder(), 2, "material " + what);

        CourseResInfo res;
        res.zyid = text;
        res.title = Utils::Utf8ToWide(text).c_str();
        res.fileType = L".ppt";
        ExpectContained(GetCourseResCachePath(res), MaterialFolder(), 2, "resource " + what);

        XTInfo xt;
        xt.id = text;
        xt.tx = "danxt";
        ExpectContained(GetExercisePagePath(xt), ExerciseFolder(), 2, "exercise page " + what);
        // Three levels: the exercise's folder, images and the picture.
        ExpectContained(GetExerciseImagePath(xt, text), ExerciseFolder(), 3, "exercise image " + what);
        ExpectContained(GetContentPagePath(text), ExerciseFolder(), 2, "content page " + what);

        StudentInfo student;
        student.uid = text;
        // The extension is hostile too; the cache always gives one (".jpg" by default), which keeps the
        // picture apart from the student's answer-picture folder beside it.
        ExpectContained(m_cache->GetStudentFacePath(student, text, Utils::Utf8ToWide(text) + L".jpg"),
                        m_cache->GetUserFolderPath(), 3, "student picture " + what);

        AnswerInfo answer;
        answer.bjid = text;
        answer.uid = text;
        answer.xtid = text;
        answer.kcid = text;
        // Six levels: Student, class, student, exercise, the joined lesson component and p.png.
        // The file name is appended because the function returns a folder.
        ExpectContained(m_cache->GetAnswerPictureFolder(answer) + L"p.png", m_cache->GetUserFolderPath(), 6,
                        "answer picture " + what);
        ExpectContained(GetPicCacheFolder(text, text) + L"p.png", m_root.Path(), 4, "photo " + what);
        ExpectContained(GetUserFolder(text) + L"\\f", m_root.Path(), 2, "user " + what);
    }
}

TEST_F(CacheTest, DeletingRefusesEverythingButFoldersInsideTheRoot)
{
    const std::wstring inside = m_root.Path() + L"\\SC\\m1";
    ASSERT_TRUE(EnsureFolder(inside + L"\\sub"));
    ASSERT_TRUE(m_root.Write(L"SC\\m1\\sub\\f.txt", "x"));

    TestSupport::TempFolder outside;
    ASSERT_TRUE(outside.Write(L"keep.txt", "x"));
    // Besides empty, relative, drive and wildcard paths, the list holds the root itself in several
    // spellings. SC\.. resolves to the root and SC\..\.. to its parent, while the root plus "x"
    // only shares its beginning. The check must therefore use the resolved path and demand a real
    // component below the root.
    const std::wstring refused[] = {
        L"",
        L"C:\\",
        L"C:",
        L"SC\\m1",
        m_root.Path(),
        m_root.Path() + L"\\",
        m_root.Path() + L"\\SC\\..",
        m_root.Path() + L"\\SC\\..\\..",
        m_root.Path() + L"\\*",
        m_root.Path() + L"\\SC\\m?",
        outside.Path(),
        m_root.Path() + L"x",
    };
    for (const std::wstring& path : refused)
        EXPECT_FALSE(DeleteCacheFolder(path)) << Utils::WideToUtf8(path);
    EXPECT_TRUE(Utils::FileExists(outside.File(L"keep.txt")));
    EXPECT_TRUE(Utils::FileExists(inside + L"\\sub\\f.txt"));

    // Forward slashes and a final one are accepted, since the path still resolves to a folder
    // inside the root. It goes with its contents, and the SC folder above it stays.
    EXPECT_TRUE(DeleteCacheFolder(m_root.Path() + L"/SC/m1/"));
    EXPECT_FALSE(Utils::FileExists(inside));
    EXPECT_TRUE(Utils::DirectoryExists(m_root.Path() + L"\\SC"));
}

TEST_F(CacheTest, ClearingTheWholeCacheDeletesTheRootOnly)
{
    ASSERT_TRUE(m_root.Write(L"SC\\f.txt", "x"));
    // Takes no path: it deletes whatever root the registry names, here the temporary folder set in
    // SetUp.
    EXPECT_TRUE(ClearWholeCache());
    EXPECT_FALSE(Utils::FileExists(m_root.Path()));
}

TEST_F(CacheTest, ClearingRefusesARootThatHoldsTheUsersOwnFolders)
{
    wchar_t documents[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)));
    wchar_t profile[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile)));
    // These are the real folders of the account running the tests, and the refusal in
    // ClearWholeCache is what keeps them, so change that function with care. The profile is given
    // with a final backslash to show that the spelling does not get round the check.
    for (const std::wstring& root : {std::wstring(documents), std::wstring(profile) + L"\\"}) {
        ASSERT_TRUE(WriteCacheRootValue(root));
        EXPECT_FALSE(ClearWholeCache()) << Utils::WideToUtf8(root);
        // Checked after both roots: the documents folder normally lies inside the profile, so
        // clearing either one would take it away.
        EXPECT_TRUE(Utils::DirectoryExists(documents));
    }
}

} // namespace
