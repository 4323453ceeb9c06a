// Text in fonts the document names but does not carry: the Latin standard fonts, the Chinese faces, and
// the fallbacks for fonts the system does not have, drawn with the files of the system's Fonts folder.

#include "platform/vqpdf/FontChoice.h"
#include "platform/vqpdf/PopplerData.h"
#include "tests/support/TempFolder.h"
#include "tests/vqpdf/PdfFixtures.h"
#include "tests/vqpdf/ViewerHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace PdfTest;

namespace {

// The file name each font name gets in a Fonts folder holding `files` (empty ones: only names count).
std::map<std::string, std::string> ChooseIn(const std::vector<std::wstring>& files)
{
    TestSupport::TempFolder folder;
    for (const std::wstring& file : files)
        EXPECT_TRUE(folder.Write(file, ""));
    std::map<std::string, std::string> chosen;
    for (const vqpdf::FontFile& font : vqpdf::ChooseFontFiles(folder.Path())) {
        EXPECT_FALSE(chosen.count(font.name)) << font.name << " is chosen twice";
        chosen[font.name] = font.path.substr(font.path.find_last_of('\\') + 1);
    }
    return chosen;
}

TEST(FontChoiceTest, WindowsFilesComeFirstThenTheFreeStandIns)
{
    const std::map<std::string, std::string> windows =
        ChooseIn({L"arial.ttf", L"times.ttf", L"simsun.ttc", L"simhei.ttf", L"LiberationSans-Regular.ttf",
                  L"LiberationSerif-Regular.ttf", L"uming.ttc", L"wqy-microhei.ttc"});
    const std::map<std::string, std::string> free =
        ChooseIn({L"LiberationSans-Regular.ttf", L"LiberationSerif-Regular.ttf", L"LiberationSerif-Bold.ttf",
                  L"uming.ttc", L"wqy-microhei.ttc"});
    const std::map<std::string, std::string> heiOnly = ChooseIn({L"wqy-microhei.ttc"});
    struct Case {
        const char* name; // as a PDF file writes it
        const std::map<std::string, std::string>& in;
        const char* file; // "" when no file suits
    };
    const Case cases[] = {
        {"Helvetica", windows, "arial.ttf"},
        {"Helvetica", free, "LiberationSans-Regular.ttf"},
        {"Times-Roman", windows, "times.ttf"},
        {"Times-Bold", free, "LiberationSerif-Bold.ttf"},
        {"Times-Bold", windows, ""},
        {"Courier", free, ""},
        {"Symbol", free, "LiberationSerif-Regular.ttf"},
        {"SimSun", windows, "simsun.ttc"},
        {"SimSun", free, "uming.ttc"},
        {"STSong-Light", windows, "simsun.ttc"},
        {"STSong-Light", free, "uming.ttc"},
        {"STSong-Light", heiOnly, "wqy-microhei.ttc"},
        {"SimHei", windows, "simhei.ttf"},
        {"SimHei", free, "wqy-microhei.ttc"},
        {"SimHei,Bold", free, "wqy-microhei.ttc"},
        {"MicrosoftYaHei", windows, "simhei.ttf"},
        {"KaiTi_GB2312", free, "uming.ttc"},
        {"FangSong,Italic", free, "uming.ttc"},
        {"ArialUnicode", windows, "simsun.ttc"},
        {"ArialUnicode", free, "wqy-microhei.ttc"},
        // The Chinese names, in code page 936 and in UTF-8.
        {"\xCB\xCE\xCC\xE5", free, "uming.ttc"}, // 宋体
        {"\xE5\xAE\x8B\xE4\xBD\x93", free, "uming.ttc"}, // 宋体
        {"\xBA\xDA\xCC\xE5,Bold", free, "wqy-microhei.ttc"}, // 黑体
        {"\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA", windows, "simhei.ttf"}, // 微软雅黑
        {"\xBF\xAC\xCC\xE5_GB2312", free, "uming.ttc"}, // 楷体_GB2312
        {"\xE4\xBB\xBF\xE5\xAE\x8B", free, "uming.ttc"}, // 仿宋
    };
    for (const Case& c : cases) {
        auto found = c.in.find(c.name);
        std::string file = found == c.in.end() ? "" : found->second;
        EXPECT_EQ(file, c.file) << c.name;
    }
}

TEST(FontChoiceTest, AnEmptyOrMissingFolderChoosesNothing)
{
    EXPECT_TRUE(ChooseIn({}).empty());
    EXPECT_TRUE(vqpdf::ChooseFontFiles(L"C:\\no such folder").empty());
}

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(PopplerDataTest, TheDataBesideTheProgramIsFoundByAPathInAscii)
{
    // The test program sits beside vqpdf.dll, and so does the data.
    const std::string data = vqpdf::PopplerDataFolder();
    ASSERT_TRUE(IsFolder(data + "\\cMap\\Adobe-GB1")) << data;

    // A teacher's folder with a Chinese name: the short name stands in.
    TestSupport::TempFolder folder;
    const std::wstring chinese = folder.Path() + L"\\教学资料";
    ASSERT_TRUE(CreateDirectoryW(chinese.c_str(), nullptr));
    const std::string ascii = vqpdf::AsciiPath(chinese);
    EXPECT_TRUE(IsFolder(ascii)) << ascii;
    for (char c : ascii)
        EXPECT_TRUE(c > 0x1F && c < 0x7F) << ascii;
    EXPECT_TRUE(vqpdf::AsciiPath(chinese + L"\\missing").empty());
}

// One 360 x 260 pt page shown at twice its size, a run of text in another font every 36 pt down it, at
// 18 pt from x = 20 pt.
constexpr int kScale = 2;
constexpr int kPageWidth = 360, kPageHeight = 260, kRowPitch = 36, kLeft = 20;
const RECT kViewRect = {0, 0, kPageWidth* kScale, kPageHeight* kScale};

std::string Type0(const char* name, const char* encoding, const char* subtype)
{
    return std::string("<< /Type /Font /Subtype /Type0 /BaseFont /") + name + " /Encoding /" + encoding +
        " /DescendantFonts [<< /Type /Font /Subtype /" + subtype + " /BaseFont /" + name +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >>"
        " /FontDescriptor << /Type /FontDescriptor /FontName /" +
        name +
        " /Flags 6 /FontBBox [-25 -254 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880"
        " /StemV 93 >> /DW 1000 >>] >>";
}

struct Run {
    const char* what;
    std::string font; // dictionary; empty for /F1, the fixture's Helvetica
    const char* text; // a string operand of Tj
};

const std::vector<Run>& Runs()
{
    static const std::vector<Run> runs = {
        {"Helvetica", "", "(Helvetica sans)"},
        {"Times-Roman", "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", "(Times serif)"},
        // 宋体中文 in UCS-2, the usual encoding of this font as Acrobat's Asian fonts name it.
        {"STSong-Light", Type0("STSong-Light", "UniGB-UCS2-H", "CIDFontType0"), "<5B8B4F534E2D6587>"},
        // The same words in GBK, the font named 宋体 in code page 936 as Chinese producers write it.
        {"SimSun by its Chinese name", Type0("#CB#CE#CC#E5", "GBK-EUC-H", "CIDFontType2"), "<CBCECCE5D6D0CEC4>"},
        // A Chinese face the system does not have (方正书宋): drawn as simplified Chinese by its collection.
        {"an unknown simplified Chinese face", Type0("FZShuSong-Z01", "UniGB-UCS2-H", "CIDFontType0"),
         "<65B96B634E665B8B>"},
        {"an unknown Latin face",
         "<< /Type /Font /Subtype /TrueType /BaseFont /BookmanOldStyle /Encoding /WinAnsiEncoding"
         " /FontDescriptor << /Type /FontDescriptor /FontName /BookmanOldStyle /Flags 34"
         " /FontBBox [-100 -250 1100 900] /ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 >> >>",
         "(Bookman text)"},
    };
    return runs;
}

std::string FontsPage(PdfFixture::Options& options)
{
    std::string drawing = "0 0 0 rg\n";
    int next = 2;
    for (size_t i = 0; i < Runs().size(); ++i) {
        const Run& run = Runs()[i];
        std::string font = "/F1";
        if (!run.font.empty()) {
            options.moreFonts.push_back(run.font);
            font = "/F" + std::to_string(next++);
        }
        const int baseline = kPageHeight - kRowPitch * static_cast<int>(i + 1);
        drawing += "BT " + font + " 18 Tf " + std::to_string(kLeft) + " " + std::to_string(baseline) + " Td " +
            run.text + " Tj ET\n";
    }
    PdfFixture::Page page;
    page.width = kPageWidth;
    page.height = kPageHeight;
    page.drawing = drawing;
    return PdfFixture::Make({page}, options);
}

bool IsInk(uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 0x80;
}

bool IsPaper(uint32_t rgb)
{
    return Near(rgb, 0xFFFFFF, 8);
}

// Pixels of the view's rectangle [left, right) x [top, bottom) for which test holds.
int Count(const Capture& shot, int left, int top, int right, int bottom, bool (*test)(uint32_t))
{
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            count += test(shot.Pixel(x, y));
    }
    return count;
}

