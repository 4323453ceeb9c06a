/*
 * Exercises the picture cache against a local test server: exercise images, students' answer
 * pictures and the portraits of users and students. A test registers replies, asks for an address,
 * and then checks three things together: the address or path handed back, the files on disk, and
 * how many requests reached the server. The request counts matter as much as the files, since they
 * show whether a cached copy was used. Other tests call the image conversion directly, with files
 * they place below the data root.
 */
#include "tests/datastore/CacheFixture.h"

#include "datastore/CachePictures.h"
#include "datastore/CacheUrls.h"
#include "foundation/FileHash.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "tests/support/BadPictures.h"
#include "tests/support/ImportSwap.h"

namespace {

using CacheTesting::CacheTest;
using CacheTesting::ListFiles;
using TestSupport::TempFolder;

// The exercise has only an id and no text or options, so no second address can compete for a file
// name and the names stay predictable.
class CachePicturesTest : public CacheTest {
protected:
    XTInfo Exercise() const
    {
        XTInfo xt;
        xt.id = "x-img";
        return xt;
    }

    std::wstring Images() const { return m_root.Path() + L"\\XT\\x-img\\images"; }

    // Gives the form used by pages on this computer; addresses for phones start with the file
    // server's prefix and are built in the tests themselves.
    std::string PageAddress(const std::wstring& name) const
    {
        return Utils::WideToUtf8(BuildFileUrl(Images() + L"\\" + name, L"file:///"));
    }
};

// Every cached exercise image ends up as a PNG named after the address's file name.
TEST_F(CachePicturesTest, ImagesAreKeptAsPng)
{
    Serve("/i/photo.jpeg", CacheTesting::MakeImageBytes(L"image/jpeg"));
    Serve("/i/plain.png", CacheTesting::MakeImageBytes(L"image/png"));
    Serve("/i/old.bmp", CacheTesting::MakeImageBytes(L"image/bmp"));
    const XTInfo xt = Exercise();
    std::string local;

    ASSERT_TRUE(CacheImageUrl(m_server.Url("/i/photo.jpeg"), local, xt, false));
    EXPECT_EQ(PageAddress(L"photo.png"), local);
    ASSERT_TRUE(CacheImageUrl(m_server.Url("/i/plain.png"), local, xt, false));
    EXPECT_EQ(PageAddress(L"plain.png"), local);
    ASSERT_TRUE(CacheImageUrl(m_server.Url("/i/old.bmp?v=3"), local, xt, true));
    EXPECT_EQ(Utils::WideToUtf8(BuildFileUrl(Images() + L"\\old.png", GetFileServerUrlPrefix())), local);

    auto files = ListFiles(Images());
    // The listing's order is not part of what is tested, so it is sorted before the comparison.
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::wstring>{L"old.png", L"photo.png", L"plain.png"}), files);
    // A picture that already has the right extension is stored byte for byte and not encoded
    // again.
    EXPECT_EQ(CacheTesting::MakeImageBytes(L"image/png"), TempFolder::Read(Images() + L"\\plain.png"));
    const std::string converted = TempFolder::Read(Images() + L"\\photo.png");
    // The first bytes are the PNG signature, which shows that the JPEG was really converted and
    // not just renamed.
    EXPECT_EQ(0u, converted.find("\x89PNG"));

    // Asked again, nothing is fetched.
    ASSERT_TRUE(CacheImageUrl(m_server.Url("/i/photo.jpeg"), local, xt, false));
    EXPECT_EQ(1u, RequestsFor("/i/photo.jpeg"));
}

TEST_F(CachePicturesTest, AddressesThatAreNoCacheableImagesAreLeftAlone)
{
    Serve("/i/anim.gif", CacheTesting::MakeImageBytes(L"image/gif"));
    const XTInfo xt = Exercise();
    // A value no call would produce, so the check at the end shows that refused addresses leave
    // the output argument alone.
    std::string local = "unchanged";
    // The GIF is there to be fetched, yet it is refused by its address alone, which is why its
    // request count stays 0.
    EXPECT_FALSE(CacheImageUrl(m_server.Url("/i/anim.gif"), local, xt, false));
    EXPECT_FALSE(CacheImageUrl(m_server.Url("/page.html"), local, xt, false));
    EXPECT_FALSE(CacheImageUrl("", local, xt, false));
    EXPECT_FALSE(CacheImageUrl("pic.png", local, xt, false)) << "no file name after a '/'";
    EXPECT_EQ("unchanged", local);
    EXPECT_EQ(0u, RequestsFor("/i/anim.gif"));
}

