/*
 * Checks how runmode.ini chooses the service addresses and the display mode. For each row of a
 * table the first test writes the file anew, loads it into a RunModeConfig and compares the mode
 * and the three addresses that come from it. The display mode is read through a function that
 * keeps its first value for the whole process, so its test works on the real file beside the
 * program and puts it back. The last test reads through IniFile directly.
 */
#include "webclient/RunModeConfig.h"

#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

struct Expected {
    const char* file; // null: no file at all
    int mode;
    const char* apiBase;
    const char* loginUrl;
    const char* linkBase;
};

} // namespace

TEST(RunModeConfigTest, FileChoosesTheDeployment)
{
    const Expected cases[] = {
        {nullptr, RunModeConfig::kOnline, "http://api.olvix.cn", "http://api.olvix.cn/user/login",
         "http://www.olvix.cn"},
        {"", RunModeConfig::kOnline, "http://api.olvix.cn", "http://api.olvix.cn/user/login", "http://www.olvix.cn"},
        {"domain=http://127.0.0.1:9000/\n", RunModeConfig::kCustomDomain, "http://127.0.0.1:9000",
         "http://127.0.0.1:9000/user/login", "http://127.0.0.1:9000"},
        // Only one trailing slash is removed.
        {"domain=http://h//\n", RunModeConfig::kCustomDomain, "http://h/", "http://h//user/login", "http://h/"},
        {"mode=TEST\n", RunModeConfig::kTest, "http://test-api.olvix.cn", "http://test-api.olvix.cn/user/login",
         "http://test.olvix.cn"},
        {"mode=Testing\n", RunModeConfig::kOnline, "http://api.olvix.cn", "http://api.olvix.cn/user/login",
         "http://www.olvix.cn"},
        {"mode=omra\n", RunModeConfig::kOmra, "http://api.omra-edu.cn", "http://api.omra-edu.cn/user/login",
         "http://www.omra-edu.cn"},
        // A domain wins over a mode.
        {"domain=http://d\nmode=Dev\n", RunModeConfig::kCustomDomain, "http://d", "http://d/user/login", "http://d"},
        // A link domain replaces the row's web base, as written.
        {"mode=Dev\nlinkdomain=http://pages/\n", RunModeConfig::kDev, "http://dev-api.olvix.cn",
         "http://dev-api.olvix.cn/user/login", "http://pages/"},
        {"domain=http://d\nlinkdomain=http://p\n", RunModeConfig::kCustomDomain, "http://d", "http://d/user/login",
         "http://p"},
        {"domain=http://学校.example/api\n", RunModeConfig::kCustomDomain, "http://学校.example/api",
         "http://学校.example/api/user/login", "http://学校.example/api"},
    };
    TestSupport::TempFolder folder;
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        const std::wstring path = folder.File(L"runmode.ini");
        // Removes the file of the previous row, so that a row with no file does not load old
        // settings.
        DeleteFileW(path.c_str());
        if (c.file) {
            // The private-profile functions read a UTF-16 file with its byte-order mark as Unicode.
            const std::string utf8 = std::string("[run]\n") + c.file;
            const std::wstring wide = Utils::Utf8ToWide(utf8);
            std::string bytes = "\xFF\xFE";
            // wchar_t is two bytes on Windows, low byte first, which is the order the mark FF FE
            // announces.
            bytes.append(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
            ASSERT_TRUE(folder.Write(L"runmode.ini", bytes));
        }
        RunModeConfig config;
        config.Load(path);
        EXPECT_EQ(c.mode, config.GetMode());
        EXPECT_EQ(c.apiBase, config.GetApiBase());
        EXPECT_EQ(c.loginUrl, config.GetLoginUrl());
        EXPECT_EQ(c.linkBase, config.GetLinkBase());
    }
}

TEST(RunModeConfigTest, IniPathIsBesideTheProgram)
{
    EXPECT_EQ(Utils::GetAppFolder() + L"runmode.ini", RunModeIniPath());
}

// The display mode is read once per process: this is the only test of this program that reads it.
TEST(RunModeConfigTest, ShowModeIsReadOnceAndKeptInRange)
{
    const std::wstring path = RunModeIniPath();
    const std::string previous = TestSupport::TempFolder::Read(path);
    // Asked apart from the content, because an empty file is to be written back and a missing one
    // deleted.
    const bool existed = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    auto write = [&](const std::string& text) {
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    };
    write("[run]\nshowmode=3\n");
    EXPECT_EQ(3, GetShowMode());
    write("[run]\nshowmode=1\n");
    EXPECT_EQ(3, GetShowMode());
    // The checks above are EXPECT and not ASSERT, so a wrong value still lets the test get here
    // and restore the file.
    if (existed)
        write(previous);
    else
        DeleteFileW(path.c_str());
}

TEST(RunModeConfigTest, IniValuesAreReadWhole)
{
    TestSupport::TempFolder folder;
    // Private-profile reads cut a value to the buffer they are given, so 3000 characters come back
    // whole only if the reader supplies one large enough.
    const std::string longValue(3000, 'a');
    ASSERT_TRUE(folder.Write(L"long.ini", "[run]\ndomain=" + longValue + "\nshowmode=7\n"));
    IniFile ini(folder.File(L"long.ini"));
    EXPECT_EQ(std::wstring(3000, L'a'), ini.ReadString(L"run", L"domain"));
    EXPECT_EQ(L"", ini.ReadString(L"run", L"missing"));
    EXPECT_EQ(7, ini.ReadInt(L"run", L"showmode", -1));
    EXPECT_EQ(-1, ini.ReadInt(L"run", L"nothing", -1));
    IniFile missing(folder.File(L"none.ini"));
    EXPECT_EQ(L"", missing.ReadString(L"run", L"domain"));
}
