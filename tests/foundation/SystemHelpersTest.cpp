/*
 * Runs the system helpers against the real machine: paths and files, the program's own folder and
 * version, running processes and the registry. The expectations rest on things the tests create,
 * such as a temporary folder and a registry key, or on the running program and a Windows library.
 * The registry tests share a fixture that deletes their key before and after each test. In them a
 * CRegHelper starts at HKEY_CURRENT_USER and walks down, each key it opens becoming the parent for
 * the next call.
 */
#include "foundation/AppInfo.h"
#include "foundation/FileUtils.h"
#include "foundation/Registry.h"
#include "foundation/SystemInfo.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>

using TestSupport::TempFolder;

namespace {

std::wstring ProgramFileName()
{
    wchar_t path[MAX_PATH] = {};
    // A null module handle means the executable of the running process.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full = path;
    // Without any separator find_last_of returns npos, and npos + 1 wraps to 0, so the whole text
    // is returned.
    return full.substr(full.find_last_of(L"\\/") + 1);
}

// A registry key of this test's own under HKEY_CURRENT_USER, deleted afterwards.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time from deleting each other's
        // keys.
        m_path = L"Software\\OlvixTests\\Registry" + std::to_wstring(GetCurrentProcessId());
        // Clears what an aborted run with the same process id may have left. The result is ignored
        // because the key is normally absent.
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str()); }

    std::wstring m_path;
};

} // namespace

TEST(SystemHelpersTest, FileExtensions)
{
    // The extension begins at the last dot, so "a.tar.gz" gives ".gz". The flag decides only
    // whether that dot is included: "name." gives "." or an empty text.
    const struct {
        const wchar_t* path;
        const wchar_t* withDot;
        const wchar_t* withoutDot;
    } cases[] = {
        {L"C:\\res\\课件.pptx", L".pptx", L"pptx"},
        {L"a.tar.gz", L".gz", L"gz"},
        {L"C:\\res\\README", L"", L""},
        // A dot in a folder name counts like any other.
        {L"C:\\dir.v2\\file", L".v2\\file", L"v2\\file"},
        {L"name.", L".", L""},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.withDot, Utils::GetFileExtension(c.path, true));
        EXPECT_EQ(c.withoutDot, Utils::GetFileExtension(c.path, false));
    }
}

TEST(SystemHelpersTest, FilesAndFolders)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Write(L"资料.txt", "x"));
    const std::wstring file = folder.File(L"资料.txt");

    EXPECT_TRUE(Utils::FileExists(file));
    EXPECT_FALSE(Utils::DirectoryExists(file));
    // FileExists is true for anything present at the path, folders included; DirectoryExists is
    // the one that tells the two apart.
    EXPECT_TRUE(Utils::FileExists(folder.Path()));
    EXPECT_TRUE(Utils::DirectoryExists(folder.Path()));
    // The data root is written with its trailing backslash.
    EXPECT_TRUE(Utils::DirectoryExists(folder.Path() + L"\\"));
    EXPECT_FALSE(Utils::FileExists(folder.File(L"missing.txt")));
    EXPECT_FALSE(Utils::DirectoryExists(folder.File(L"missing")));
    // Wildcards are not patterns here.
    EXPECT_FALSE(Utils::FileExists(folder.File(L"*")));
    // As a search pattern this would match the file written above, so a true result would mean the
    // name was searched for and not looked up.
    EXPECT_FALSE(Utils::FileExists(folder.File(L"资料.tx?")));
    EXPECT_FALSE(Utils::FileExists(L""));
    EXPECT_FALSE(Utils::DirectoryExists(L""));
}

TEST(SystemHelpersTest, ProgramFolderAndVersion)
{
    const std::wstring folder = Utils::GetAppFolder();
    ASSERT_FALSE(folder.empty());
    // Callers can append a file name directly, as the next check does.
    EXPECT_EQ(L'\\', folder.back());
    EXPECT_TRUE(Utils::FileExists(folder + ProgramFileName()));

    // The test program carries no version resource; a system library does.
    EXPECT_EQ("", Utils::GetAppVersion());
    // Asked a second time because the empty answer must also hold on a repeated call.
    EXPECT_EQ("", Utils::GetAppVersion());
    EXPECT_EQ("", Utils::FileVersionInfo().GetFileVersion());
    // Built without a path, FileVersionInfo refers to the running program.
    EXPECT_EQ(folder + ProgramFileName(), Utils::FileVersionInfo().Path());

    wchar_t system[MAX_PATH] = {};
    ASSERT_NE(0u, GetSystemDirectoryW(system, MAX_PATH));
    const std::string version = Utils::FileVersionInfo(std::wstring(system) + L"\\kernel32.dll").GetFileVersion();
    // The numbers depend on the installed Windows, so only the shape is checked: four groups of
    // digits joined by dots.
    EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"))) << version;
    // A missing file gives the same empty text as a file without a version resource, so callers
    // cannot tell the two apart.
    EXPECT_EQ("", Utils::FileVersionInfo(folder + L"no-such-module.dll").GetFileVersion());
}