TEST_F(CachePicturesTest, FailedImageDownloadLeavesNoFile)
{
    Serve("/i/gone.png", TestSupport::HttpReply::Drop());
    std::string local;
    // Two ways to fail: a registered address whose reply is dropped, and one that was never
    // registered. Neither may leave a partial file behind, as a later call would take it for the
    // cached picture.
    EXPECT_FALSE(CacheImageUrl(m_server.Url("/i/gone.png"), local, Exercise(), false));
    EXPECT_FALSE(CacheImageUrl(m_server.Url("/i/missing.jpg"), local, Exercise(), false));
    EXPECT_TRUE(ListFiles(Images()).empty());
}

// A passing server error must not become the picture for good: nothing is cached, and the picture is
// fetched again once the host recovers. Neither an error status nor a body that is no picture counts.
TEST_F(CachePicturesTest, ErrorRepliesAreNeverCachedAsPictures)
{
    // The text goes into the trace, so a failure names the kind of reply and not just a line in
    // the loop.
    struct Case {
        TestSupport::HttpReply reply;
        const char* why;
    };
    const Case cases[] = {
        {TestSupport::HttpReply::Text(502, "Bad Gateway"), "a gateway's page without a DOCTYPE"},
        {TestSupport::HttpReply::Text(404, "Not Found"), "a plain missing-file text"},
        {TestSupport::HttpReply::Text(500, "<html><body>error</body></html>"), "an HTML page without a DOCTYPE"},
        {TestSupport::HttpReply::Text(200, "Not Found"), "an error text that came with success"},
    };
    const std::string picture = CacheTesting::MakeImageBytes(L"image/png");
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        XTInfo xt = Exercise();
        // Each round gets its own id, from "x-err1" to "x-err4", and with it its own addresses and
        // folder, so nothing cached in one round can satisfy the next.
        xt.id = "x-err" + std::to_string(++round);
        const std::string stem = "/i/" + xt.id + "/stem.png";
        const std::string answerPicture = "/a/" + xt.id + "/p1.jpg";
        AnswerInfo answer;
        answer.uid = "s1";
        answer.bjid = "c1";
        answer.xtid = xt.id;
        answer.sxda = "<img src=\"" + m_server.Url(answerPicture) + "\">";
        Serve(stem, c.reply);
        Serve(answerPicture, c.reply);

        std::string local;
        EXPECT_FALSE(CacheImageUrl(m_server.Url(stem), local, xt, false));
        EXPECT_TRUE(ListFiles(m_root.Path() + L"\\XT\\" + Utils::Utf8ToWide(xt.id) + L"\\images").empty());
        // The call overwrites sxda, so it works on a copy; the untouched answer is needed for the
        // second attempt after the host recovers.
        AnswerInfo first = answer;
        DownloadAnswerPictures("u1", first);
        EXPECT_EQ(m_server.Url(answerPicture), first.sxda) << "the web address is kept";

        // The host recovers.
        Serve(stem, picture);
        Serve(answerPicture, picture);
        ASSERT_TRUE(CacheImageUrl(m_server.Url(stem), local, xt, false));
        EXPECT_EQ(picture, TempFolder::Read(FileUrlToPath(local)));
        DownloadAnswerPictures("u1", answer);
        // Answer pictures keep their bytes: PNG data served under a ".jpg" name is stored as it
        // came.
        EXPECT_EQ(picture, TempFolder::Read(Utils::Utf8ToWide(answer.sxda)));
    }
}

