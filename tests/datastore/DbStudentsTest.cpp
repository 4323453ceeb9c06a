// Students of a class: loading with pictures, card lookups, replacing a class's list, picture paths.

#include "tests/datastore/StoreFixture.h"

#include "foundation/Event.h"
#include "foundation/StringUtils.h"
#include "tests/support/BadPictures.h"
#include "tests/support/ImportSwap.h"
#include "tests/support/PictureBytes.h"

#include <gdiplus.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

using namespace StoreTesting;

namespace {

// A 1x1 24-bit bitmap file.
std::string OnePixelBmp()
{
    const unsigned char bytes[] = {
        'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0,    54,   0, 0, 0,    40,   0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,   24,
        0,   0,   0,  0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0,
    };
    // The length is passed explicitly because the data holds zero bytes: built from the pointer
    // alone, the string would end at the first zero, after three bytes.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// Runs every test between GDI+ startup and shutdown, because loading students can create bitmaps.
// Students lists a class without its pictures; Numbered builds the lists that the tests store.
class DbStudentsTest : public StoreTest {
protected:
    void SetUp() override
    {
        // GDI+ comes up before the store, so it is there for whatever picture work the store does.
        // A failed startup ends SetUp at once, before the fixture is built.
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_gdiplus, &input, nullptr));
        StoreTest::SetUp();
    }

    void TearDown() override
    {
        // The provider is static and outlives a test. The lambdas installed below own a bitmap,
        // and that has to be released while GDI+ still runs, so clearing the provider and dropping
        // the store both come before the shutdown.
        CDbManager::SetDefaultFaceProvider(nullptr);
        m_store.reset();
        Gdiplus::GdiplusShutdown(m_gdiplus);
    }

    // A failed load is reported but does not stop the caller, which then gets whatever the list
    // holds. Check the size before indexing into the result.
    StudentList Students(const std::string& classId)
    {
        StudentList students;
        EXPECT_TRUE(m_store->LoadStudents(classId, students, false));
        return students;
    }

    // The uid is the prefix plus an index and the card is 1000 plus that index: Numbered("c1", 3,
    // "s") gives s0, s1 and s2 with cards 1000, 1001 and 1002.
    static StudentList Numbered(const std::string& classId, int count, const std::string& prefix)
    {
        StudentList students;
        for (int i = 0; i < count; ++i)
            students.push_back(MakeStudent(prefix + std::to_string(i), classId, std::to_string(1000 + i)));
        return students;
    }

    ULONG_PTR m_gdiplus = 0;
};

TEST_F(DbStudentsTest, ReplacedClassLoadsBackInOrder)
{
    StudentList students = Numbered("c1", 3, "s");
    // An apostrophe would end a quoted SQL literal early and the last character is outside ASCII,
    // so this name comes back intact only if it is stored as data and in one encoding.
    students[1]->realname = "O'Brien 欧";
    students[2]->card = "";
    ASSERT_TRUE(m_store->ReplaceStudents(students, "c1", nullptr));
    // A second class stands beside the first, to show at the end that replacing c1 leaves the rows
    // of c2 alone.
    ASSERT_TRUE(m_store->ReplaceStudents(Numbered("c2", 2, "t"), "c2", nullptr));

    StudentList loaded = Students("c1");
    ASSERT_EQ(3u, loaded.size());
    EXPECT_EQ("s0", loaded[0]->uid);
    EXPECT_EQ("O'Brien 欧", loaded[1]->realname);
    EXPECT_EQ("", loaded[2]->card);
    EXPECT_EQ("c1", loaded[0]->classid);
    EXPECT_EQ("abc", loaded[0]->face_md5);
    EXPECT_EQ("", loaded[0]->verification) << "not read back";
    EXPECT_FALSE(loaded[0]->face_image);
    EXPECT_TRUE(Students("nobody").empty());
    EXPECT_TRUE(Students("C1").empty()) << "class ids match exactly";

    // One student replaces three. A count of 1 shows that the old rows are removed and not merged
    // with the new list, under uids that do not overlap.
    ASSERT_TRUE(m_store->ReplaceStudents(Numbered("c1", 1, "n"), "c1", nullptr));
    ASSERT_EQ(1u, Students("c1").size());
    EXPECT_EQ(2u, Students("c2").size());
}

