/*
 * Runs CSkinConfig against SkinConfig.ini files in temporary folders and against the skin next to
 * the program, and checks the names, numbers, colours and images it ends up with. The settings are
 * read during construction, so a test puts the ini and its images in place first and then inspects
 * the members and getters. Where writing matters, the config sits in an inner block and the ini is
 * examined after its destructor has run. Images for the temporary skins are generated in memory,
 * so those tests need no picture files.
 */
#include "skin/SkinConfig.h"

#include "foundation/AppInfo.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

using SkinLib::CSkinConfig;
using TestSupport::TempFolder;

namespace {

std::wstring SkinsFolder(const TempFolder& folder)
{
    return folder.Path() + L"\\";
}

// The default text "<missing>" tells an absent key apart from one that is present but empty.
std::wstring ReadKey(const std::wstring& path, const wchar_t* section, const wchar_t* key)
{
    wchar_t value[260] = {};
    ::GetPrivateProfileStringW(section, key, L"<missing>", value, 260, path.c_str());
    return value;
}

// A null key name makes the API return the section's key names, each ended by a null. The loop
// steps from name to name: for keys "a" and "bc" the index goes 0, 2, 5, and the count is 2. A
// missing section has length 0 and counts 0.
int CountKeys(const std::wstring& path, const wchar_t* section)
{
    wchar_t keys[8192] = {};
    const DWORD length = ::GetPrivateProfileStringW(section, nullptr, L"", keys, 8192, path.c_str());
    int count = 0;
    for (DWORD i = 0; i < length; i += static_cast<DWORD>(wcslen(keys + i)) + 1)
        ++count;
    return count;
}

// A 2 x 2 32-bit BMP; GDI+ recognises the format by its content, whatever the file's extension.
std::string PixelImage()
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = 2;
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    const DWORD pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    // Stored little-endian, this puts the letters B and M at the start of the file, the mark of a
    // BMP.
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly: 14 + 40 = 54 bytes of offset, and 54 + 16 = 70
    // bytes in all. A row is 8 bytes long, already a multiple of four, so it needs no padding.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + sizeof(pixels);
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    bytes.append(reinterpret_cast<const char*>(pixels), sizeof(pixels));
    return bytes;
}

// Must return void for ASSERT_TRUE to compile. A failed write ends this helper but not the test
// that called it.
void WritePixelImage(const TempFolder& folder, const std::wstring& relative)
{
    // Cutting the path at its last backslash gives the image's folder. CreateDirectoryW makes just
    // that one level, so `relative` may name one folder below the temporary one, which already
    // exists.
    const std::wstring path = folder.File(relative);
    ::CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
    ASSERT_TRUE(folder.Write(relative, PixelImage()));
}

} // namespace

// The inner block bounds the life of the first config: the ini must be absent while it lives and
// present once it is destroyed. The second config then reads what the first one wrote.
TEST(SkinConfigTest, MissingFileUsesBuiltInSkinAndIsWrittenAtExit)
{
    TempFolder folder;
    const std::wstring ini = folder.File(L"SkinConfig.ini");
    {
        CSkinConfig config(SkinsFolder(folder));
        EXPECT_STREQ(L"Default", config.m_curSkin.c_str());
        EXPECT_EQ(1, config.m_skinCount);
        EXPECT_EQ(38, config.m_ints[SkinLib::kFormTitleHeight]);
        EXPECT_EQ(3, config.m_ints[SkinLib::kFromBorderPadding]);
        EXPECT_EQ(8, config.m_ints[SkinLib::kShadeBackBottom]);
        // Colours are held as 0xAARRGGBB. This one is alpha 255, red 8, green 173, blue 218, the
        // order in which the ini lists the components below.
        EXPECT_EQ(0xFF08ADDAu, config.m_colors[SkinLib::kFormBackColorStart]);
        EXPECT_EQ(0u, config.m_colors[SkinLib::kButtonTextColor]);
        EXPECT_STREQ(L"Scrollbar.png", config.m_imageNames[SkinLib::kImageScrollBack].c_str());
        // The folder holds no images: every slot stays empty and the sprite has no cells.
        EXPECT_FALSE(config.GetImage(SkinLib::kImageScrollBack));
        EXPECT_EQ(0, config.GetScrollBarCellSize().cx);
        EXPECT_EQ(folder.Path() + L"\\Default\\SysButtons\\关闭按钮.png",
                  config.GetImagePath(SkinLib::kImageButtonClose).GetStdString());
        EXPECT_EQ(config.GetImagePath(SkinLib::kImageLogo), config.GetImagePath(SkinLib::kImageLogo + 13));
        // An index with no image gives an empty path, not the bare skin folder.
        EXPECT_TRUE(config.GetImagePath(0).IsEmpty());
        EXPECT_FALSE(::GetFileAttributesW(ini.c_str()) != INVALID_FILE_ATTRIBUTES) << "written only at exit";
    }
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(ini.c_str()));
    EXPECT_EQ(L"Default", ReadKey(ini, L"skinprofile", L"cur_skin"));
    EXPECT_EQ(L"<missing>", ReadKey(ini, L"skinprofile", L"skincount"));
    // Pins the number of settings written, so adding or dropping a written key means changing this
    // number too.
    EXPECT_EQ(56, CountKeys(ini, L"Default"));
    // The key is literally Logo.png and its value PbBack.png, the name that kImageProgress must
    // hold after the read back below.
    EXPECT_EQ(L"PbBack.png", ReadKey(ini, L"Default", L"Logo.png"));
    EXPECT_EQ(L"SysButtons\\最小化.png", ReadKey(ini, L"Default", L"button_mini"));
    EXPECT_EQ(L"255,8,173,218", ReadKey(ini, L"Default", L"formbackcolorstart"));
    EXPECT_EQ(L"0,0,0,0", ReadKey(ini, L"Default", L"buttontextcolor"));
    EXPECT_EQ(L"38", ReadKey(ini, L"Default", L"formtitleheight"));

    // Read back, the written file gives the same settings.
    CSkinConfig again(SkinsFolder(folder));
    EXPECT_STREQ(L"Default", again.m_curSkin.c_str());
    EXPECT_EQ(38, again.m_ints[SkinLib::kFormTitleHeight]);
    EXPECT_EQ(0xFF08ADDAu, again.m_colors[SkinLib::kFormBackColorStart]);
    EXPECT_STREQ(L"PbBack.png", again.m_imageNames[SkinLib::kImageProgress].c_str());
}

