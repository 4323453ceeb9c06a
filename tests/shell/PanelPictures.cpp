/*
 * Sets up a temporary program folder with skin subfolders and fills it with striped 24-bit
 * bitmaps. Each file is built in memory, header first and then rows from the top down, and written
 * in one go.
 */
#include "tests/shell/PanelPictures.h"

namespace ShellTest {

namespace {

void Put16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, static_cast<uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

} // namespace

PictureFolder::PictureFolder()
{
    // The parent comes first because CreateDirectoryW makes one level at a time.
    CreateDirectoryW((m_folder.Path() + L"\\Skins").c_str(), nullptr);
    CreateDirectoryW((m_folder.Path() + L"\\Skins\\Client").c_str(), nullptr);
    CreateDirectoryW((m_folder.Path() + L"\\Skins\\Interactive").c_str(), nullptr);
}

// The picture loader reads files by their content, so a bitmap serves under a ".png" name.
bool PictureFolder::Write(const std::wstring& name, int width, int height, const std::vector<uint32_t>& stripes) const
{
    const int row = (width * 3 + 3) / 4 * 4;
    std::string bmp = "BM";
    Put32(bmp, static_cast<uint32_t>(54 + row * height));
    Put32(bmp, 0);
    Put32(bmp, 54);
    Put32(bmp, 40);
    Put32(bmp, static_cast<uint32_t>(width));
    Put32(bmp, static_cast<uint32_t>(-height));
    Put16(bmp, 1);
    Put16(bmp, 24);
    // Six zero fields complete the 40-byte header, so the pixels start at offset 54 as stated
    // above.
    for (int i = 0; i < 6; ++i)
        Put32(bmp, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With four colours and a width of 400, x = 99 gives stripe 0 and x = 100 gives stripe
            // 1. At least one colour is needed.
            const uint32_t colour = stripes[static_cast<size_t>(x) * stripes.size() / width];
            bmp.push_back(static_cast<char>(colour & 0xFF));
            bmp.push_back(static_cast<char>((colour >> 8) & 0xFF));
            bmp.push_back(static_cast<char>((colour >> 16) & 0xFF));
        }
        bmp.append(static_cast<size_t>(row - width * 3), '\0');
    }
    return m_folder.Write(name, bmp);
}

} // namespace ShellTest