// "/stem/1.png" and "/analysis/1.png" of one exercise are two pictures; a name that no other address of
// the exercise shares keeps the file name caches made before have.
TEST_F(CachePicturesTest, SameNamedPicturesOfOneExerciseStayApart)
{
    // Three formats are served under ".png" names so that their bytes differ and a mix-up shows in
    // the content, not only in the name.
    const std::string stemPicture = CacheTesting::MakeImageBytes(L"image/png");
    const std::string analysisPicture = CacheTesting::MakeImageBytes(L"image/bmp");
    const std::string optionPicture = CacheTesting::MakeImageBytes(L"image/gif");
    Serve("/stem/1.png", stemPicture);
    Serve("/analysis/1.png", analysisPicture);
    Serve("/opt/2.png", optionPicture);
    XTInfo xt = Exercise();
    xt.tx = "wendt";
    xt.tg = "<img src=\"" + m_server.Url("/stem/1.png") + "\">";
    // The analysis also repeats the stem's picture. The same address used twice is one picture and
    // needs no name of its own; only the two different addresses ending in "1.png" collide.
    xt.dajx = "<img src=\"" + m_server.Url("/analysis/1.png") + "\"><img src=\"" + m_server.Url("/stem/1.png") + "\">";
    auto option = std::make_shared<XTOption>();
    option->xxtpdz = m_server.Url("/opt/2.png");
    xt.options.push_back(option);
    // The option's picture as a cache made before this exercise had a second "1.png" holds it.
    ASSERT_EQ(Images() + L"\\2.png", GetExerciseImagePath(xt, "2.png"));
    // Contents that no server reply has, placed where the option's picture belongs; a download
    // would replace them and raise the request count.
    ASSERT_TRUE(m_root.Write(L"XT\\x-img\\images\\2.png", "cached before"));

    std::string stem;
    std::string analysis;
    std::string opt;
    ASSERT_TRUE(CacheImageUrl(m_server.Url("/stem/1.png"), stem, xt, false));
    ASSERT_TRUE(CacheImageUrl(m_server.Url("/analysis/1.png"), analysis, xt, false));
    ASSERT_TRUE(CacheImageUrl(m_server.Url("/opt/2.png"), opt, xt, true));
    EXPECT_NE(stem, analysis);
    EXPECT_EQ(stemPicture, TempFolder::Read(FileUrlToPath(stem)));
    EXPECT_EQ(analysisPicture, TempFolder::Read(FileUrlToPath(analysis)));
    EXPECT_EQ(Utils::WideToUtf8(BuildFileUrl(Images() + L"\\2.png", GetFileServerUrlPrefix())), opt);
    EXPECT_EQ(0u, RequestsFor("/opt/2.png"));
    // Two separate files for the pictures named "1.png" and the earlier "2.png" make three.
    EXPECT_EQ(3u, ListFiles(Images()).size());

    // The same address asked again, as the page generator does after the cache thread, finds its file.
    std::string again;
    ASSERT_TRUE(CacheImageUrl(m_server.Url("/analysis/1.png"), again, xt, false));
    EXPECT_EQ(analysis, again);
    EXPECT_EQ(1u, RequestsFor("/analysis/1.png"));

    // Two answer pictures of one name from different addresses.
    Serve("/a/x/p1.png", stemPicture);
    Serve("/a/y/p1.png", analysisPicture);
    AnswerInfo answer;
    answer.uid = "s1";
    answer.bjid = "c1";
    answer.xtid = "x1";
    answer.sxda = "<img src=\"" + m_server.Url("/a/x/p1.png") + "\"><img src=\"" + m_server.Url("/a/y/p1.png") + "\">";
    DownloadAnswerPictures("u1", answer);
    std::vector<std::string> paths;
    // The local paths are joined with ";" in the order of the image tags, so the first part
    // belongs to "/a/x" and the second to "/a/y".
    Utils::Split(answer.sxda, ';', paths);
    ASSERT_EQ(2u, paths.size());
    EXPECT_EQ(stemPicture, TempFolder::Read(Utils::Utf8ToWide(paths[0])));
    EXPECT_EQ(analysisPicture, TempFolder::Read(Utils::Utf8ToWide(paths[1])));
}

// A picture GDI+ cannot read is kept as it came, and its address names that file.
TEST_F(CachePicturesTest, FailedConversionKeepsTheOriginalPicture)
{
    // The leading bytes are those of a JPEG, so the download passes as a picture and only the
    // decoder finds out that the rest is unusable.
    Serve("/i/odd.jpg", std::string("\xFF\xD8\xFF not really a jpeg beyond its first bytes"));
    std::string local;
    ASSERT_TRUE(CacheImageUrl(m_server.Url("/i/odd.jpg"), local, Exercise(), false));
    EXPECT_EQ(PageAddress(L"odd.jpg"), local);
    EXPECT_EQ(std::vector<std::wstring>{L"odd.jpg"}, ListFiles(Images()));

    // The target comes first, then the source, then the format. The first call has a source that
    // cannot be decoded, the second a source that does not exist.
    EXPECT_FALSE(ConvertImageFile(Images() + L"\\odd.png", Images() + L"\\odd.jpg", L"png"));
    EXPECT_FALSE(ConvertImageFile(Images() + L"\\x.png", Images() + L"\\none.jpg", L""));
    EXPECT_FALSE(Utils::FileExists(Images() + L"\\odd.png"));
    // The conversion must not leave its temporary file behind after a failure either.
    EXPECT_FALSE(Utils::FileExists(Images() + L"\\odd.png.converting"));
}

