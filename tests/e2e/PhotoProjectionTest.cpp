// The teacher's phone projects photos over the document the lesson shows: the classroom server takes the
// "project" post, keeps the photos and the overlay in front opens its projection on the first of them.

#include "foundation/HttpTransfer.h"
#include "foundation/StringUtils.h"
#include "tests/e2e/LessonDriving.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/support/ServiceFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using E2E::ProgramSession;

namespace {

const DWORD kStartMs = 30000;
const DWORD kStepMs = 20000;
const DWORD kEndMs = 30000;
const int kLoginButtonId = 150;
// The launcher's first tile, "讲课", and the stand-in's class 7001.
const int kTeachTileId = 200;
const wchar_t kClassName[] = L"初一(1)班";
// The week bar's Monday: it always has lessons, its first card a homework whose second row is a ".pdf".
const int kMondayButtonId = 301;
const int kRowCheckBoxId = 1058;
const std::size_t kLeastRows = 9;
const int kRowTitleX = 100;
const wchar_t kResourceWindowClass[] = L"VqOpenResWnd";
const wchar_t kOverlayClass[] = L"QmLayeredWnd";
const char kProjectUrl[] = "http://127.0.0.1:8888/";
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
// Per channel: the layered surface is drawn as it is, apart from rounding where it blends.
const int kColourTolerance = 6;
// A photo fitted to the popup's width covers far more than this; a stray pixel or an edge far less.
const int kLeastPhotoPixels = 20000;

// A 24-bit BMP of one colour; the viewer decodes pictures by their contents, whatever the name says.
std::string FlatBmp(int width, int height, COLORREF colour)
{
    const int stride = (width * 3 + 3) & ~3;
    const std::uint32_t pixels = static_cast<std::uint32_t>(stride * height);
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + pixels;
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = pixels;
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < width; ++x) {
        row[x * 3] = static_cast<char>(GetBValue(colour));
        row[x * 3 + 1] = static_cast<char>(GetGValue(colour));
        row[x * 3 + 2] = static_cast<char>(GetRValue(colour));
    }
    std::string bmp(reinterpret_cast<const char*>(&file), sizeof(file));
    bmp.append(reinterpret_cast<const char*>(&info), sizeof(info));
    for (int y = 0; y < height; ++y)
        bmp += row;
    return bmp;
}