// A student named more than once in a class's list is one row, holding the last listing.
TEST_F(DbStudentsTest, StudentListedRepeatedlyIsStoredOnce)
{
    // Four entries for three students: s0 comes first with card 1000 and last with card 2000, so
    // the card tells which listing was stored.
    StudentList firstTwice = Numbered("c1", 3, "s");
    firstTwice.push_back(MakeStudent("s0", "c1", "2000"));
    StudentList classRepeated;
    // 200 rounds of the same 60 students make 12000 entries, which must shrink to 60 rows.
    for (int round = 0; round < 200; ++round) {
        for (const auto& student : Numbered("c1", 60, "s"))
            classRepeated.push_back(student);
    }
    struct Case {
        const char* what;
        StudentList listed;
        size_t rows;
    };
    const Case cases[] = {{"the first student twice", firstTwice, 3u}, {"the class 200 times", classRepeated, 60u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_store->ReplaceStudents(c.listed, "c1", nullptr));
        const StudentList loaded = Students("c1");
        EXPECT_EQ(c.rows, loaded.size());
        // The row count alone could hide one student stored twice and another lost. As many
        // distinct uids as rows rules that out.
        std::set<std::string> uids;
        for (const auto& student : loaded)
            uids.insert(student->uid);
        EXPECT_EQ(c.rows, uids.size());
    }
    // The store still holds the last case, the repeated class, where each listing of s0 has card
    // 1000. Storing firstTwice again then moves s0 to card 2000, and card 1000 must find nobody.
    EXPECT_EQ("s0", m_store->FindStudentByCard("c1", "1000"));
    ASSERT_TRUE(m_store->ReplaceStudents(firstTwice, "c1", nullptr));
    EXPECT_EQ("s0", m_store->FindStudentByCard("c1", "2000")) << "the last listing is kept";
    EXPECT_EQ("", m_store->FindStudentByCard("c1", "1000"));
}

TEST_F(DbStudentsTest, CardLookups)
{
    // Students a and c share a card, b's card starts with a zero, and d names class c2 although it
    // is passed in the list for c1.
    StudentList students = {MakeStudent("a", "c1", "123"), MakeStudent("b", "c1", "0456"),
                            MakeStudent("c", "c1", "123"), MakeStudent("d", "c2", "789")};
    ASSERT_TRUE(m_store->ReplaceStudents(students, "c1", nullptr));
    // Each row asks for one card both ways. Card 123 gives a, the first listed of the two. The
    // number 456 does not match the stored text "0456", which only the exact text finds. Card 789
    // is not found in c1, as d's own class is c2. Zero and the empty text match nobody.
    struct Case {
        std::uint32_t number;
        const char* text;
        const char* byNumber;
        const char* byText;
    } cases[] = {
        {123, "123", "a", "a"},
        {456, "0456", "", "b"},
        {789, "789", "", ""},
        {0, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.byNumber, m_store->FindStudentByCardNumber("c1", c.number)) << c.number;
        EXPECT_EQ(c.byText, m_store->FindStudentByCard("c1", c.text)) << c.text;
    }
}