// A projected PNG and a cached exercise picture are converted on their way: one whose header claims a
// picture too large to decode is refused before the decoder fills it in for seconds.
TEST_F(CachePicturesTest, APictureClaimingAHugeSizeIsRefusedBeforeDecoding)
{
    // 12000 by 12000 pixels are 144 million, or 576 MB at four bytes each, claimed by a header in
    // a small file.
    ASSERT_TRUE(m_root.Write(L"huge.jpg", TestSupport::JpegClaiming(12000, 12000)));
    {
        // The tally lives only in this block, so the ordinary conversion further down is not
        // counted.
        TestSupport::DecodeTally decodes;
        ASSERT_TRUE(decodes.Ok());
        EXPECT_FALSE(ConvertImageFile(m_root.File(L"huge.png"), m_root.File(L"huge.jpg"), L"png"));
        // A false result alone could also come from a decoder that tried and failed; zero calls
        // show that the size was checked beforehand.
        EXPECT_EQ(0, decodes.Calls());
    }
    EXPECT_FALSE(Utils::FileExists(m_root.File(L"huge.png")));
    ASSERT_TRUE(m_root.Write(L"small.jpg", TestSupport::SmallJpeg()));
    // The counterpart: an ordinary JPEG still converts, so the refusal depends on the claimed
    // size.
    EXPECT_TRUE(ConvertImageFile(m_root.File(L"small.png"), m_root.File(L"small.jpg"), L"png"));
}

TEST_F(CachePicturesTest, ConversionFollowsTheTargetOrTheFormat)
{
    ASSERT_TRUE(m_root.Write(L"src.png", CacheTesting::MakeImageBytes(L"image/png")));
    // With an empty format the target's extension decides, here JPEG, recognised by its first two
    // bytes.
    EXPECT_TRUE(ConvertImageFile(m_root.File(L"out.jpg"), m_root.File(L"src.png"), L""));
    EXPECT_EQ(0u, TempFolder::Read(m_root.File(L"out.jpg")).find("\xff\xd8"));
    // A given format wins over the extension: ".bin" says nothing about the encoding, and the file
    // still begins with "BM".
    EXPECT_TRUE(ConvertImageFile(m_root.File(L"out.bin"), m_root.File(L"src.png"), L"bmp"));
    EXPECT_EQ(0u, TempFolder::Read(m_root.File(L"out.bin")).find("BM"));
    // Neither a format nor a known extension leaves no encoder to choose, so the call fails.
    EXPECT_FALSE(ConvertImageFile(m_root.File(L"out.xyz"), m_root.File(L"src.png"), L""));

    CLSID clsid = {};
    // The type is matched without regard to case. The result is an index, so 0 is a valid answer
    // and only a negative value means that nothing was found.
    EXPECT_GE(GetEncoderClsid(L"IMAGE/PNG", &clsid), 0);
    EXPECT_EQ(-1, GetEncoderClsid(L"image/none", &clsid));
}

// Answer pictures that arrive are listed by their local path; one that does not keeps its web address.
TEST_F(CachePicturesTest, AnswerPicturesAreListedLocallyOrByAddress)
{
    Serve("/a/p1.png", CacheTesting::MakeImageBytes(L"image/png"));
    AnswerInfo answer;
    answer.uid = "s1";
    answer.bjid = "c1";
    answer.xtid = "x1";
    // These three values are joined into the last folder name: "1", "k1" and "j1" give "1k1j1".
    // Answers that differ in one of them alone are thus kept in different folders.
    answer.sksylx = "1";
    answer.kcid = "k1";
    answer.jieid = "j1";
    answer.sxda = "<img src=\"" + m_server.Url("/a/p1.png") + "\"><img src=\"" + m_server.Url("/a/lost.png") + "\">";
    DownloadAnswerPictures("u1", answer);

    const std::wstring local = m_root.Path() + L"\\u1\\Student\\c1\\s1\\x1\\1k1j1\\p1.png";
    // The image tags are gone: the field now holds plain entries joined by ";", in the order of
    // the original tags.
    EXPECT_EQ(Utils::WideToUtf8(local) + ";" + m_server.Url("/a/lost.png"), answer.sxda);
    EXPECT_TRUE(Utils::FileExists(local));

    // Each entry is treated on its own: the local path gets the file server's prefix, and the web
    // address passes through unchanged.
    const std::string urls = MakeFileServerUrls(answer.sxda);
    EXPECT_EQ(Utils::WideToUtf8(GetFileServerUrlPrefix()) + Utils::WideToUtf8(BuildFileUrl(local, L"")) + ";" +
                  m_server.Url("/a/lost.png"),
              urls);

    // An answer made of option letters has no picture in it and must not be replaced by an empty
    // list.
    AnswerInfo letters;
    letters.sxda = "AB";
    DownloadAnswerPictures("u1", letters);
    EXPECT_EQ("AB", letters.sxda);
}