// Once the file exists, a missing or unreadable key doesn't get its built-in value: numbers become
// -1, colours 0 and image names empty. The title height is therefore -1 here, not the 38 of the
// test above.
TEST(SkinConfigTest, BrokenFileFallsBackKeyByKeyAndIsNeverRewritten)
{
    TempFolder folder;
    const std::string contents = "[skinprofile]\r\ncur_skin=Blue\r\nskincount=3\r\n"
                                 "[Blue]\r\nformtitleheight=abc\r\nformborderwidth=12px\r\nformcornerradius= 4 \r\n"
                                 "formbackcolorstart=0,255,0,0\r\nformbackcolorend=255,0,0\r\nformbordercolor=red\r\n"
                                 "clientcolorstart=0,0,0,0\r\nlogoimage=missing.png\r\nscroll_back=Scroll.png\r\n";
    ASSERT_TRUE(folder.Write(L"SkinConfig.ini", contents));
    WritePixelImage(folder, L"Blue\\Scroll.png");
    {
        CSkinConfig config(SkinsFolder(folder));
        EXPECT_STREQ(L"Blue", config.m_curSkin.c_str());
        EXPECT_EQ(3, config.m_skinCount);
        EXPECT_EQ(-1, config.m_ints[SkinLib::kFormTitleHeight]) << "not a number";
        EXPECT_EQ(-1, config.m_ints[SkinLib::kFormBorderWidth]) << "trailing text";
        EXPECT_EQ(4, config.m_ints[SkinLib::kFormCornerRadius]);
        EXPECT_EQ(-1, config.m_ints[SkinLib::kEditFrameWidth]) << "missing key";
        // Both spellings give the same value: "0,255,0,0" names an alpha of 0, and "255,0,0" has
        // none, which also counts as 0.
        EXPECT_EQ(0x00FF0000u, config.m_colors[SkinLib::kFormBackColorStart]);
        EXPECT_EQ(0x00FF0000u, config.m_colors[SkinLib::kFormBackColorEnd]) << "three components";
        EXPECT_EQ(0u, config.m_colors[SkinLib::kFormBorderColor]) << "not a colour";
        EXPECT_EQ(0u, config.m_colors[SkinLib::kEditFrameColor]) << "missing key";
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        // A client colour of 0,0,0,0 is replaced by the system's button face, made opaque.
        // COLORREF keeps red in its lowest byte, so the channels are swapped into place: RGB(212,
        // 208, 200) becomes 0xFFD4D0C8.
        EXPECT_EQ(0xFF000000u | (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face),
                  config.m_colors[SkinLib::kClientColorStart]);
        EXPECT_FALSE(config.GetImage(SkinLib::kImageLogo)) << "missing image file";
        EXPECT_TRUE(config.GetImage(SkinLib::kImageScrollBack));
        EXPECT_TRUE(config.m_imageNames[SkinLib::kImageButtonClose].IsEmpty());
    }
    // Compared after the block, when the destructor has had its chance to write.
    EXPECT_EQ(contents, TempFolder::Read(folder.File(L"SkinConfig.ini")));
}

