#include "foundation/FileHash.h"
#include "foundation/StringUtils.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using TestSupport::TempFolder;

namespace {

std::string Pattern(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return data;
}

} // namespace

// Expected digests computed independently (Python's hashlib and base64.urlsafe_b64encode).
TEST(FileHashTest, KnownDigestsAcrossTheReadBuffers)
{
    const struct {
        const wchar_t* name;
        std::string contents;
        const char* etag;
        const char* md5;
    } cases[] = {
        {L"empty.bin", "", "Fto5o-5ea0sNMlW_75VgGJCv2AcJ", "d41d8cd98f00b204e9800998ecf8427e"},
        {L"fox.txt", "The quick brown fox jumps over the lazy dog", "Fi_U4cZ6LSj87YSe4bt25zkbk-sS",
         "9e107d9d372bb6826bd81d3542a419d6"},
        // Larger than the 16 KiB MD5 buffer, not a multiple of it.
        {L"100000.bin", Pattern(100000), "FjWrAMlvR8JosIfUDQ3NckWAnw1c", "7354f16d06a013232daa23cfa7a092df"},
        // Two of the 512 KiB identity-hash reads.
        {L"1MiB.bin", Pattern(1 << 20), "FpVCFhC43dhshuMmm_0k0qeRmSRf", "3f2c8bd9cfde6550fdff4b36617c3261"},
        // Exactly 4 MiB: still the one-pass form.
        {L"4MiB.bin", Pattern(4 << 20), "FtHRee9Y_sAu9kWk6XKFX5LJRgvM", "6256342ab4333765adf64edae8322a33"},
        // One byte more: two blocks, the second one byte long.
        {L"4MiB+1.bin", Pattern((4 << 20) + 1), "lmQnsO1oH4a8M0VRUzBJU4EdNUex", "9ed9790f341fbe2bc3554c6f7b598cdb"},
        // Three blocks, the last a remainder.
        {L"9MiB+5.bin", Pattern((9 << 20) + 5), "lqt9_MqEiIVa_82S1UptdhH2WD6z", "f68b47c93e9718465aad61ad3b6f602a"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        ASSERT_TRUE(folder.Write(c.name, c.contents));
        const std::wstring path = folder.File(c.name);
        const std::string etag = Utils::GetFileEtag(path);
        EXPECT_EQ(c.etag, etag) << Utils::WideToUtf8(c.name);
        EXPECT_EQ(28u, etag.size());
        EXPECT_EQ(std::string::npos, etag.find_first_of("+/=\r\n"));
        EXPECT_EQ(c.md5, Utils::GetFileMd5(Utils::WideToAnsi(path))) << Utils::WideToUtf8(c.name);
    }
}

TEST(FileHashTest, FormsCanBeAskedForDirectly)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Write(L"fox.txt", "The quick brown fox jumps over the lazy dog"));
    const std::wstring path = folder.File(L"fox.txt");
    EXPECT_EQ("Fi_U4cZ6LSj87YSe4bt25zkbk-sS", Utils::GetSmallFileEtag(path));
    // The large form of a one-block file: 0x96 and the SHA-1 of that block's SHA-1.
    EXPECT_EQ("lqTk0m_QxkVeI-IYfDqr6EQzKqGz", Utils::GetLargeFileEtag(path, 43));
}

TEST(FileHashTest, ChineseFileNames)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Write(L"学生头像.jpg", "The quick brown fox jumps over the lazy dog"));
    const std::wstring path = folder.File(L"学生头像.jpg");
    EXPECT_EQ("Fi_U4cZ6LSj87YSe4bt25zkbk-sS", Utils::GetFileEtag(path));
    EXPECT_EQ("9e107d9d372bb6826bd81d3542a419d6", Utils::GetFileMd5(Utils::WideToAnsi(path)));
    EXPECT_EQ("9e107d9d372bb6826bd81d3542a419d6", Utils::GetFileMd5(path));

    // A name that code page 936 cannot spell is reached through the wide path only.
    ASSERT_TRUE(folder.Write(L"\x00E9l\x00E8ve \xD55C\xAE00.jpg", "The quick brown fox jumps over the lazy dog"));
    EXPECT_EQ("9e107d9d372bb6826bd81d3542a419d6", Utils::GetFileMd5(folder.File(L"\x00E9l\x00E8ve \xD55C\xAE00.jpg")));
}

TEST(FileHashTest, MissingFilesGiveEmptyTexts)
{
    TempFolder folder;
    const std::wstring missing = folder.File(L"missing.bin");
    EXPECT_EQ("", Utils::GetFileEtag(missing));
    EXPECT_EQ("", Utils::GetSmallFileEtag(missing));
    EXPECT_EQ("", Utils::GetLargeFileEtag(missing, 5 << 20));
    EXPECT_EQ("", Utils::GetFileMd5(Utils::WideToAnsi(missing)));
    EXPECT_EQ("", Utils::GetFileEtag(L""));
    EXPECT_EQ("", Utils::GetFileMd5(""));
    // A folder is not a file.
    EXPECT_EQ("", Utils::GetFileEtag(folder.Path()));
}
