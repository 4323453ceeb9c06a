// The teacher's phone projects photos over the document the lesson shows: the classroom server takes the
// "project" post, keeps the photos and the overlay in front opens its projection on the first of them.

#include "foundation/StringUtils.h"
#include "tests/e2e/ClassroomRequests.h"
#include "tests/e2e/LessonDriving.h"
#include "tests/e2e/ScreenColours.h"
#include "tests/support/ServiceFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

using E2E::kEndMs;
using E2E::kStepMs;

// The week bar's Monday: it always has lessons, and its first card's materials include a ".pdf".
const int kMondayButtonId = 301;
const int kRowCheckBoxId = 1058;
const std::size_t kLeastRows = 9;
const wchar_t kOverlayClass[] = L"QmLayeredWnd";
const char kTaken[] = "{\"status\":\"1\"}";

// The phone's photos: flat colours that nothing else on the screen has, each told apart by its own.
struct Photo {
    const char* name;
    COLORREF colour;
};
const Photo kPhotos[] = {{"p1.jpg", RGB(201, 37, 163)}, {"p2.jpg", RGB(37, 199, 71)}, {"p3.jpg", RGB(41, 83, 219)}};
// Wider than high, so the viewer fits them to its width: most of the popup's body is the photo.
const int kPhotoWidth = 320;
const int kPhotoHeight = 240;
// A photo fitted to the popup's width covers far more than this; a stray pixel or an edge far less.
const int kLeastPhotoPixels = 20000;

std::vector<int> CountScreenColours(const std::vector<COLORREF>& colours)
{
    std::vector<int> counts;
    for (const E2E::ColourSpot& spot : E2E::FindScreenColours(colours))
        counts.push_back(spot.count);
    return counts;
}

class PhotoProjectionTest : public E2E::LessonSession {
protected:
    // Monday's rows once there are enough of them; a press while a lesson loads is not taken: it is repeated
    // until the rows are there.
    static std::vector<HWND> MondayRows(HWND lesson, HWND monday, ULONGLONG deadline)
    {
        std::vector<HWND> rows;
        while (rows.size() < kLeastRows && GetTickCount64() < deadline) {
            DWORD_PTR result = 0;
            SendMessageTimeoutW(monday, BM_CLICK, 0, 0, SMTO_NORMAL, kStepMs, &result);
            for (int i = 0; i < 10 && rows.size() < kLeastRows; ++i) {
                Sleep(200);
                rows = E2E::ResourceRowsTopDown(lesson, kRowCheckBoxId);
            }
        }
        return rows;
    }

    // A material of Monday's first card opened from its row: the document window. The first of the materials
    // that this machine can show: an Office document or a video says what is missing instead. The rows found
    // may be those of the day the window opened on, built again once Monday's come: then they are asked for
    // again.
    HWND OpenMondayDocument(HWND lesson) const
    {
        const HWND monday = E2E::DescendantById(lesson, kMondayButtonId);
        if (monday == nullptr)
            return nullptr;
        const ULONGLONG deadline = GetTickCount64() + 2 * kStepMs;
        std::string told;
        for (bool rebuilt = true; rebuilt && GetTickCount64() < deadline;) {
            const std::vector<HWND> rows = MondayRows(lesson, monday, deadline);
            if (rows.size() < 2) {
                ADD_FAILURE() << "Monday's rows: " << rows.size();
                return nullptr;
            }
            rebuilt = false;
            told = std::to_string(rows.size()) + " rows:";
            for (HWND row : rows) {
                std::wstring message;
                if (const HWND window = E2E::OpenRow(ProcessId(), row, kStepMs, &message))
                    return window;
                told += " \"" + Utils::WideToUtf8(message) + "\"";
                rebuilt = message == E2E::kRowGone;
                if (rebuilt)
                    break;
            }
        }
        ADD_FAILURE() << "no document window from " << told << "; the lesson window: \""
                      << Utils::WideToUtf8(WinDriver::ReadText(lesson)) << "\"";
        return nullptr;
    }

    // The teacher's phone posts the photos, again while the server refuses (its UI thread busy): the reply's body.
    static std::string PostPhotos(const TestSupport::TempFolder& phone)
    {
        std::vector<std::pair<std::string, std::wstring>> files;
        std::string names;
        for (const Photo& photo : kPhotos) {
            const std::wstring name = Utils::Utf8ToWide(photo.name);
            EXPECT_TRUE(phone.Write(name, E2E::FlatBmp(kPhotoWidth, kPhotoHeight, photo.colour))) << photo.name;
            files.emplace_back("img" + std::to_string(files.size() + 1), phone.File(name));
            names += (names.empty() ? "" : "|") + std::string(photo.name);
        }
        return E2E::PostFormUntil(
            {{"cmd", "project"}, {"uid", ServiceTesting::kTeacherUid}, {"xsbjid", "7001"}, {"img_files", names}}, files,
            kTaken, kStepMs);
    }
};

} // namespace

// The phone's three photos reach the program while a document is shown: the overlay over it opens the
// projection at the first photo ("1/3"), and nothing of the other two shows until the teacher moves on.
TEST_F(PhotoProjectionTest, ThreePhotosFromThePhoneOpenTheProjectionAtTheFirst)
{
    ServiceTesting::Control("today", {{"date", ServiceTesting::kFriday}});
    const HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    const HWND document = OpenMondayDocument(lesson);
    ASSERT_NE(nullptr, document);
    WinDriver::WindowQuery overlays;
    overlays.className = kOverlayClass;
    overlays.processId = ProcessId();
    overlays.visibleOnly = true;
    ASSERT_NE(nullptr, WinDriver::WaitForWindow(overlays, kStepMs)) << "the document's overlay";

    std::vector<COLORREF> colours;
    for (const Photo& photo : kPhotos)
        colours.push_back(photo.colour);
    const std::vector<int> before = CountScreenColours(colours);
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_LT(before[i], kLeastPhotoPixels) << kPhotos[i].name << "'s colour is on the screen already";

    TestSupport::TempFolder phone;
    EXPECT_EQ(kTaken, PostPhotos(phone));
    std::vector<int> shown = CountScreenColours(colours);
    const ULONGLONG deadline = GetTickCount64() + kStepMs;
    while (shown[0] < kLeastPhotoPixels && GetTickCount64() < deadline) {
        Sleep(250);
        shown = CountScreenColours(colours);
    }
    EXPECT_GE(shown[0], kLeastPhotoPixels) << "the first photo is projected";
    EXPECT_LT(shown[1], kLeastPhotoPixels) << "the second waits";
    EXPECT_LT(shown[2], kLeastPhotoPixels) << "the third waits";
    if (GetEnvironmentVariableW(L"OLVIX_E2E_HOLD", nullptr, 0) != 0)
        Sleep(8000);

    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(0, WaitExit(kEndMs));
}