TEST(SystemHelpersTest, BundledBrowserMissing)
{
    // There is no "Google Chrome" folder beside the test program.
    EXPECT_FALSE(Utils::OpenUrlInBundledBrowser(L"http://127.0.0.1/页面?a=1"));
}

TEST(SystemHelpersTest, ProcessNamesMatchExactly)
{
    const std::wstring self = ProgramFileName();
    EXPECT_TRUE(Utils::IsProcessRunning(self.c_str()));
    std::wstring upper = self;
    for (wchar_t& c : upper)
        c = towupper(c);
    // Case counts in the comparison. The check needs at least one lower-case letter in the
    // program's name, or both spellings would be equal.
    EXPECT_FALSE(Utils::IsProcessRunning(upper.c_str()));
    // This reads the machine's real process list, so a recorder.exe running during the test would
    // make it fail.
    EXPECT_FALSE(Utils::IsProcessRunning(L"recorder.exe"));
    EXPECT_FALSE(Utils::IsProcessRunning(nullptr));
    EXPECT_FALSE(Utils::IsRecorderRunning());
}

TEST_F(RegistryTest, WalksDownAndReadsTextValues)
{
    {
        // The writing helper lives only in this block, so the reads further down go through a
        // fresh one.
        Utils::CRegHelper registry(HKEY_CURRENT_USER);
        // SetUp has deleted the key, so Open fails, and a failed Open must leave the helper at its
        // root with nothing counted.
        EXPECT_FALSE(registry.Open(m_path));
        EXPECT_EQ(0, registry.OpenCount());
        EXPECT_EQ(HKEY_CURRENT_USER, registry.Top());
        ASSERT_TRUE(registry.OpenOrCreate(m_path));
        ASSERT_TRUE(registry.Create(L"子键"));
        // The count goes by calls, not by levels: the whole of m_path is one and the subkey the
        // second. Values are then written to the subkey, the current top.
        EXPECT_EQ(2, registry.OpenCount());
        EXPECT_TRUE(registry.WriteString(L"Short", L"D:\\数据\\"));
        // 2000 characters take 4000 bytes, which checks that reading adapts to the size of the
        // stored value.
        EXPECT_TRUE(registry.WriteString(L"Long", std::wstring(2000, L'长')));
        EXPECT_TRUE(registry.WriteString(L"Empty", L""));
        // Written through the Windows call to get a value that is not text, which ReadString must
        // refuse below.
        const DWORD number = 7;
        RegSetValueExW(registry.Top(), L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
        // A text stored without its terminating zero.
        RegSetValueExW(registry.Top(), L"Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abc"), 3 * sizeof(wchar_t));
    }
    Utils::CRegHelper registry(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenRead(m_path + L"\\子键"));
    std::wstring value;
    EXPECT_TRUE(registry.ReadString(L"Short", value));
    EXPECT_EQ(L"D:\\数据\\", value);
    EXPECT_TRUE(registry.ReadString(L"Long", value));
    EXPECT_EQ(std::wstring(2000, L'长'), value);
    // An empty value is read successfully and replaces the earlier text; only the return value
    // tells it from a missing one.
    EXPECT_TRUE(registry.ReadString(L"Empty", value));
    EXPECT_EQ(L"", value);
    // Just six bytes are stored, so the length must come from the data size, without losing the
    // last letter or reading past the end.
    EXPECT_TRUE(registry.ReadString(L"Bare", value));
    EXPECT_EQ(L"abc", value);
    EXPECT_FALSE(registry.ReadString(L"Number", value));
    EXPECT_FALSE(registry.ReadString(L"Missing", value));
    // Opened for reading only.
    EXPECT_FALSE(registry.WriteString(L"Short", L"x"));
}

TEST_F(RegistryTest, ThirtyKeysAtMost)
{
    Utils::CRegHelper registry(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.Create(m_path));
    // m_path took the first place, so k1 to k29, each inside the one before, fill the remaining 29
    // of 30.
    for (int i = 1; i < Utils::CRegHelper::kMaxKeys; ++i)
        ASSERT_TRUE(registry.Create(L"k" + std::to_wstring(i))) << i;
    EXPECT_EQ(30, registry.OpenCount());
    const HKEY top = registry.Top();
    // The registry itself accepts an empty subkey name and opens the same key again, so the
    // refusal here comes from the limit.
    EXPECT_FALSE(registry.Open(L""));
    EXPECT_FALSE(registry.OpenRead(L""));
    EXPECT_FALSE(registry.Create(L"k30"));
    EXPECT_FALSE(registry.OpenOrCreate(L"k30"));
    EXPECT_EQ(30, registry.OpenCount());
    EXPECT_EQ(top, registry.Top());
    // Refused without asking the registry: the key was not created.
    HKEY probe = nullptr;
    // Asks Windows directly below k29, the deepest key, where Create or OpenOrCreate would have
    // put k30.
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(top, L"k30", 0, KEY_READ, &probe));
}