TEST_F(DbStudentsTest, PicturesFallBackToTheSharedDefault)
{
    // The tests compare pointers with this one bitmap, so they can tell the shared default from
    // any picture that was decoded. Its width of 2 also differs from the 1 pixel of the good file.
    auto fallback = std::make_shared<Gdiplus::Bitmap>(2, 2);
    CDbManager::SetDefaultFaceProvider([fallback] { return fallback; });
    ASSERT_TRUE(m_folder.Write(L"face.bmp", OnePixelBmp()));
    ASSERT_TRUE(m_folder.Write(L"broken.png", "not an image"));

    StudentList students = Numbered("c1", 4, "s");
    ASSERT_TRUE(m_store->ReplaceStudents(students, "c1", nullptr));
    // Four situations: s0 has a readable picture, s1 a path where no file was ever written, s2 a
    // file that is no image, and s3 no path at all. Only s0 may end up with a picture of its own.
    ASSERT_TRUE(m_store->SetStudentLocalUrl("c1", "s0", Utils::WideToUtf8(m_folder.File(L"face.bmp"))));
    ASSERT_TRUE(m_store->SetStudentLocalUrl("c1", "s1", Utils::WideToUtf8(m_folder.File(L"deleted.bmp"))));
    ASSERT_TRUE(m_store->SetStudentLocalUrl("c1", "s2", Utils::WideToUtf8(m_folder.File(L"broken.png"))));

    StudentList loaded;
    ASSERT_TRUE(m_store->LoadStudents("c1", loaded, true));
    ASSERT_EQ(4u, loaded.size());
    ASSERT_TRUE(loaded[0]->face_image);
    EXPECT_NE(fallback, loaded[0]->face_image);
    EXPECT_EQ(1u, loaded[0]->face_image->GetWidth());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(fallback, loaded[i]->face_image) << i;
}

// A student's picture on the tiles is whatever was uploaded as it: every bad picture a phone can send
// gives the shared default, at once (a few hundred bytes claiming 12000 x 12000 decoded for seconds).
TEST_F(DbStudentsTest, EveryBadPictureGivesTheSharedDefaultAndTheHugeOnesAreNeverDecoded)
{
    auto fallback = std::make_shared<Gdiplus::Bitmap>(2, 2);
    CDbManager::SetDefaultFaceProvider([fallback] { return fallback; });
    const std::vector<TestSupport::BadPicture> pictures = TestSupport::BadPictures();
    StudentList students = Numbered("c1", static_cast<int>(pictures.size()), "s");
    ASSERT_TRUE(m_store->ReplaceStudents(students, "c1", nullptr));
    // Picture i goes to student s<i>. The closing loop relies on that pairing, and on students
    // loading in list order, to name the kind of picture that failed.
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::wstring name = L"bad" + std::to_wstring(i) + L".jpg";
        ASSERT_TRUE(m_folder.Write(name, pictures[i].bytes)) << pictures[i].kind;
        ASSERT_TRUE(m_store->SetStudentLocalUrl("c1", "s" + std::to_string(i), Utils::WideToUtf8(m_folder.File(name))));
    }
    StudentList loaded;
    // The most decoder calls the load may make: one for each picture that its header does not
    // already rule out. With 10 pictures of which 4 are refused by their header, up to 6 calls
    // pass. Fewer are fine, since a picture may be turned down earlier for another reason.
    const int decodable =
        static_cast<int>(std::count_if(pictures.begin(), pictures.end(), [](const TestSupport::BadPicture& picture) {
            return !picture.refusedByItsHeader;
        }));
    {
        // The tally lives in its own block so that it covers this load alone. It must report Ok
        // first, because a tally that is not working could show a low count and pass the check for
        // nothing.
        TestSupport::DecodeTally decodes;
        ASSERT_TRUE(decodes.Ok());
        ASSERT_TRUE(m_store->LoadStudents("c1", loaded, true));
        EXPECT_LE(decodes.Calls(), decodable) << "a picture its header refuses went to the decoder";
    }
    ASSERT_EQ(pictures.size(), loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(fallback, loaded[i]->face_image) << pictures[i].kind;
}

