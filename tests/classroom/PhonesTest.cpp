// The phones of a class against the classroom as the program runs it: the controller signed in to the
// stand-in with class 7001 and its Friday lesson's multiple-choice exercise open, its server on
// 127.0.0.1. Each test sends what a phone's app sends over HTTP.

#include "datastore/CacheFolders.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "shell/AppMessages.h"
#include "shell/MainWnd.h"
#include "tests/classroomserver/RouterFixture.h"
#include "shell/GdiplusHold.h"
#include "tests/support/BadPictures.h"
#include "tests/support/ClassroomHost.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

namespace {

using ServiceTesting::kClass60;
using ServiceTesting::kFridayLesson;
using ServiceTesting::kMultipleChoice;
using ServiceTesting::kOpenQuestion;
using ServiceTesting::kSingleChoice;
using ServiceTesting::StudentUid;

const char kTaken[] = "{\"status\":\"1\"}";
const char kNotTaken[] = "{\"status\":\"0\"}";
const char kRefused[] = "{\"status\":\"-1\"}";

std::string AnswerTarget(const std::string& uid, const std::string& letters, const std::string& xtid = kMultipleChoice)
{
    return "/myanswer?classid=" + std::string(kClass60) + "&xsid=" + uid + "&xtid=" + xtid + "&kcid=" + kFridayLesson +
        "&xsda=" + letters;
}

std::string ReadAll(const std::string& utf8Path)
{
    return TestSupport::TempFolder::Read(Utils::Utf8ToWide(utf8Path));
}

class PhonesTest : public ServiceTesting::ClassroomHost { };

// The whole class answers at once; each phone's letters are taken once, as a set, and only from the
// class's students, for the running exercise, with its own letters.
TEST_F(PhonesTest, SixtyPhonesAnswerARunAndEachAnswerIsTakenOnceAsASortedSet)
{
    EXPECT_EQ(kNotTaken, Fetch(AnswerTarget(StudentUid(1), "A")).body) << "no run yet";
    StartAnswering();

    std::vector<ServerTest::RawReply> replies(ServiceTesting::kClassSize);
    ASSERT_TRUE(RunOffUiThread([&] {
        std::vector<std::thread> phones;
        for (int i = 0; i < ServiceTesting::kClassSize; ++i)
            phones.emplace_back(
                [&, i] { replies[i] = ServerTest::Get(Port(), AnswerTarget(StudentUid(i + 1), "DBA"), 30000); });
        for (std::thread& phone : phones)
            phone.join();
    }));
    for (int i = 0; i < ServiceTesting::kClassSize; ++i) {
        EXPECT_EQ(200, replies[i].status) << StudentUid(i + 1);
        EXPECT_EQ(kTaken, replies[i].body) << StudentUid(i + 1);
    }
    std::map<std::string, int> taken;
    for (const std::string& entry : Overlay().submitted)
        ++taken[entry];
    ASSERT_EQ(static_cast<size_t>(ServiceTesting::kClassSize), taken.size());
    for (int i = 1; i <= ServiceTesting::kClassSize; ++i) {
        EXPECT_EQ(1, taken[StudentUid(i) + " ABD " + kFridayLesson + " " + kMultipleChoice]) << StudentUid(i);
    }

    const struct {
        const char* what;
        std::string target;
        const char* body;
    } refused[] = {
        {"a uid the class does not have", AnswerTarget("7001061", "A"), kRefused},
        {"a student of another class", AnswerTarget("7002001", "A"), kRefused},
        {"no uid", AnswerTarget("", "A"), kRefused},
        {"another exercise of the lesson", AnswerTarget(StudentUid(2), "A", kSingleChoice), kNotTaken},
        {"a letter the exercise does not have", AnswerTarget(StudentUid(3), "AZ"), kNotTaken},
        {"no letters", AnswerTarget(StudentUid(4), ""), kNotTaken},
        {"more letters than options", AnswerTarget(StudentUid(5), "ABCDABCD"), kNotTaken},
        {"another lesson",
         "/myanswer?classid=7001&xsid=" + StudentUid(6) + "&xtid=" + kMultipleChoice + "&kcid=7001202403151&xsda=A",
         kNotTaken},
    };
    for (const auto& c : refused) {
        const ServerTest::RawReply reply = Fetch(c.target);
        EXPECT_EQ(200, reply.status) << c.what;
        EXPECT_EQ(c.body, reply.body) << c.what;
    }
    EXPECT_EQ(static_cast<size_t>(ServiceTesting::kClassSize), Overlay().submitted.size()) << "nothing more taken";
}

// A phone's answer that arrives while the program's UI thread is busy for seconds (a long repaint on a
// slow machine) is waited for and taken, not refused: refused, the student's answer would be lost.
TEST_F(PhonesTest, AnAnswerSentWhileTheUiThreadIsBusyForSecondsIsTakenOnceItIsFree)
{
    StartAnswering();
    ServerTest::RawReply reply;
    std::thread phone([&] { reply = ServerTest::Get(Port(), AnswerTarget(StudentUid(9), "C"), 30000); });
    // Longer than the server's ordinary wait for the UI thread.
    Sleep(3 * CMainWnd::kServerUiCallMs / 2);
    ASSERT_TRUE(RunOffUiThread([&] { phone.join(); }));
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ(kTaken, reply.body);
    ASSERT_EQ(1u, Overlay().submitted.size());
    EXPECT_EQ(StudentUid(9) + " C " + kFridayLesson + " " + kMultipleChoice, Overlay().submitted[0]);
}

// A written answer's pictures are kept in the student's own folder below the teacher's, in the order
// sent, and are the answer the open question's run takes.
TEST_F(PhonesTest, WrittenAnswerPicturesLandInTheStudentsFolderAndAreItsAnswer)
{
    ASSERT_TRUE(OpenExercise(kOpenQuestion));
    StartAnswering();
    const std::string first(4000, '\x89');
    const std::string second(2500, '\xD8');
    const std::string uid = StudentUid(17);
    const ServerTest::RawReply reply = Send({{"cmd", "wdtda"},
                                             {"xsbjid", kClass60},
                                             {"uid", uid},
                                             {"xtid", kOpenQuestion},
                                             {"kcid", kFridayLesson},
                                             {"sksylx", "1"},
                                             {"2.jpg", second, false},
                                             {"1.jpg", first, false}});
    ASSERT_TRUE(reply.replied);
    EXPECT_EQ(kTaken, reply.body);
    ASSERT_EQ(1u, Overlay().submitted.size());
    // "uid paths kcid xtid", the paths ';'-joined.
    const std::string& entry = Overlay().submitted[0];
    const std::string head = uid + " ";
    const std::string tail = std::string(" ") + kFridayLesson + " " + kOpenQuestion;
    ASSERT_EQ(0u, entry.find(head));
    ASSERT_GT(entry.size(), head.size() + tail.size());
    ASSERT_EQ(tail, entry.substr(entry.size() - tail.size()));
    std::vector<std::string> paths;
    Utils::Split(entry.substr(head.size(), entry.size() - head.size() - tail.size()), ';', paths);
    ASSERT_EQ(2u, paths.size());
    const std::string folder = Utils::WideToUtf8(GetUserFolder(ServiceTesting::kTeacherUid)) + "\\Student\\" +
        kClass60 + "\\" + uid + "\\" + kOpenQuestion + "\\";
    for (const std::string& path : paths)
        EXPECT_EQ(0u, path.find(folder)) << path;
    EXPECT_EQ("2.jpg", paths[0].substr(paths[0].rfind('\\') + 1));
    EXPECT_EQ(second, ReadAll(paths[0]));
    EXPECT_EQ(first, ReadAll(paths[1]));

    // Another class's phone writes nothing.
    const ServerTest::RawReply stranger = Send({{"cmd", "wdtda"},
                                                {"xsbjid", kClass60},
                                                {"uid", "7002001"},
                                                {"xtid", kOpenQuestion},
                                                {"kcid", kFridayLesson},
                                                {"sksylx", "1"},
                                                {"1.jpg", first, false}});
    EXPECT_EQ(kNotTaken, stranger.body);
    EXPECT_FALSE(Utils::DirectoryExists(Utils::Utf8ToWide(
        Utils::WideToUtf8(GetUserFolder(ServiceTesting::kTeacherUid)) + "\\Student\\" + kClass60 + "\\7002001")));
    EXPECT_EQ(1u, Overlay().submitted.size());
}

// The teacher's phone projects photos: kept in the class's picture folder in the order "img_files"
// names them, and the overlay in front is told to show them; a student's phone projects nothing.
TEST_F(PhonesTest, TheTeachersPhotosAreKeptInTheirNamedOrderAndTheOverlayIsTold)
{
    RouterTest::MessageNote note;
    Overlay().hwnd = note.Hwnd();
    const std::vector<ServerTest::SeenPart> photos = {
        {"a.jpg", "first photo", false}, {"b.jpg", "second photo", false}, {"c.jpg", "third photo", false}};
    auto post = [&](const std::string& uid) {
        std::vector<ServerTest::SeenPart> parts = {
            {"cmd", "project"}, {"xsbjid", kClass60}, {"uid", uid}, {"img_files", "c.jpg|a.jpg|b.jpg"}};
        parts.insert(parts.end(), photos.begin(), photos.end());
        return Send(parts).body;
    };
    bool fresh = false;
    EXPECT_EQ(kNotTaken, post(StudentUid(1)));
    EXPECT_TRUE(m_controller->TakeProjectionList(fresh).empty());

    EXPECT_EQ(kTaken, post(ServiceTesting::kTeacherUid));
    const std::wstring folder = GetPicCacheFolder(kClass60, ServiceTesting::kTeacherUid);
    EXPECT_EQ((std::vector<std::wstring>{folder + L"c.jpg", folder + L"a.jpg", folder + L"b.jpg"}),
              m_controller->TakeProjectionList(fresh));
    EXPECT_TRUE(fresh);
    EXPECT_EQ("third photo", TestSupport::TempFolder::Read(folder + L"c.jpg"));
    ASSERT_TRUE(ShellTest::PumpFor([&] { return !note.messages.empty(); }, 5000));
    EXPECT_EQ(std::vector<UINT>{UWM_HTTP_PROJECT}, note.messages);
    Overlay().hwnd = nullptr;
}

// Photos sent as PNG are projected as JPEG; those that cannot be converted (cut, or claiming chunks of
// gigabytes) keep their place in the list, for the projection to show as placeholders, and none is
// decoded at the cost of its claims.
TEST_F(PhonesTest, EveryPhotoTheTeachersPhoneSendsKeepsItsPlaceInTheProjection)
{
    GdiplusHold gdiplus;
    RouterTest::MessageNote note;
    Overlay().hwnd = note.Hwnd();
    const std::string png = TestSupport::SmallPng();
    const std::vector<ServerTest::SeenPart> photos = {
        {"a.png", png, false},
        {"b.png", TestSupport::PngWithTextClaiming(0x7FFFFF00UL), false},
        {"c.png", png.substr(0, png.size() / 2), false},
        {"d.png", "这不是图片", false},
        {"e.jpg", TestSupport::SmallJpeg(), false},
    };
    std::vector<ServerTest::SeenPart> parts = {{"cmd", "project"},
                                               {"xsbjid", kClass60},
                                               {"uid", ServiceTesting::kTeacherUid},
                                               {"img_files", "a.png|b.png|c.png|d.png|e.jpg"}};
    parts.insert(parts.end(), photos.begin(), photos.end());
    EXPECT_EQ(kTaken, Send(parts).body);
    const std::wstring folder = GetPicCacheFolder(kClass60, ServiceTesting::kTeacherUid);
    bool fresh = false;
    EXPECT_EQ((std::vector<std::wstring>{folder + L"a.jpg", folder + L"b.png", folder + L"c.png", folder + L"d.png",
                                         folder + L"e.jpg"}),
              m_controller->TakeProjectionList(fresh));
    EXPECT_FALSE(Utils::FileExists(folder + L"a.png")) << "a converted photo leaves no PNG behind";
    Overlay().hwnd = nullptr;
}

} // namespace
