/*
 * Checks the panel that shows a connect code and a QR picture for a network address: how the code
 * is computed, the bytes of the bitmap, how long the picture file lives and how the panel ends.
 * The first two tests call the code function and the file writer directly. The other two go
 * through SetConnectText, which renews the picture, and one of them runs the panel modally with a
 * timer in place of the user.
 */
#include "foundation/Clock.h"
#include "foundation/FileUtils.h"
#include "shell/ManualDlg.h"
#include "shell/QrCodeBmp.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

namespace {

// Reads a little-endian number. The bytes go through uint8_t because a plain char of 0x80 or more
// would spread its sign over the higher bits; the top byte is widened before its shift to stay
// clear of the int's sign bit.
uint32_t Read32(const std::string& bytes, size_t offset)
{
    return static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8 |
        static_cast<uint8_t>(bytes[offset + 2]) << 16 |
        static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 3])) << 24;
}

// Blue, green, red of pixel (x, y) of a 24-bit top-down file.
uint32_t PixelAt(const std::string& bmp, int side, int x, int y)
{
    // Rows are padded to a multiple of four bytes. A side of 672 gives 2016 bytes, which needs no
    // padding; a side of 3 would give 9, padded to 12.
    const size_t row = (static_cast<size_t>(side) * 3 + 3) / 4 * 4;
    const size_t at = 54 + row * y + static_cast<size_t>(x) * 3;
    return static_cast<uint8_t>(bmp[at]) | static_cast<uint8_t>(bmp[at + 1]) << 8 |
        static_cast<uint8_t>(bmp[at + 2]) << 16;
}

} // namespace