// A picture on show holds no file: the picture cache can rename a newer picture over it or delete it,
// and the loaded picture still draws.
TEST_F(DbStudentsTest, LoadedPictureLeavesItsFileFree)
{
    ASSERT_TRUE(m_folder.Write(L"face.bmp", OnePixelBmp()));
    ASSERT_TRUE(m_folder.Write(L"face.new", OnePixelBmp()));
    ASSERT_TRUE(m_store->ReplaceStudents(Numbered("c1", 1, "s"), "c1", nullptr));
    ASSERT_TRUE(m_store->SetStudentLocalUrl("c1", "s0", Utils::WideToUtf8(m_folder.File(L"face.bmp"))));
    StudentList loaded;
    ASSERT_TRUE(m_store->LoadStudents("c1", loaded, true));
    ASSERT_EQ(1u, loaded.size());
    ASSERT_TRUE(loaded[0]->face_image);

    // Windows refuses to replace or delete a file that is open without delete sharing, and a GDI+
    // bitmap made straight from a file keeps that file locked for its lifetime. Both calls succeed
    // only if the load let go of the file.
    EXPECT_TRUE(
        MoveFileExW(m_folder.File(L"face.new").c_str(), m_folder.File(L"face.bmp").c_str(), MOVEFILE_REPLACE_EXISTING))
        << GetLastError();
    EXPECT_TRUE(DeleteFileW(m_folder.File(L"face.bmp").c_str())) << GetLastError();

    // GDI+ may put off decoding until the pixels are needed. Drawing after the file is gone proves
    // that the picture no longer depends on it.
    Gdiplus::Bitmap canvas(4, 4, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&canvas);
    EXPECT_EQ(Gdiplus::Ok, graphics.DrawImage(loaded[0]->face_image.get(), 0, 0, 4, 4));
    EXPECT_EQ(1u, loaded[0]->face_image->GetWidth());
}

// The loaded picture is its own copy of the file's pixels: every pixel of every row, at the picture's size.
// An odd width pads the rows of a 24-bit file, and a see-through pixel keeps its own colour and alpha.
TEST_F(DbStudentsTest, LoadedPictureKeepsEveryPixel)
{
    struct Case {
        const wchar_t* file;
        const wchar_t* mimeType;
        Gdiplus::PixelFormat format;
    };
    const Case cases[] = {
        {L"face.bmp", L"image/bmp", PixelFormat24bppRGB}, // rows padded to 4 bytes
        {L"face.png", L"image/png", PixelFormat32bppARGB}, // alpha kept, not blended onto anything
    };
    // Three pixels of 3 bytes are 9 bytes, padded to 12 in each row of the bitmap file. A copy
    // that ignores the padding would shift the second row.
    const int width = 3;
    const int height = 2;
    // Gives each position its own colour, so swapped rows, columns or channels show up. Pixel (1,
    // 1) is red 110, green 90, blue 140, with alpha 128 in the PNG and 255 in the BMP. Over this 3
    // x 2 picture the values stay within a byte; a larger one would wrap around.
    const auto colourAt = [](int x, int y, bool alpha) {
        return Gdiplus::Color(alpha && x == 1 ? 128 : 255, static_cast<BYTE>(40 + 70 * x), static_cast<BYTE>(90 * y),
                              static_cast<BYTE>(200 - 60 * x));
    };
    for (const Case& c : cases) {
        const bool alpha = c.format == PixelFormat32bppARGB;
        Gdiplus::Bitmap picture(width, height, c.format);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                picture.SetPixel(x, y, colourAt(x, y, alpha));
        }
        // BMP and PNG keep pixels exactly, which is what allows the strict comparison below. A
        // lossy format would need a tolerance.
        ASSERT_TRUE(m_folder.Write(c.file, TestSupport::EncodedBytes(picture, c.mimeType))) << c.file;
        ASSERT_TRUE(m_store->ReplaceStudents(Numbered("c1", 1, "s"), "c1", nullptr));
        m_store->SetStudentLocalUrl("c1", "s0", Utils::WideToUtf8(m_folder.File(c.file)));
        StudentList loaded;
        ASSERT_TRUE(m_store->LoadStudents("c1", loaded, true));
        ASSERT_EQ(1u, loaded.size());
        // GetPixel belongs to Bitmap and not to the Image base class, hence the cast. It yields
        // null if the student has no picture or one of another kind.
        auto* face = dynamic_cast<Gdiplus::Bitmap*>(loaded[0]->face_image.get());
        ASSERT_NE(nullptr, face) << c.file;
        ASSERT_EQ(static_cast<UINT>(width), face->GetWidth()) << c.file;
        ASSERT_EQ(static_cast<UINT>(height), face->GetHeight()) << c.file;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Gdiplus::Color pixel;
                ASSERT_EQ(Gdiplus::Ok, face->GetPixel(x, y, &pixel));
                EXPECT_EQ(colourAt(x, y, alpha).GetValue(), pixel.GetValue()) << c.file << " " << x << "," << y;
            }
        }
    }
}