TEST(SkinConfigTest, SkinNameRules)
{
    // The logo is written into `imageFolder` alone, so finding it shows which folder the config
    // searched.
    struct Case {
        const char* file;
        const wchar_t* expected;
        const wchar_t* imageFolder;
    };
    const Case cases[] = {
        // Without cur_skin the keys come from section "NoSkin" and the images from Skins\Default\.
        {"[NoSkin]\r\nlogoimage=logo.png\r\nformtitleheight=30\r\n", L"Default", L"Default"},
        {"[skinprofile]\r\ncur_skin=NoSkin\r\n[NoSkin]\r\nlogoimage=logo.png\r\nformtitleheight=30\r\n", L"Default",
         L"Default"},
        // Another casing stays the skin's name; the theme manager then installs no hook.
        {"[skinprofile]\r\ncur_skin=noskin\r\n[noskin]\r\nlogoimage=logo.png\r\nformtitleheight=30\r\n", L"noskin",
         L"noskin"},
    };
    for (const Case& test : cases) {
        TempFolder folder;
        ASSERT_TRUE(folder.Write(L"SkinConfig.ini", test.file));
        WritePixelImage(folder, std::wstring(test.imageFolder) + L"\\logo.png");
        CSkinConfig config(SkinsFolder(folder));
        EXPECT_STREQ(test.expected, config.m_curSkin.c_str()) << test.file;
        // A key that isn't found would read as -1, so 30 shows that the right section was used.
        EXPECT_EQ(30, config.m_ints[SkinLib::kFormTitleHeight]) << test.file;
        EXPECT_TRUE(config.GetImage(SkinLib::kImageLogo)) << test.file;
    }
}

TEST(SkinConfigTest, ColourFormatting)
{
    EXPECT_STREQ(L"255,8,173,218", CSkinConfig::FormatColor(0xFF08ADDA).c_str());
    EXPECT_STREQ(L"0,0,0,0", CSkinConfig::FormatColor(0).c_str());
    EXPECT_EQ(0xFF08ADDAu, CSkinConfig::ParseColor(L"255,8,173,218"));
    EXPECT_EQ(0x0008ADDAu, CSkinConfig::ParseColor(L"8,173,218"));
    EXPECT_EQ(0xFF08ADDAu, CSkinConfig::ParseColor(L"255,8,173,218,99")) << "a fifth component is ignored";
    EXPECT_EQ(0u, CSkinConfig::ParseColor(L""));
}

// The skin the build places next to the program: every image it names is there and decodes.
TEST(SkinConfigTest, ShippedSkinHasEveryImage)
{
    const std::wstring skins = Utils::GetAppFolder() + L"Skins\\";
    // Without this check a missing ini would go unnoticed at the name test, since the built-in
    // skin is called Default as well.
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW((skins + L"SkinConfig.ini").c_str()));
    CSkinConfig config(skins);
    EXPECT_STREQ(L"Default", config.m_curSkin.c_str());
    for (int index = SkinLib::kImageLogo; index < SkinLib::kImageCount; ++index) {
        auto image = config.GetImage(index);
        ASSERT_TRUE(image) << config.GetImagePath(index).ToAnsi();
        EXPECT_GT(image->GetWidth(), 0u);
    }
    EXPECT_EQ(16, config.GetScrollBarCellSize().cx);
    EXPECT_EQ(16, config.GetScrollBarCellSize().cy);
    // Caption buttons are strips of four frames no higher than the caption's room.
    const int room = config.m_ints[SkinLib::kFormTitleHeight] - 2 * config.m_ints[SkinLib::kFromBorderPadding];
    for (int index : {SkinLib::kImageButtonClose, SkinLib::kImageButtonMaxi, SkinLib::kImageButtonMini,
                      SkinLib::kImageButtonRestore}) {
        // The four frames are equally wide, so the strip must divide by 4 without a remainder; the
        // check box strip below must divide by 8 in the same way.
        EXPECT_EQ(0u, config.GetImage(index)->GetWidth() % 4);
        EXPECT_LE(static_cast<int>(config.GetImage(index)->GetHeight()), room);
    }
    EXPECT_EQ(8, config.m_ints[SkinLib::kCheckBoxImageCount]);
    EXPECT_EQ(0u, config.GetImage(SkinLib::kImageButtonCheck)->GetWidth() % 8);
}
