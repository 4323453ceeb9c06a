// Exercise pages as the program's page generator writes them, drawn by the engine.
#include "tests/htmlengine/HtmlTestSupport.h"
#include "tests/support/TempFolder.h"

#include "datastore/CacheUrls.h"
#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"
#include "datastore/XtParser.h"
#include "foundation/StringUtils.h"
#include "platform/htmlengine/include/htmlayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using HtmlTest::Dib;

namespace {

const uint32_t kPictureColour = 0xFF3366CC;
const int kPictureWidth = 160, kPictureHeight = 80;

struct Bounds {
    int left = -1, top = -1, right = -1, bottom = -1;
    int Width() const { return left < 0 ? 0 : right - left + 1; }
    int Height() const { return top < 0 ? 0 : bottom - top + 1; }
};

// Where pixels of exactly one colour are, within a rectangle of the bitmap.
Bounds BoundsOf(const Dib& dib, uint32_t argb, int x, int y, int w, int h)
{
    Bounds b;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            if (dib.Pixel(i, j) != argb)
                continue;
            b.left = b.left < 0 ? i : std::min(b.left, i);
            b.top = b.top < 0 ? j : std::min(b.top, j);
            b.right = std::max(b.right, i);
            b.bottom = std::max(b.bottom, j);
        }
    return b;
}

} // namespace

// The exercise pages style every picture with a percentage maximum width. In a table that percentage
// is of the cell, whose width the picture itself must make room for while the page has it; on a page
// too narrow the picture shrinks with its column instead of running off the page.
TEST(ExercisePage, OptionPicturesInATableKeepTheirOwnSizeWhileThereIsRoom)
{
    TestSupport::TempFolder folder;
    // Option A's picture is the one measured; the other options' pictures have another colour.
    const std::vector<unsigned char> measured = HtmlTest::MakePng(kPictureWidth, kPictureHeight, kPictureColour);
    const std::vector<unsigned char> other = HtmlTest::MakePng(kPictureWidth, kPictureHeight, 0xFFCC6633);
    ASSERT_TRUE(folder.Write(L"a.png", std::string(measured.begin(), measured.end())));
    ASSERT_TRUE(folder.Write(L"other.png", std::string(other.begin(), other.end())));
    XTInfo xt;
    xt.tx = "danxt";
    xt.tg = u8"<p>下列哪个图形是长方形？</p><table>"
            u8"<tr><td>A．<img src=\"a.png\"></td><td>B．<img src=\"other.png\"></td></tr>"
            u8"<tr><td>C．<img src=\"other.png\"></td><td>D．<img src=\"other.png\"></td></tr></table>";
    CourseResInfo res;
    res.order = 1;
    CXtParser parser(res, &xt);
    ASSERT_TRUE(WriteExercisePage(folder.File(L"page.html"), parser, false));

    for (int width : {1280, 200}) {
        SCOPED_TRACE(width);
        HTMLITE lite = HTMLiteCreateInstance();
        ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteLoadHtmlFromFile(lite, folder.File(L"page.html").c_str()));
        const int height = 1500;
        ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteMeasure(lite, width, height));
        Dib dib(width, height, 0xFFFFFFFF);
        ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteRenderOnBitmap(lite, dib.Handle(), 0, 0, width, height));
        HTMLiteDestroyInstance(lite);

        const Bounds picture = BoundsOf(dib, kPictureColour, 0, 0, width, height);
        if (width >= 2 * kPictureWidth) {
            EXPECT_NEAR(kPictureWidth, picture.Width(), 1);
            EXPECT_NEAR(kPictureHeight, picture.Height(), 1);
        } else {
            EXPECT_GT(picture.Width(), 0);
            EXPECT_LT(picture.right, width) << "shrunk into the page";
            EXPECT_NEAR(picture.Width(), 2 * picture.Height(), 2) << "in its own proportions";
        }
    }
}

// A data folder or a picture whose name holds address syntax ("C#Dev", "R&D", "a+b", "50%"): the page,
// loaded by its path, shows the picture under the address the page generator writes for it and the one
// named relative to the page.
TEST(ExercisePage, PicturesInFoldersNamedWithAddressSyntaxAreShown)
{
    TestSupport::TempFolder folder;
    const std::wstring images = L"C#Dev R&D 50%+1";
    ASSERT_TRUE(CreateDirectoryW(folder.File(images).c_str(), nullptr));
    const uint32_t kRelativeColour = 0xFF33CC66;
    const std::vector<unsigned char> absolute = HtmlTest::MakePng(kPictureWidth, kPictureHeight, kPictureColour);
    const std::vector<unsigned char> relative = HtmlTest::MakePng(kPictureWidth, kPictureHeight, kRelativeColour);
    ASSERT_TRUE(folder.Write(images + L"\\a+b #1 %41.png", std::string(absolute.begin(), absolute.end())));
    ASSERT_TRUE(folder.Write(images + L"\\b.png", std::string(relative.begin(), relative.end())));
    const std::string address =
        Utils::UrlEncode(Utils::WideToUtf8(BuildFileUrl(folder.File(images + L"\\a+b #1 %41.png"), L"file:///")), true);
    const std::wstring page = folder.File(images + L"\\page.html");
    ASSERT_TRUE(folder.Write(images + L"\\page.html",
                             "<html><body><img src=\"" + address + "\"><img src=\"b.png\"></body></html>"));

    HTMLITE lite = HTMLiteCreateInstance();
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteLoadHtmlFromFile(lite, page.c_str()));
    const int width = 800, height = 300;
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteMeasure(lite, width, height));
    Dib dib(width, height, 0xFFFFFFFF);
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteRenderOnBitmap(lite, dib.Handle(), 0, 0, width, height));
    HTMLiteDestroyInstance(lite);

    EXPECT_NEAR(kPictureWidth, BoundsOf(dib, kPictureColour, 0, 0, width, height).Width(), 1) << address;
    EXPECT_NEAR(kPictureWidth, BoundsOf(dib, kRelativeColour, 0, 0, width, height).Width(), 1);
}