// A picture cut short inside its scan data (an upload that broke off) shows the rows it holds on the
// student's tile, as any viewer shows it, rather than the shared default.
TEST_F(DbStudentsTest, APictureCutInsideItsScanDataShowsTheRowsItHolds)
{
    auto fallback = std::make_shared<Gdiplus::Bitmap>(2, 2);
    CDbManager::SetDefaultFaceProvider([fallback] { return fallback; });
    const std::string cut = TestSupport::JpegCutInItsScanData();
    // An empty string means that the test picture could not be made, so the test stops here and
    // does not blame the store.
    ASSERT_FALSE(cut.empty());
    ASSERT_TRUE(m_folder.Write(L"cut.jpg", cut));
    ASSERT_TRUE(m_store->ReplaceStudents(Numbered("c1", 1, "s"), "c1", nullptr));
    ASSERT_TRUE(m_store->SetStudentLocalUrl("c1", "s0", Utils::WideToUtf8(m_folder.File(L"cut.jpg"))));
    StudentList loaded;
    ASSERT_TRUE(m_store->LoadStudents("c1", loaded, true));
    ASSERT_EQ(1u, loaded.size());
    auto* face = dynamic_cast<Gdiplus::Bitmap*>(loaded[0]->face_image.get());
    ASSERT_NE(nullptr, face);
    ASSERT_NE(fallback.get(), face);
    // The height is that of the whole picture, not just of the rows that arrived. The pixel read
    // next lies near the top, in the part before the cut, and is checked by a helper because JPEG
    // does not keep exact colours.
    EXPECT_EQ(64u, face->GetHeight());
    Gdiplus::Color top;
    ASSERT_EQ(Gdiplus::Ok, face->GetPixel(10, 4, &top));
    EXPECT_TRUE(TestSupport::IsCutJpegTopRed(top)) << std::hex << top.GetValue();
}

TEST_F(DbStudentsTest, LocalUrlIsWrittenOnlyWhenItChanges)
{
    ASSERT_TRUE(m_store->ReplaceStudents(Numbered("c1", 1, "s"), "c1", nullptr));
    EXPECT_TRUE(m_store->SetStudentLocalUrl("c1", "s0", "C:\\cache\\学生\\s0.png"));
    // False here means that the stored path is already this one, not that the write failed, so a
    // caller must not treat it as an error.
    EXPECT_FALSE(m_store->SetStudentLocalUrl("c1", "s0", "C:\\cache\\学生\\s0.png"));
    EXPECT_TRUE(m_store->SetStudentLocalUrl("c1", "s0", "C:\\cache\\s0-new.png"));
    EXPECT_EQ("C:\\cache\\s0-new.png", Students("c1")[0]->localurl);
    EXPECT_TRUE(m_store->SetStudentLocalUrl("c1", "nobody", "x")) << "no row: nothing to compare with";
    EXPECT_EQ(1u, Students("c1").size());
}