TEST(UnembeddedFontsTest, EveryRunOfTextIsDrawnWhereItSitsAndNothingElse)
{
    ASSERT_TRUE(Vqpdf().open) << "vqpdf.dll or its exports are missing";
    TestSupport::TempFolder folder;
    PdfFixture::Options options;
    ASSERT_TRUE(folder.Write(L"fonts.pdf", FontsPage(options)));
    Parent parent(kViewRect.right, kViewRect.bottom);
    VQPDF_HANDLE handle = Vqpdf().open(folder.File(L"fonts.pdf").c_str(), parent.hwnd, kViewRect);
    ASSERT_TRUE(handle);
    Capture shot(parent.View());
    ASSERT_EQ(shot.width, kViewRect.right);
    ASSERT_EQ(shot.height, kViewRect.bottom);

    // Each run is at least 60 pt long; its glyphs rise at least 10 pt above the baseline, descend at most
    // 5 pt below it and reach at most 17 pt above it (18 pt type), and none is 180 pt long.
    const int boxLeft = kLeft * kScale, boxRight = (kLeft + 60) * kScale;
    const int textEnd = (kLeft + 180) * kScale;
    int cleanTop = 0;
    for (size_t i = 0; i < Runs().size(); ++i) {
        const int baseline = kRowPitch * static_cast<int>(i + 1) * kScale; // rows from the view's top
        const int top = baseline - 10 * kScale, bottom = baseline;
        const int ink = Count(shot, boxLeft, top, boxRight, bottom, IsInk);
        // Dark strokes cover a good part of a line of 18 pt text.
        EXPECT_GT(ink, (boxRight - boxLeft) * (bottom - top) / 20) << Runs()[i].what << " drew " << ink << " pixels";
        const int cleanBottom = baseline - 17 * kScale;
        EXPECT_EQ(Count(shot, 0, cleanTop, shot.width, cleanBottom, IsPaper), shot.width * (cleanBottom - cleanTop))
            << "above " << Runs()[i].what;
        EXPECT_EQ(Count(shot, textEnd, top, shot.width, bottom, IsPaper), (shot.width - textEnd) * (bottom - top))
            << "after " << Runs()[i].what;
        cleanTop = baseline + 5 * kScale;
    }
    EXPECT_EQ(Count(shot, 0, cleanTop, shot.width, shot.height, IsPaper), shot.width * (shot.height - cleanTop))
        << "below the last run";
    Vqpdf().close(handle);
}

} // namespace