TEST_F(CachePicturesTest, UserPictureIsKeptWhileItsDigestMatches)
{
    const std::string picture = CacheTesting::MakeImageBytes(L"image/png");
    Serve("/face/u1.png", picture);
    const std::wstring path = m_cache->GetUserFacePath();
    ASSERT_TRUE(m_root.Write(L"u1\\Login\\User.jpg", "old picture"));
    std::string digest = Utils::GetFileMd5(Utils::WideToAnsi(path));
    // The digest is turned to upper case to show that the comparison ignores case. The cast to
    // unsigned char is needed because toupper() is undefined for negative values other than EOF.
    for (char& c : digest)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));

    EXPECT_TRUE(m_cache->EnsureUserFace(digest, m_server.Url("/face/u1.png"), false));
    EXPECT_EQ(0u, RequestsFor("/face/u1.png"));
    EXPECT_EQ("old picture", TempFolder::Read(path));

    // With true as the last argument the value is compared as the file's etag instead of its MD5;
    // the file is still the old one, so again nothing is fetched.
    EXPECT_TRUE(m_cache->EnsureUserFace(Utils::GetFileEtag(path), m_server.Url("/face/u1.png"), true));
    EXPECT_EQ(0u, RequestsFor("/face/u1.png"));

    // A value that matches no digest forces the download, and the new picture replaces the old one
    // under the same fixed name.
    EXPECT_TRUE(m_cache->EnsureUserFace("0123", m_server.Url("/face/u1.png"), false));
    EXPECT_EQ(1u, RequestsFor("/face/u1.png"));
    EXPECT_EQ(picture, TempFolder::Read(path));
}

TEST_F(CachePicturesTest, StudentPictures)
{
    const std::string picture = CacheTesting::MakeImageBytes(L"image/png");
    Serve("/face/s1.png", picture);
    StudentInfo student;
    student.uid = "s1";
    student.classid = "c1";
    student.face = m_server.Url("/face/s1.png");
    const std::wstring path = m_root.Path() + L"\\u1\\Student\\c1\\s1.png";

    // An empty previous record stands for a student seen for the first time, so nothing can be
    // reused and the picture must be fetched.
    StudentInfo previous;
    ASSERT_TRUE(m_cache->EnsureStudentFace(*CDbManager::GetInstance(), previous, student));
    EXPECT_EQ(Utils::WideToUtf8(path), student.localurl);
    EXPECT_EQ(picture, TempFolder::Read(path));
    EXPECT_EQ(1u, RequestsFor("/face/s1.png"));

    // No digest, the same address and a known local file: kept without hashing or fetching.
    previous = student;
    StudentInfo again = student;
    // Cleared so that the check below proves the call fills in the path itself when it keeps the
    // existing file.
    again.localurl.clear();
    EXPECT_TRUE(m_cache->EnsureStudentFace(*CDbManager::GetInstance(), previous, again));
    EXPECT_EQ(1u, RequestsFor("/face/s1.png"));
    EXPECT_EQ(Utils::WideToUtf8(path), again.localurl);

    // A digest that does not match fetches the picture again.
    again.face_md5 = "ffff";
    EXPECT_TRUE(m_cache->EnsureStudentFace(*CDbManager::GetInstance(), previous, again));
    EXPECT_EQ(2u, RequestsFor("/face/s1.png"));

    // An address without an extension is stored as ".jpg".
    Serve("/face/noext", picture);
    StudentInfo bare;
    bare.uid = "s2";
    bare.classid = "c1";
    bare.face = m_server.Url("/face/noext");
    EXPECT_TRUE(m_cache->EnsureStudentFace(*CDbManager::GetInstance(), previous, bare));
    EXPECT_TRUE(Utils::FileExists(m_root.Path() + L"\\u1\\Student\\c1\\s2.jpg"));
}

} // namespace