// How many pixels of the screen have each colour, within kColourTolerance.
std::vector<int> CountScreenColours(const std::vector<COLORREF>& colours)
{
    std::vector<int> counts(colours.size(), 0);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        const auto* pixel = static_cast<const std::uint32_t*>(bits);
        const auto alike = [](int a, int b) { return std::abs(a - b) <= kColourTolerance; };
        for (int i = 0; i < width * height; ++i) {
            const int r = (pixel[i] >> 16) & 0xFF, g = (pixel[i] >> 8) & 0xFF, b = pixel[i] & 0xFF;
            for (size_t c = 0; c < colours.size(); ++c) {
                if (alike(r, GetRValue(colours[c])) && alike(g, GetGValue(colours[c])) &&
                    alike(b, GetBValue(colours[c])))
                    ++counts[c];
            }
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return counts;
}

class PhotoProjectionTest : public ProgramSession {
protected:
    // Signs the fixture teacher in, declines the newer version and teaches the class: its lesson window.
    HWND TeachTheClass()
    {
        if (!Start())
            return nullptr;
        const HWND login = WaitForProgramWindow(L"#32770", L"", kStartMs);
        if (login == nullptr ||
            !E2E::SignInAs(login, L"wangfang", Utils::Utf8ToWide(ServiceTesting::kTeacherPassword), kLoginButtonId))
            return nullptr;
        WinDriver::AnswerBox(ProcessId(), L"取消", kStepMs);
        HWND client = WaitFor([](HWND wnd) { return Descendant(wnd, kTeachTileId) != nullptr; });
        if (client == nullptr)
            return nullptr;
        return E2E::TeachClass(ProcessId(), client, kTeachTileId, kClassName, kStepMs);
    }

    // Monday's homework, its ".pdf" calendar opened from its row: the document window.
    HWND OpenMondayDocument(HWND lesson) const
    {
        const HWND monday = Descendant(lesson, kMondayButtonId);
        if (monday == nullptr)
            return nullptr;
        // A press while a lesson loads is not taken: it is repeated until the rows are there.
        std::vector<HWND> rows;
        const ULONGLONG deadline = GetTickCount64() + kStepMs;
        while (rows.size() < kLeastRows && GetTickCount64() < deadline) {
            DWORD_PTR result = 0;
            SendMessageTimeoutW(monday, BM_CLICK, 0, 0, SMTO_NORMAL, kStepMs, &result);
            for (int i = 0; i < 10 && rows.size() < kLeastRows; ++i) {
                Sleep(200);
                rows = RowsTopDown(lesson);
            }
        }
        if (rows.size() < 2)
            return nullptr;
        RECT row = {};
        GetClientRect(rows[1], &row);
        const LPARAM title = MAKELPARAM(kRowTitleX, row.bottom / 2);
        PostMessageW(rows[1], WM_LBUTTONDOWN, MK_LBUTTON, title);
        PostMessageW(rows[1], WM_LBUTTONUP, 0, title);
        return WaitForProgramWindow(kResourceWindowClass, L"", kStepMs);
    }

    // The teacher's phone posts the photos, again while the server refuses (its UI thread busy): the reply's body.
    static std::string PostPhotos(const TestSupport::TempFolder& phone)
    {
        std::vector<std::string> paths;
        std::string names;
        for (const Photo& photo : kPhotos) {
            const std::wstring name = Utils::Utf8ToWide(photo.name);
            EXPECT_TRUE(phone.Write(name, FlatBmp(kPhotoWidth, kPhotoHeight, photo.colour))) << photo.name;
            paths.push_back(Utils::WideToAnsi(phone.File(name)));
            names += (names.empty() ? "" : "|") + std::string(photo.name);
        }
        const std::string texts[][2] = {
            {"cmd", "project"}, {"uid", ServiceTesting::kTeacherUid}, {"xsbjid", "7001"}, {"img_files", names}};
        std::vector<std::shared_ptr<Utils::PostData>> parts;
        for (const auto& text : texts) {
            auto part = std::make_shared<Utils::PostData>();
            part->name = text[0];
            part->data = text[1].data();
            part->length = static_cast<int>(text[1].size());
            parts.push_back(part);
        }
        for (size_t i = 0; i < paths.size(); ++i) {
            auto part = std::make_shared<Utils::PostData>();
            part->name = "img" + std::to_string(i + 1);
            part->kind = Utils::PostData::KindFile;
            part->data = paths[i].c_str();
            parts.push_back(part);
        }
        std::string reply;
        const ULONGLONG deadline = GetTickCount64() + kStepMs;
        do {
            reply.clear();
            Utils::HttpPostForm(std::string(), kProjectUrl, parts, reply);
            if (reply.find(kTaken) == std::string::npos)
                Sleep(500);
        } while (reply.find(kTaken) == std::string::npos && GetTickCount64() < deadline);
        // The reply comes with its headers (and a "100 Continue" before them): the body is after the last.
        const size_t body = reply.rfind("\r\n\r\n");
        return body == std::string::npos ? reply : reply.substr(body + 4);
    }

    template<typename Match> HWND WaitFor(Match match) const { return E2E::WaitForDialog(ProcessId(), match, kStepMs); }
    static HWND Descendant(HWND parent, int id) { return E2E::DescendantById(parent, id); }
    static std::vector<HWND> RowsTopDown(HWND lesson) { return E2E::ResourceRowsTopDown(lesson, kRowCheckBoxId); }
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
