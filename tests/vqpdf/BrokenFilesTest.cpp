// Files the viewer must refuse, or show without harm: other formats, damage, passwords, no pages, pages
// of extreme sizes, and a bounded run of randomly damaged documents.

#include "tests/support/TempFolder.h"
#include "tests/vqpdf/PdfFixtures.h"
#include "tests/vqpdf/ViewerHarness.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace PdfTest;

namespace {

const RECT kRect = {0, 0, 400, 300};

class BrokenFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Vqpdf().open) << "vqpdf.dll or its exports are missing";
        ASSERT_TRUE(parent.hwnd);
    }

    // Opens bytes as a PDF file; when a view comes up, it must paint, move to its end and close.
    // Returns whether it opened.
    bool TryOpen(const std::string& bytes, const std::wstring& name = L"doc.pdf")
    {
        EXPECT_TRUE(folder.Write(name, bytes));
        VQPDF_HANDLE h = Vqpdf().open(folder.File(name).c_str(), parent.hwnd, kRect);
        if (!h) {
            EXPECT_FALSE(parent.View()) << "a refused file left a window behind";
            return false;
        }
        HWND view = parent.View();
        EXPECT_TRUE(view);
        {
            Capture top(view);
        }
        SendMessageW(view, WM_KEYDOWN, VK_NEXT, 0);
        SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
        SendMessageW(view, WM_KEYDOWN, VK_END, 0);
        {
            Capture end(view);
        }
        Vqpdf().close(h);
        EXPECT_FALSE(IsWindow(view));
        return true;
    }

    TestSupport::TempFolder folder;
    Parent parent;
};

std::string ThreePages()
{
    std::vector<PdfFixture::Page> pages = PdfFixture::ColouredPages(3, 200, 150);
    pages[1].drawing = PdfFixture::BusyDrawing(200, 150, 20, 7);
    return PdfFixture::Make(pages);
}

TEST_F(BrokenFilesTest, FilesThatAreNotShowablePdfDocumentsAreRefused)
{
    std::string good = ThreePages();
    std::string noHeader = good;
    noHeader.replace(0, 5, "%PXF-");
    std::mt19937 random(11);
    std::string garbage(4096, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"header only", "%PDF-1.4\n"},
        {"garbage", garbage},
        {"plain text", "Lesson notes, not a PDF.\r\n"},
        {"PNG signature", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"no %PDF- mark", noHeader},
        {"needs a password", PdfFixture::Make(PdfFixture::ColouredPages(2, 200, 150), {true, {}})},
        {"no pages", PdfFixture::Make({})},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(TryOpen(c.bytes)) << c.what;
    EXPECT_FALSE(Vqpdf().open(folder.File(L"missing.pdf").c_str(), parent.hwnd, kRect));
    EXPECT_FALSE(Vqpdf().open(folder.File(L"doc.pdf").c_str(), nullptr, kRect)) << "no parent";
    EXPECT_FALSE(Vqpdf().open(L"", parent.hwnd, kRect));
    EXPECT_FALSE(Vqpdf().open(nullptr, parent.hwnd, kRect));
}

TEST_F(BrokenFilesTest, TruncatedFilesAreRefusedOrShownCleanly)
{
    std::string good = ThreePages();
    for (int percent : {5, 20, 40, 60, 80, 95, 99}) {
        SCOPED_TRACE(percent);
        TryOpen(good.substr(0, good.size() * percent / 100));
    }
    // Without its end-of-file mark the file is still whole.
    EXPECT_TRUE(TryOpen(good.substr(0, good.size() - 6)));
}

TEST_F(BrokenFilesTest, PagesOfExtremeSizesAreShownCleanlyAndQuickly)
{
    const struct {
        const char* what;
        double width, height;
    } sizes[] = {
        {"largest page a PDF may have", 14400, 14400},
        {"a thin strip", 1, 100000},
        {"a wide strip", 100000, 1},
        {"astronomical", 1e30, 1e30},
        {"tiny", 0.01, 0.01},
        {"zero", 0, 0},
        {"negative", -200, -150},
    };
    // Quickly means like a page of a sound size on this machine now, never a page drawn at its stated size
    // (minutes and gigabytes): the bound is the sound page's own time, many times over, above a floor.
    const auto timedOpen = [this](const std::vector<PdfFixture::Page>& pages) {
        const ULONGLONG start = GetTickCount64();
        TryOpen(PdfFixture::Make(pages));
        return GetTickCount64() - start;
    };
    const ULONGLONG sound = timedOpen(PdfFixture::ColouredPages(2, 200, 150));
    const ULONGLONG bound = 10000 + 20 * sound;
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.what);
        std::vector<PdfFixture::Page> pages = PdfFixture::ColouredPages(2, 200, 150);
        pages[0].width = s.width;
        pages[0].height = s.height;
        EXPECT_LT(timedOpen(pages), bound) << "a sound page took " << sound << " ms";
    }
}

TEST_F(BrokenFilesTest, RandomlyDamagedDocumentsNeverCrashTheViewer)
{
    const std::string good = ThreePages();
    std::mt19937 random(20240611);
    const DWORD start = GetTickCount();
    int runs = 0, opened = 0;
    // A fixed seed and count keep the run repeatable; the time limit keeps it bounded on a slow machine.
    while (runs < 300 && GetTickCount() - start < 60000) {
        std::string bytes = good;
        int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: // a random byte
                bytes[at] = static_cast<char>(random());
                break;
            case 1: // a digit changed, so numbers, lengths and offsets go wrong
                bytes[at] = static_cast<char>('0' + random() % 10);
                break;
            case 2: // a piece cut out
                bytes.erase(at, random() % 64);
                break;
            default: // a piece of the file repeated elsewhere
                bytes.insert(at, bytes.substr(random() % bytes.size(), random() % 64));
                break;
            }
            if (bytes.empty())
                bytes = "%";
        }
        opened += TryOpen(bytes) ? 1 : 0;
        ++runs;
    }
    EXPECT_GE(runs, 50);
    // Most small damage is repaired: a viewer that refused everything would pass the rest trivially.
    EXPECT_GT(opened, runs / 4) << runs << " runs";
}

} // namespace
