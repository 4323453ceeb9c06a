// Written answers to an open question through the program: during a run three students' phones post
// their pictures ("wdtda") to the classroom server; the stop opens the students' answers by itself, and
// a click on a student's tile shows that student's pictures.

#include "foundation/StringUtils.h"
#include "tests/e2e/ClassroomRequests.h"
#include "tests/e2e/LessonDriving.h"
#include "tests/e2e/ScreenColours.h"
#include "tests/support/ServiceFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using E2E::kEndMs;
using E2E::kStepMs;

const DWORD kPollMs = 250;
const wchar_t kOverlayClass[] = L"QmLayeredWnd";
const char kTaken[] = "{\"status\":\"1\"}";
const char kNotTaken[] = "{\"status\":\"0\"}";
// "startset" refuses a request within 500 ms of the one before.
const DWORD kToggleAgainMs = 600;

// Each student's picture is of a flat colour that nothing else on the screen has.
struct Student {
    const char* uid;
    COLORREF picture;
};
const Student kStudents[] = {
    {"7001001", RGB(201, 37, 163)}, {"7001002", RGB(37, 199, 71)}, {"7001003", RGB(41, 83, 219)}};
// Wider than high: the viewer fits the page to its width, so most of the popup's body is the picture.
const int kPictureWidth = 320;
const int kPictureHeight = 240;
// A picture fitted to the popup's width covers far more than this; a stray pixel or an edge far less.
const int kLeastPicturePixels = 20000;
// A tile draws its student's 64 x 64 face in a circle, half of it in the face's own colour; an edge
// or a stray pixel of that colour elsewhere is far less.
const int kLeastFacePixels = 400;

class WrittenAnswersTest : public E2E::LessonSession {
protected:
    void SetUp() override
    {
        LessonSession::SetUp();
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }

    void TearDown() override
    {
        WSACleanup();
        LessonSession::TearDown();
    }

    // The phone of a student posts the picture of its written answer until the reply is `wanted`.
    std::string PostAnswer(const Student& student, const std::string& kcid, const std::string& xtid,
                           const std::string& wanted)
    {
        const std::wstring name = Utils::Utf8ToWide(student.uid) + L".jpg";
        EXPECT_TRUE(m_phones.Write(name, E2E::FlatBmp(kPictureWidth, kPictureHeight, student.picture)));
        return E2E::PostFormUntil({{"cmd", "wdtda"},
                                   {"xsbjid", "7001"},
                                   {"uid", student.uid},
                                   {"xtid", xtid},
                                   {"kcid", kcid},
                                   {"sksylx", "2"}},
                                  {{"img1", m_phones.File(name)}}, wanted, kStepMs);
    }

    // The overlay window of the process under a screen point, front first; null when none is.
    HWND OverlayAt(POINT point) const
    {
        WinDriver::WindowQuery query;
        query.className = kOverlayClass;
        query.processId = ProcessId();
        query.visibleOnly = true;
        for (HWND wnd : WinDriver::FindWindows(query)) {
            RECT box = {};
            GetWindowRect(wnd, &box);
            if (PtInRect(&box, point))
                return wnd;
        }
        return nullptr;
    }

    // The remote's start or stop of the run ("startset" as the teacher), asked again while the server
    // refuses it (the window in front still settling, or the ask before too recent): the last reply's body.
    static std::string ToggleAnswering(const std::string& query)
    {
        std::string reply;
        for (const ULONGLONG deadline = GetTickCount64() + kStepMs; GetTickCount64() < deadline;) {
            reply = E2E::Ask("/startset?" + query + "&uid=" + ServiceTesting::kTeacherUid).body;
            if (reply == kTaken)
                break;
            Sleep(kToggleAgainMs);
        }
        return reply;
    }

    static void HoldForScreenshot()
    {
        if (GetEnvironmentVariableW(L"OLVIX_E2E_HOLD", nullptr, 0) != 0)
            Sleep(8000);
    }

    TestSupport::TempFolder m_phones;
};

} // namespace

// The open question of another school day's first lesson runs; three students' pictures reach it during
// the run and a fourth post after the stop is refused. The stop opens the grid of the three by itself,
// and a click on the second student's tile shows that student's picture alone.
TEST_F(WrittenAnswersTest, PicturesPostedDuringARunOpenAtTheStopAndATileShowsItsStudents)
{
    const HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    // The stand-in's fourth exercise of every lesson is its open question.
    const E2E::OpenedExercise opened = E2E::OpenOtherDayExercise(ProcessId(), lesson, 3, kStepMs);
    ASSERT_NE(nullptr, opened.window) << opened.failure;
    const std::string& kcid = opened.kcid;
    const std::string& xtid = opened.xtid;

    std::vector<COLORREF> colours;
    for (const Student& student : kStudents)
        colours.push_back(student.picture);
    for (const Student& student : kStudents)
        colours.push_back(E2E::StandInFaceColour(student.uid));
    const size_t faces = std::size(kStudents);

    WinDriver::WindowQuery overlays;
    overlays.className = kOverlayClass;
    overlays.processId = ProcessId();
    overlays.visibleOnly = true;
    ASSERT_NE(nullptr, WinDriver::WaitForWindow(overlays, kStepMs)) << "the exercise's overlay";
    ASSERT_EQ(kTaken, ToggleAnswering("time=3"));
    // The start is taken on the UI thread: each phone posts until its answer is.
    for (const Student& student : kStudents)
        EXPECT_EQ(kTaken, PostAnswer(student, kcid, xtid, kTaken)) << student.uid;
    ASSERT_EQ(kTaken, ToggleAnswering("x=1"));
    EXPECT_EQ(kNotTaken, PostAnswer(kStudents[0], kcid, xtid, kNotTaken)) << "a post after the stop";

    // The students' answers open on their own: the three tiles, and none of the pictures yet.
    std::vector<E2E::ColourSpot> spots = E2E::FindScreenColours(colours);
    const auto allFaces = [&] {
        return std::all_of(spots.begin() + static_cast<std::ptrdiff_t>(faces), spots.end(),
                           [](const E2E::ColourSpot& spot) { return spot.count >= kLeastFacePixels; });
    };
    for (const ULONGLONG deadline = GetTickCount64() + kStepMs; !allFaces() && GetTickCount64() < deadline;) {
        Sleep(kPollMs);
        spots = E2E::FindScreenColours(colours);
    }
    for (size_t i = 0; i < faces; ++i) {
        EXPECT_GE(spots[faces + i].count, kLeastFacePixels) << kStudents[i].uid << "'s tile";
        EXPECT_LT(spots[i].count, kLeastPicturePixels) << kStudents[i].uid << "'s picture before a click";
    }
    ASSERT_TRUE(allFaces());
    HoldForScreenshot();

    // A click on the second student's tile.
    const POINT tile = spots[faces + 1].centre;
    const HWND overlay = OverlayAt(tile);
    ASSERT_NE(nullptr, overlay);
    POINT at = tile;
    ScreenToClient(overlay, &at);
    PostMessageW(overlay, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(overlay, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    for (const ULONGLONG deadline = GetTickCount64() + kStepMs;
         spots[1].count < kLeastPicturePixels && GetTickCount64() < deadline;) {
        Sleep(kPollMs);
        spots = E2E::FindScreenColours(colours);
    }
    EXPECT_GE(spots[1].count, kLeastPicturePixels) << "the second student's picture";
    EXPECT_LT(spots[0].count, kLeastPicturePixels) << "the first student's picture";
    EXPECT_LT(spots[2].count, kLeastPicturePixels) << "the third student's picture";
    HoldForScreenshot();

    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(0, WaitExit(kEndMs));
}