TEST(ManualDlgTest, TheCodeIsTheThirdAndFourthOctet)
{
    // The fourth octet is the high byte: 77 * 256 + 10 = 19722. Text that is not four octets gives
    // 65535, the same as a real address ending in 255.255.
    const struct {
        const char* address;
        const wchar_t* code;
    } cases[] = {
        {"192.168.10.77", L"19722"}, {"10.0.10.77", L"19722"},     {"172.16.0.0", L"0"}, {"1.2.255.255", L"65535"},
        {"192.168.1", L"65535"},     {"not an address", L"65535"}, {"", L"65535"},       {"192.168.1.256", L"65535"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.code, CManualDlg::MakeVerifyCode(c.address).c_str()) << c.address;
}

TEST(ManualDlgTest, TheQrFileIsATopDownBitmapWithFinderSquares)
{
    TestSupport::TempFolder folder;
    for (const char* code : {"0", "19722", "65535"}) {
        const std::wstring path = folder.File(L"qr.bmp");
        ASSERT_EQ(1, WriteQrCodeBmp(code, path, 0x10, 0x20, 0x30, 32)) << code;
        const std::string bmp = TestSupport::TempFolder::Read(path);
        // 21 modules of 32 pixels make a side of 672, so the file has 54 + 2016 * 672 = 1354806
        // bytes.
        const int side = 21 * 32;
        const size_t row = side * 3;
        ASSERT_EQ(54 + row * side, bmp.size());
        EXPECT_EQ("BM", bmp.substr(0, 2));
        EXPECT_EQ(bmp.size(), Read32(bmp, 2));
        EXPECT_EQ(54u, Read32(bmp, 10));
        EXPECT_EQ(40u, Read32(bmp, 14));
        EXPECT_EQ(static_cast<uint32_t>(side), Read32(bmp, 18));
        // A negative height marks the rows as running from the top down, which PixelAt relies on.
        EXPECT_EQ(static_cast<uint32_t>(-side), Read32(bmp, 22));
        // Reads two 16-bit fields at once: one plane in the low half, 24 bits per pixel in the
        // high half.
        EXPECT_EQ(0x00180001u, Read32(bmp, 26));
        // Finder squares at three corners: dark ring, light ring, dark centre; the fourth corner differs.
        const uint32_t dark = 0x302010;
        // Corners are counted in modules; 14 is 21 less the 7 of a finder square. Adding 16
        // samples the middle of a module, away from its edges.
        for (const auto& corner : {std::pair<int, int>{0, 0}, {14, 0}, {0, 14}}) {
            const int x = corner.first * 32, y = corner.second * 32;
            EXPECT_EQ(dark, PixelAt(bmp, side, x + 16, y + 16)) << code;
            EXPECT_EQ(0xFFFFFFu, PixelAt(bmp, side, x + 32 + 16, y + 32 + 16)) << code;
            EXPECT_EQ(dark, PixelAt(bmp, side, x + 3 * 32 + 16, y + 3 * 32 + 16)) << code;
        }
    }
    EXPECT_EQ(0, WriteQrCodeBmp("1", folder.File(L"no\\such\\folder.bmp"), 0, 0, 0, 32));
}

TEST(ManualDlgTest, EachAddressWritesANewFileAndTheLastGoesWithThePanel)
{
    std::wstring first, second;
    {
        CManualDlg panel;
        {
            // Fixed times five seconds apart separate the two calls without a real wait.
            Utils::FixedNowScope now(Utils::DateTime{2024, 3, 15, 10, 30, 0});
            panel.SetConnectText("192.168.10.77");
        }
        first = panel.GetQrPath().c_str();
        EXPECT_TRUE(Utils::FileExists(first));
        EXPECT_TRUE(panel.HasQrPicture());
        EXPECT_NE(std::wstring::npos, first.find(L"olvix-QRCode"));
        {
            Utils::FixedNowScope now(Utils::DateTime{2024, 3, 15, 10, 30, 5});
            panel.SetConnectText("192.168.11.78");
        }
        second = panel.GetQrPath().c_str();
        EXPECT_NE(first, second);
        EXPECT_FALSE(Utils::FileExists(first));
        EXPECT_TRUE(Utils::FileExists(second));
        // 78 * 256 + 11 = 19979.
        EXPECT_STREQ(L"19979", panel.GetCodeText().c_str());
    }
    // The panel went out of scope at the brace above, and its last file went with it.
    EXPECT_FALSE(Utils::FileExists(second));
}

TEST(ManualDlgTest, EscapeLeavesThePanelOpenAndTheCloseButtonEndsIt)
{
    CManualDlg panel;
    panel.SetConnectText("192.168.10.77");
    bool ended = false;
    INT_PTR code = -1;
    // The modal loop runs inside DoModal; a timer on this thread presses the keys.
    static CManualDlg* s_panel = nullptr;
    // A timer callback cannot capture, so it reaches the panel and its step through statics, set
    // again for each run.
    static int s_step = 0;
    s_panel = &panel;
    s_step = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND wnd = s_panel->GetHwnd();
        if (wnd == nullptr)
            return;
        // Step 0 tries both forms of Escape, step 1 leaves time for the posted messages, and step
        // 2 finds the panel open and presses the button. The close after step 10 keeps a failed
        // run from hanging.
        if (s_step == 0) {
            PostMessageW(wnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
            PostMessageW(GetDlgItem(wnd, IDOK), WM_KEYDOWN, VK_ESCAPE, 0);
        } else if (s_step == 2) {
            EXPECT_TRUE(IsWindowVisible(wnd)) << "Escape leaves the panel open";
            SendMessageW(wnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(wnd, IDOK)));
        } else if (s_step > 10) {
            SendMessageW(wnd, WM_CLOSE, 0, 0);
        }
        ++s_step;
    });
    code = panel.DoModal(nullptr);
    ended = true;
    KillTimer(nullptr, timer);
    EXPECT_TRUE(ended);
    EXPECT_EQ(IDOK, code);
    // The button is pressed in step 2, so a higher count would mean that it did not end the panel.
    EXPECT_LE(s_step, 4);
}