// A replacement that fails part-way leaves the class as it was.
TEST_F(DbStudentsTest, FailedReplacementKeepsTheOldList)
{
    // The trigger is put into the data file and the store reopened, because the store works on a
    // copy in memory that it reads from the file. It aborts the insert of any student with uid
    // 'bad'.
    ChangeFileAndReopen("CREATE TRIGGER refuse_student BEFORE INSERT ON student WHEN new.uid='bad'"
                        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ASSERT_TRUE(m_store->ReplaceStudents(Numbered("c1", 5, "old"), "c1", nullptr));
    StudentList fresh = Numbered("c1", 40, "new");
    // The refused student is the eleventh of 40, so entries stand before and after it, and the
    // five old rows must be back once the replacement has failed.
    fresh[10]->uid = "bad";
    EXPECT_FALSE(m_store->ReplaceStudents(fresh, "c1", nullptr));
    EXPECT_NE(std::wstring::npos, m_store->GetLastErrorText().find(L"refused"));
    StudentList loaded = Students("c1");
    ASSERT_EQ(5u, loaded.size());
    EXPECT_EQ("old0", loaded[0]->uid);
}

TEST_F(DbStudentsTest, StoppedWorkerWritesNothing)
{
    ASSERT_TRUE(m_store->ReplaceStudents(Numbered("c1", 5, "old"), "c1", nullptr));
    Utils::CThreadRunCtrol control;
    // The state is set before the call, so the stop is already in force when the replacement
    // begins and no timing is involved. The same control set back to run must then let a
    // replacement through.
    control.SetState(Utils::kRunStateStop);
    EXPECT_FALSE(m_store->ReplaceStudents(Numbered("c1", 40, "new"), "c1", &control));
    EXPECT_EQ(5u, Students("c1").size());

    control.SetState(Utils::kRunStateRun);
    EXPECT_TRUE(m_store->ReplaceStudents(Numbered("c1", 40, "new"), "c1", &control));
    EXPECT_EQ(40u, Students("c1").size());
}

// A paused worker waits without holding the store: other threads go on using it meanwhile.
TEST_F(DbStudentsTest, PausedWorkerWaitsOutsideTheStore)
{
    ASSERT_TRUE(m_store->ReplaceStudents(Numbered("c1", 5, "old"), "c1", nullptr));
    // The first round stops the paused worker and expects the five old rows; the second lets it
    // continue and expects the 40 new ones.
    for (int outcome = 0; outcome < 2; ++outcome) {
        const bool continued = outcome == 1;
        Utils::CThreadRunCtrol control;
        control.SetState(Utils::kRunStatePause);
        // -1 stands for "not returned yet", apart from 0 for a refused and 1 for a finished
        // replacement. It is atomic because the worker writes it while this thread reads it.
        std::atomic<int> result{-1};
        std::thread worker(
            [&] { result = m_store->ReplaceStudents(Numbered("c1", 40, "new"), "c1", &control) ? 1 : 0; });
        // Gives the worker time to reach its pause. If it starts late the check below still
        // passes, so a slow machine causes no false failure.
        Sleep(100);
        EXPECT_EQ(-1, result.load());
        StudentList meanwhile;
        // This load would hang if the paused worker held the store's lock. Five rows also show
        // that nothing of the new list is visible yet.
        ASSERT_TRUE(m_store->LoadStudents("c1", meanwhile, false));
        EXPECT_EQ(5u, meanwhile.size());
        // The state has to change before the join, which would otherwise wait forever for a paused
        // worker.
        control.SetState(continued ? Utils::kRunStateRun : Utils::kRunStateStop);
        worker.join();
        EXPECT_EQ(continued ? 1 : 0, result.load());
        EXPECT_EQ(continued ? 40u : 5u, Students("c1").size());
        if (continued) {
            ASSERT_TRUE(m_store->ReplaceStudents(Numbered("c1", 5, "old"), "c1", nullptr));
        }
    }
}

} // namespace
