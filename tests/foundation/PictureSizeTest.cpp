#include "DrawingTestSupport.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/PictureSize.h"
#include "tests/support/BadPictures.h"
#include "tests/support/PictureBytes.h"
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

// A JPEG's start, an APP0 segment of `appLength`, then a whole frame header of the marker claiming
// w x h with its three components.
std::string JpegHeader(int frameMarker, int w, int h, int appLength = 16)
{
    std::string bytes = Bytes({0xFF, 0xD8, 0xFF, 0xE0, appLength >> 8, appLength & 0xFF});
    bytes += std::string(static_cast<size_t>(appLength - 2), 'j');
    return bytes +
        Bytes({0xFF, frameMarker, 0x00, 0x11, 0x08, h >> 8, h & 0xFF, w >> 8, w & 0xFF, 0x03, 1, 0x22, 0, 2, 0x11, 1, 3,
               0x11, 1});
}

// A segment of the marker whose length claims `length` bytes, followed by only `held` of them.
std::string Segment(int marker, int length, size_t held)
{
    return Bytes({0xFF, marker, length >> 8, length & 0xFF}) + std::string(held, 's');
}

// A PNG chunk: its length, its name and its data, with a zero check value.
std::string PngChunk(const char* name, const std::string& data, unsigned long claimed)
{
    return Bytes({static_cast<int>(claimed >> 24), static_cast<int>((claimed >> 16) & 0xFF),
                  static_cast<int>((claimed >> 8) & 0xFF), static_cast<int>(claimed & 0xFF)}) +
        name + data + std::string(4, '\0');
}

std::string PngChunk(const char* name, const std::string& data)
{
    return PngChunk(name, data, static_cast<unsigned long>(data.size()));
}

TEST(PictureSizeTest, TheHeadersClaimedSizeIsReadWithoutDecodingAndDecidesWhetherItMayBeDecoded)
{
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) +
        PngChunk("IHDR", Bytes({0, 0, 0x0B, 0xB8, 0, 0, 0x07, 0xD0, 8, 2, 0, 0, 0}));
    const std::string pngEnd = PngChunk("IEND", std::string());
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
        {"a frame header followed by a table running past the end",
         JpegHeader(0xC0, 64, 48) + Segment(0xDB, 0xFFFF, 16), true, 64, 48, false},
        {"a scan header running past the end", JpegHeader(0xC0, 64, 48) + Segment(0xDA, 0x0400, 8), true, 64, 48,
         false},
        {"a table between two scans running past the end",
         JpegHeader(0xC2, 64, 48) + Segment(0xDA, 12, 10) + Bytes({0x12, 0xFF, 0x00, 0x34}) + Segment(0xC4, 0x2000, 30),
         true, 64, 48, false},
        {"a photo cut inside its scan data, whose top still shows",
         JpegHeader(0xC0, 64, 48) + Segment(0xDA, 12, 10) + Bytes({0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56}), true, 64,
         48, true},
        {"a JPEG with bytes after its end", JpegHeader(0xC0, 64, 48) + "\xFF\xD9" + Segment(0xDB, 0xFFFF, 2), true, 64,
         48, true},
        {"a PNG of 3000 x 2000", png, true, 3000, 2000, true},
        {"a whole PNG", png + PngChunk("tEXt", "Title") + PngChunk("IDAT", "zz") + pngEnd, true, 3000, 2000, true},
        {"a PNG whose text chunk claims two gigabytes", png + PngChunk("tEXt", "Title", 0x7FFFFFF0UL) + pngEnd, true,
         3000, 2000, false},
        {"a PNG whose chunk length is beyond any chunk", png + PngChunk("zTXt", "z", 0xFFFFFFFFUL) + pngEnd, true, 3000,
         2000, false},
        {"a PNG cut inside a chunk", png + PngChunk("IDAT", std::string(40, 'd')).substr(0, 30), true, 3000, 2000,
         false},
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

// The decoder reads its stream by the lengths the segments claim: over a global block's stream, a
// sound frame header followed by a table running past the end sent it out of the block and crashed the
// process. The header check refuses such pictures before any decoder sees them, so the decoding step
// is given them directly here. Each comes back null; a whole picture still decodes. The PNG's chunk claims
// a megabyte, not the gigabytes of the loaders' own cases: the PNG decoder sets the claimed length aside
// before it reads, which only the header check prevents (two gigabytes here took the test's process there).
TEST_F(PictureLoadingTest, DecodingStopsAtTheBytesEndWhateverTheirSegmentsClaim)
{
    for (const std::string& bytes :
         {TestSupport::JpegWithTableRunningPastTheEnd(), TestSupport::PngWithTextClaiming(0x100000UL)}) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        ASSERT_FALSE(Utils::IsDecodablePicture(data, bytes.size()));
        const std::unique_ptr<Gdiplus::Bitmap> bitmap(Utils::DecodeBitmap(data, bytes.size()));
        EXPECT_EQ(nullptr, bitmap) << bytes.size() << " bytes";
    }
    // Random segment lengths, most of them past the end: whatever the decoder makes of them, it stays
    // within the bytes.
    for (unsigned seed = 1; seed <= 24; ++seed) {
        const std::string bytes = TestSupport::RandomJpeg(seed, 64);
        delete Utils::DecodeBitmap(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    const std::string good = TestSupport::SmallPng();
    const std::unique_ptr<Gdiplus::Bitmap> decoded(
        Utils::DecodeBitmap(reinterpret_cast<const unsigned char*>(good.data()), good.size()));
    ASSERT_NE(nullptr, decoded);
    EXPECT_EQ(16u, decoded->GetWidth());
}

// A photo cut short inside its scan data (a phone's upload that broke off) shows the rows it holds, as a
// viewer shows them, where it used to show only the placeholder.
TEST_F(PictureLoadingTest, APhotoCutInsideItsScanDataShowsTheRowsItHolds)
{
    const std::string cut = TestSupport::JpegCutInItsScanData();
    ASSERT_FALSE(cut.empty());
    ASSERT_TRUE(m_folder.Write(L"cut.jpg", cut));
    const std::unique_ptr<Gdiplus::Bitmap> bitmap(Utils::LoadBitmapFromMemory(m_folder.File(L"cut.jpg").c_str()));
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(64u, bitmap->GetWidth());
    EXPECT_EQ(64u, bitmap->GetHeight());
    Gdiplus::Color top;
    ASSERT_EQ(Gdiplus::Ok, bitmap->GetPixel(10, 4, &top));
    EXPECT_TRUE(TestSupport::IsCutJpegTopRed(top)) << std::hex << top.GetValue();
}

} // namespace
