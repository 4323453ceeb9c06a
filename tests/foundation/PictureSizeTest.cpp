#include "DrawingTestSupport.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/PictureSize.h"
#include "tests/support/BadPictures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ImportSwap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// A JPEG's start, an APP0 segment of `appLength`, then a frame header of the marker claiming w x h.
std::string JpegHeader(int frameMarker, int w, int h, int appLength = 16)
{
    std::string bytes = Bytes({0xFF, 0xD8, 0xFF, 0xE0, appLength >> 8, appLength & 0xFF});
    bytes += std::string(static_cast<size_t>(appLength - 2), 'j');
    return bytes + Bytes({0xFF, frameMarker, 0x00, 0x11, 0x08, h >> 8, h & 0xFF, w >> 8, w & 0xFF, 0x03});
}

TEST(PictureSizeTest, TheHeadersClaimedSizeIsReadWithoutDecodingAndDecidesWhetherItMayBeDecoded)
{
    const std::string png =
        std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + Bytes({0, 0, 0x0B, 0xB8, 0, 0, 0x07, 0xD0});
    const std::string bmpInfo =
        "BM" + std::string(12, '\0') + Bytes({40, 0, 0, 0, 0x20, 0x03, 0, 0, 0x38, 0xFF, 0xFF, 0xFF});
    const std::string bmpCore = "BM" + std::string(12, '\0') + Bytes({12, 0, 0, 0, 0x40, 0, 0x30, 0, 1, 0, 24, 0});
    struct Case {
        const char* what;
        std::string bytes;
        bool known;
        int width;
        int height;
        bool decodable;
    };
    const Case cases[] = {
        {"a baseline JPEG after its APP0", JpegHeader(0xC0, 640, 480), true, 640, 480, true},
        {"a progressive JPEG", JpegHeader(0xC2, 4000, 3000), true, 4000, 3000, true},
        {"a huge claim in a few bytes", JpegHeader(0xC0, 12000, 12000), true, 12000, 12000, false},
        {"a side beyond any bitmap, though the area would do", JpegHeader(0xC0, 20000, 100), true, 20000, 100, false},
        {"a frame without rows", JpegHeader(0xC0, 640, 0), true, 640, 0, false},
        {"a JPEG cut inside its frame header", JpegHeader(0xC0, 640, 480).substr(0, 24), false, 0, 0, false},
        {"an APP0 running past the end", JpegHeader(0xC0, 640, 480, 0xFFF0).substr(0, 100), false, 0, 0, false},
        {"scan data before any frame header", Bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08}) + JpegHeader(0xC0, 9, 9),
         false, 0, 0, false},
        {"a DHT table is no frame header",
         Bytes({0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x04, 0x10, 0x20}) + JpegHeader(0xC0, 32, 16).substr(2), true, 32, 16,
         true},
        {"fill bytes and restart markers are stepped over",
         Bytes({0xFF, 0xD8, 0xFF, 0xFF, 0xD0, 0x12}) + JpegHeader(0xC1, 8, 8).substr(2), true, 8, 8, true},
        {"a PNG of 3000 x 2000", png, true, 3000, 2000, true},
        {"a GIF of 300 x 200", std::string("GIF89a") + Bytes({0x2C, 0x01, 0xC8, 0x00}), true, 300, 200, true},
        {"a top-down BMP", bmpInfo, true, 800, 200, true},
        {"an old core-header BMP", bmpCore, true, 64, 48, true},
        {"empty", std::string(), false, 0, 0, false},
        {"text, which a decoder refuses itself", "not a picture at all", false, 0, 0, true},
    };
    for (const Case& c : cases) {
        int width = 0;
        int height = 0;
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(c.known, Utils::ReadClaimedPictureSize(data, c.bytes.size(), width, height)) << c.what;
        if (c.known) {
            EXPECT_EQ(c.width, width) << c.what;
            EXPECT_EQ(c.height, height) << c.what;
        }
        EXPECT_EQ(c.decodable, Utils::IsDecodablePicture(data, c.bytes.size())) << c.what;
    }
}

class PictureLoadingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DrawingTest::EnsureGdiplus(); }

    TestSupport::TempFolder m_folder;
};

// Random segment lengths sent the decoder past a global block's end, where a read crashed the process
// nine times in ten; a claimed 12000 x 12000 decoded for seconds. Each bad picture now comes back null, the
// ones whose header gives them away without a decoder's look, and the real small JPEG they start from
// decodes. How quickly is the pictures benchmark's to say.
TEST_F(PictureLoadingTest, EveryBadPictureAPhoneCanSendIsRefusedQuicklyAndAGoodOneStillLoads)
{
    for (const TestSupport::BadPicture& picture : TestSupport::BadPictures()) {
        ASSERT_TRUE(m_folder.Write(L"bad.jpg", picture.bytes)) << picture.kind;
        TestSupport::DecodeTally decodes;
        ASSERT_TRUE(decodes.Ok());
        const std::unique_ptr<Gdiplus::Bitmap> bitmap(Utils::LoadBitmapFromMemory(m_folder.File(L"bad.jpg").c_str()));
        EXPECT_EQ(nullptr, bitmap) << picture.kind;
        if (picture.refusedByItsHeader) {
            EXPECT_EQ(0, decodes.Calls()) << picture.kind;
        }
    }
    ASSERT_TRUE(m_folder.Write(L"good.jpg", TestSupport::SmallJpeg()));
    const std::unique_ptr<Gdiplus::Bitmap> good(Utils::LoadBitmapFromMemory(m_folder.File(L"good.jpg").c_str()));
    ASSERT_NE(nullptr, good);
    EXPECT_EQ(16u, good->GetWidth());
    EXPECT_EQ(12u, good->GetHeight());
    EXPECT_TRUE(Utils::IsDecodablePictureFile(m_folder.File(L"good.jpg").c_str()));
    ASSERT_TRUE(m_folder.Write(L"huge.jpg", TestSupport::JpegClaiming(12000, 12000)));
    EXPECT_FALSE(Utils::IsDecodablePictureFile(m_folder.File(L"huge.jpg").c_str()));
    EXPECT_FALSE(Utils::IsDecodablePictureFile(m_folder.File(L"missing.jpg").c_str()));
}

} // namespace
