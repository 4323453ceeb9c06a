/*
 * Runs the client as a child process with one command-line switch at a time and checks its exit
 * code together with what it did to the hosts file, the database or the data root. RunProgram
 * returns after the child has ended, so its effects can be read straight away. The tests change
 * real state of the machine and the user, such as the hosts file and registry values, so a fixture
 * or a scope object saves the old state first and restores it at the end. The refusals for
 * foreign, system and Documents folders are checked by calling ClearWholeCache in the test process
 * itself.
 */
#include "datastore/CacheFolders.h"
#include "datastore/DbManager.h"
#include "foundation/AppInfo.h"
#include "foundation/FileUtils.h"
#include "foundation/Firewall.h"
#include "foundation/StringUtils.h"
#include "foundation/DeploymentSettings.h"
#include "shell/HostsFile.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

using ShellTest::ProgramPath;
using ShellTest::RunProgram;
using TestSupport::TempFolder;

namespace {

// The text the switch is expected to append. Each entry begins with a line break instead of ending
// with one, so it joins directly onto a text whose last line has no break, and nothing follows the
// last entry.
std::string DeploymentLines()
{
    std::string lines;
    for (const DeploymentSettings::HostEntry& entry : DeploymentSettings::kHostEntries)
        lines += std::string("\r\n") + entry.address + " " + entry.hostName;
    return lines;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS empties an existing file, so no old bytes remain behind a shorter text. Share
    // mode 0 makes the open fail while another handle to the file is open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// The prefix's hosts file, put back as it was after each test.
class HostsSwitchTest : public ::testing::Test {
protected:
    // If the path is empty the assertion leaves before m_hadFile is set. TearDown still runs then,
    // finds false and writes nothing.
    void SetUp() override
    {
        m_path = Utils::AnsiToWide(GetHostsFilePath());
        ASSERT_FALSE(m_path.empty());
        m_original = TempFolder::Read(m_path);
        m_hadFile = Utils::FileExists(m_path);
    }
    void TearDown() override
    {
        if (m_hadFile)
            WriteFileBytes(m_path, m_original);
    }

    std::wstring m_path;
    std::string m_original;
    bool m_hadFile = false;
};

// A copy of the program in `folder`, with the libraries it imports from its own folder; its path.
void CopyProgramInto(const std::wstring& folder, std::wstring& program)
{
    program = folder + L"\\OlvixClient.exe";
    // ASSERT_ macros can return only from a void function, which is why the path goes out through
    // a parameter. They do not stop the caller, so callers wrap this in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), program.c_str(), FALSE));
    for (const wchar_t* library : {L"Parlune.dll", L"Velmora.dll", L"htmlayout.dll"})
        ASSERT_TRUE(CopyFileW((Utils::GetAppFolder() + library).c_str(), (folder + L"\\" + library).c_str(), FALSE));
}

} // namespace

TEST(SwitchTest, TextsThatAreNoSwitchGiveOne)
{
    // The system strips the blanks between the program's name and its arguments, so a text of blanks
    // alone never reaches the program as such.
    const wchar_t* const texts[] = {L"-reginst", L"-REGINST", L"-addhost ", L"-nothing", L"-exit -exit"};
    // The argument text counts as a whole: a trailing blank or a repeated switch also ends in 1.
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(Utils::WideToUtf8(text));
        EXPECT_EQ(1, RunProgram(ProgramPath(), text));
    }
}

TEST(SwitchTest, ExitWithoutARunningClientGivesOne)
{
    // Precondition: with a client already running, the switch would meet its window and the result
    // below would mean something else.
    ASSERT_EQ(nullptr, FindWindowW(L"OlvixContrlCenter", nullptr));
    EXPECT_EQ(1, RunProgram(ProgramPath(), L"-EXIT"));
}

TEST(SwitchTest, FirewallSucceedsExactlyWhenItsInterfaceInitialises)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    Utils::CFirewallHelper firewall;
    // Whether the firewall interface is available depends on the machine, so the expected exit
    // code is measured here with the same helper class instead of being fixed.
    const bool initialises = firewall.Initialize() == Utils::FW_NOERROR;
    firewall.Uninitialize();
    EXPECT_EQ(initialises ? 0 : 1, RunProgram(ProgramPath(), L"-firewall"));
}

TEST_F(HostsSwitchTest, AddingTwiceKeepsOneSetAndOtherLinesInOrder)
{
    // 9 + 3000 + 8 = 3017 characters, to show that a very long line comes through uncut.
    const std::string longLine = "10.1.1.1 " + std::string(3000, 'a') + ".example";
    const std::string others = "# 127.0.0.1 localhost\r\n" + longLine + "\r\n10.9.9.9 keep.example";
    // Two lines to be dropped: a comment that mentions one of the host names, and an entry that
    // gives another one a different address. The localhost comment in the kept part shows that
    // comments as such survive.
    const std::string prefix = others + "\r\n# old res1.olvix.internal entry\r\n1.2.3.4 www.olvix.internal";
    ASSERT_TRUE(WriteFileBytes(m_path, prefix));

    EXPECT_EQ(0, RunProgram(ProgramPath(), L"-ADDHOST"));
    EXPECT_EQ(others + DeploymentLines(), TempFolder::Read(m_path));
    // The second run must first take out the set the first one added, or the entries would stand
    // there twice. The different spelling also shows that case does not matter.
    EXPECT_EQ(0, RunProgram(ProgramPath(), L"-addhost"));
    EXPECT_EQ(others + DeploymentLines(), TempFolder::Read(m_path));

    // Removal also takes away the line break in front of each entry, so the text equals the kept
    // part to the byte.
    EXPECT_EQ(0, RunProgram(ProgramPath(), L"-removehost"));
    EXPECT_EQ(others, TempFolder::Read(m_path));
    // Neither of the side files used for the replacement may stay beside the hosts file.
    EXPECT_FALSE(Utils::FileExists(m_path + L".olvix-new"));
    EXPECT_FALSE(Utils::FileExists(m_path + L".olvix-old"));
}

TEST_F(HostsSwitchTest, AFileThatCannotBeReplacedStaysAsItWas)
{
    const std::string prefix = "# only line\r\n1.2.3.4 www.olvix.internal\r\n";
    ASSERT_TRUE(WriteFileBytes(m_path, prefix));
    // Another program holds the file open for reading only: it can be read, not replaced.
    HANDLE held = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(1, RunProgram(ProgramPath(), L"-addhost"));
    EXPECT_EQ(1, RunProgram(ProgramPath(), L"-removehost"));
    // The handle must be closed before TearDown, whose WriteFileBytes could not open the file for
    // writing while it is shared for reading only.
    CloseHandle(held);
    EXPECT_EQ(prefix, TempFolder::Read(m_path));
    EXPECT_FALSE(Utils::FileExists(m_path + L".olvix-new"));
    EXPECT_FALSE(Utils::FileExists(m_path + L".olvix-old"));
}

TEST(TransferDbSwitchTest, OnlyAnOlderFileIsMigratedAndFailuresLeaveTheFile)
{
    TempFolder root;
    // Declared after the folder, so the registry value is restored before the folder it names goes
    // away.
    ShellTest::CacheRootScope scope(root.Path());
    const std::wstring path = root.File(L"Olvix.db");

    // Missing.
    EXPECT_EQ(1, RunProgram(ProgramPath(), L"-transferdb"));

    // Damaged: not a database at all.
    const std::string damaged = "SQLite format 3" + std::string(5000, '\x7f');
    // The text starts like a database header, but a real one has a zero byte as its 16th, where
    // this has 0x7f. A check of the first 15 characters alone would be fooled.
    ASSERT_TRUE(WriteFileBytes(path, damaged));
    EXPECT_EQ(1, RunProgram(ProgramPath(), L"-transferdb"));
    EXPECT_EQ(damaged, TempFolder::Read(path));
    DeleteFileW(path.c_str());

    // Older.
    {
        // The block closes the connection before the child process needs the file.
        CppSQLite3DB old;
        old.open(Utils::WideToUtf8(path).c_str());
        // The version number marks the file as older. The student row has to survive the
        // migration, while legacy_notes is a table that must not be carried over.
        old.execDML("CREATE TABLE student ([uid] CHAR(30) NOT NULL, [classid] CHAR(30), [realname] CHAR(255));"
                    "INSERT INTO student VALUES ('s1', 'c1', '李雷');"
                    "CREATE TABLE legacy_notes ([text] CHAR(20));"
                    "PRAGMA user_version=1027;");
    }
    EXPECT_EQ(0, RunProgram(ProgramPath(), L"-transferdb"));
    {
        CppSQLite3DB migrated;
        migrated.open(Utils::WideToUtf8(path).c_str());
        EXPECT_TRUE(CDbManager::IsCurrentSchema(migrated));
        EXPECT_EQ(1, migrated.execScalar("SELECT COUNT(*) FROM student WHERE [realname]='李雷';"));
        EXPECT_EQ(0, migrated.execScalar("SELECT COUNT(*) FROM sqlite_master WHERE [name]='legacy_notes';"));
    }
    EXPECT_FALSE(Utils::FileExists(path + L".olvix-new"));

    // Current now: nothing to do.
    const std::string current = TempFolder::Read(path);
    // Exit code 1 here means that nothing was migrated, and comparing the bytes shows that the
    // file was not rewritten either.
    EXPECT_EQ(1, RunProgram(ProgramPath(), L"-transferdb"));
    EXPECT_EQ(current, TempFolder::Read(path));
}

TEST(ClearCacheSwitchTest, ARealRootGoesAMissingOneGivesOne)
{
    TempFolder parent;
    const std::wstring root = parent.File(L"数据");
    {
        ShellTest::CacheRootScope scope(root);
        // A missing root is a failure, and the attempt must not create it.
        EXPECT_EQ(1, RunProgram(ProgramPath(), L"-clearcache"));
        EXPECT_FALSE(Utils::FileExists(root));

        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((root + L"\\SC").c_str(), nullptr));
        // The database file and the SC folder together make the folder pass as a data root. The
        // content of the database file does not matter, one byte is enough.
        ASSERT_TRUE(WriteFileBytes(root + L"\\Olvix.db", "x"));
        EXPECT_EQ(0, RunProgram(ProgramPath(), L"-CLEARCACHE"));
        EXPECT_FALSE(Utils::FileExists(root));
    }
}

// A folder of the user's shell folders (HKCU's "User Shell Folders") pointed elsewhere for the scope.
class ShellFolderScope {
public:
    // RRF_NOEXPAND reads a value such as %USERPROFILE%\Documents with its variable intact.
    // Together with the saved type it can be written back as it was, not as a fixed path.
    ShellFolderScope(const wchar_t* name, const std::wstring& folder) : m_name(name)
    {
        DWORD size = sizeof(m_old);
        m_had = RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                             &m_type, m_old, &size) == ERROR_SUCCESS;
        Set(REG_SZ, folder.c_str());
    }
    ~ShellFolderScope()
    {
        if (m_had)
            Set(m_type, m_old);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, m_name);
    }

private:
    static constexpr const wchar_t* kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

    void Set(DWORD type, const wchar_t* value)
    {
        // The size is in bytes and includes the terminating zero: a value of 3 characters gives (3
        // + 1) * 2 = 8.
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, m_name, type, value,
                        static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    }

    // Just the pointer is kept, so the name must outlive the object; a string literal does.
    const wchar_t* m_name;
    bool m_had = false;
    DWORD m_type = REG_SZ;
    wchar_t m_old[MAX_PATH * 2] = {};
};

// A folder that looks like a data root: it holds the database file and a cache folder.
void PlantDataRoot(const std::wstring& root)
{
    // A folder that exists already is accepted, because this is also called for the program's
    // folder and for a temporary folder that are there before.
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW((root + L"\\SC").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(WriteFileBytes(root + L"\\Olvix.db", "x"));
}

std::wstring SystemFolder(int id)
{
    wchar_t folder[MAX_PATH] = {};
    // SHGFP_TYPE_CURRENT asks for the folder's present place, not its default, so a redirection by
    // ShellFolderScope shows up here.
    return SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, folder)) ? folder : L"";
}

// Roots that a wrong or planted registry value could name: none of them is deleted. Each case is
// stopped by one refusal only; the others would let it through.
TEST(ClearCacheSwitchTest, RootsThatAreNoDataRootAreRefused)
{
    TempFolder parent;
    // This folder has neither a database file nor a cache folder, so its look is the reason for
    // the refusal. The other three look like data roots and are refused for where they are or what
    // they hold.
    const std::wstring foreign = parent.File(L"someone-else");
    ASSERT_TRUE(CreateDirectoryW(foreign.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(foreign + L"\\notes.txt", "keep"));

    const std::wstring inWindows = SystemFolder(CSIDL_WINDOWS) + L"\\olvix-test-root";
    const std::wstring inProgramFiles = SystemFolder(CSIDL_PROGRAM_FILES) + L"\\olvix-test-root";
    // A root that holds the user's Documents, moved for the test into a folder that looks like a data root.
    const std::wstring holdsDocuments = parent.File(L"用户");
    // Creating folders under Windows and Program Files normally needs elevated rights; without
    // them the test stops here.
    ASSERT_NO_FATAL_FAILURE(PlantDataRoot(inWindows));
    ASSERT_NO_FATAL_FAILURE(PlantDataRoot(inProgramFiles));
    ASSERT_NO_FATAL_FAILURE(PlantDataRoot(holdsDocuments));
    ASSERT_TRUE(CreateDirectoryW((holdsDocuments + L"\\Documents").c_str(), nullptr));
    ShellFolderScope documents(L"Personal", holdsDocuments + L"\\Documents");
    // Makes sure the redirection has taken effect, as otherwise the last root would not hold the
    // user's Documents and its case would prove nothing.
    ASSERT_EQ(holdsDocuments + L"\\Documents", SystemFolder(CSIDL_PERSONAL));

    for (const std::wstring& root : {foreign, inWindows, inProgramFiles, holdsDocuments}) {
        SCOPED_TRACE(Utils::WideToUtf8(root));
        ShellTest::CacheRootScope scope(root);
        EXPECT_FALSE(ClearWholeCache());
        EXPECT_TRUE(Utils::FileExists(root));
        EXPECT_TRUE(Utils::FileExists(root + (root == foreign ? L"\\notes.txt" : L"\\Olvix.db")));
    }
    // These two lie outside the temporary folder, so they are removed by hand. RemoveDirectoryW
    // takes empty folders only, hence the order file, SC, root.
    for (const std::wstring& root : {inWindows, inProgramFiles}) {
        DeleteFileW((root + L"\\Olvix.db").c_str());
        RemoveDirectoryW((root + L"\\SC").c_str());
        RemoveDirectoryW(root.c_str());
    }
}

// The program's own folder, or one that holds it, named as the data root: a copy of the program there
// refuses to delete it, database file and cache folder or not.
TEST(ClearCacheSwitchTest, TheProgramFolderIsRefused)
{
    TempFolder parent;
    const std::wstring programFolder = parent.File(L"程序");
    ASSERT_TRUE(CreateDirectoryW(programFolder.c_str(), nullptr));
    std::wstring program;
    ASSERT_NO_FATAL_FAILURE(CopyProgramInto(programFolder, program));
    ASSERT_NO_FATAL_FAILURE(PlantDataRoot(programFolder));
    ASSERT_NO_FATAL_FAILURE(PlantDataRoot(parent.Path()));

    // The trailing backslash must not hide that the root is the program's folder, and the parent
    // folder must be refused because it contains it.
    for (const std::wstring& root : {programFolder, programFolder + L"\\", parent.Path()}) {
        SCOPED_TRACE(Utils::WideToUtf8(root));
        ShellTest::CacheRootScope scope(root);
        // The copy has to be the one that runs, since the refusal depends on the folder of the
        // running program.
        EXPECT_EQ(1, RunProgram(program, L"-clearcache"));
        EXPECT_TRUE(Utils::FileExists(root + L"\\Olvix.db"));
        EXPECT_TRUE(Utils::FileExists(program));
    }
}

TEST(OfficeSwitchTest, TheBundledBrowserGetsTheEncodedHelpPage)
{
    // A copy of the program in a folder with a Chinese name, with the launch recorder as its browser.
    TempFolder folder;
    const std::wstring programFolder = folder.File(L"程序");
    ASSERT_TRUE(CreateDirectoryW(programFolder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((programFolder + L"\\Google Chrome").c_str(), nullptr));
    std::wstring program;
    ASSERT_NO_FATAL_FAILURE(CopyProgramInto(programFolder, program));
    // The recorder takes the browser's place and name, so the launch can be read from a log and no
    // real browser opens.
    ASSERT_TRUE(CopyFileW((Utils::GetAppFolder() + L"launchlog.exe").c_str(),
                          (programFolder + L"\\Google Chrome\\chrome.exe").c_str(), FALSE));
    const std::wstring log = folder.File(L"launches.log");
    // Child processes inherit the environment, so this reaches the recorder through the client.
    SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", log.c_str());

    EXPECT_EQ(0, RunProgram(program, L"-office"));
    std::string logged;
    // The client may end before the recorder has written. This waits up to 200 * 50 ms = 10
    // seconds for a line break, which marks a complete entry.
    for (int i = 0; i < 200 && logged.find('\n') == std::string::npos; ++i) {
        Sleep(50);
        logged = TempFolder::Read(log);
    }
    // A null value deletes the variable, so programs started by later tests do not inherit it.
    SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", nullptr);
    const std::string page = Utils::UrlEncode(Utils::WideToUtf8(programFolder + L"\\Office\\360跳转页面.html"), false);
    EXPECT_NE(std::string::npos, logged.find("chrome.exe")) << logged;
    EXPECT_NE(std::string::npos, logged.find("\"" + page + "\"")) << logged;
    // The expected page above comes from the same UrlEncode the test relies on, so this fixed text
    // checks the encoding independently: the character is E8 B7 B3 in UTF-8.
    EXPECT_NE(std::string::npos, logged.find("%E8%B7%B3")) << "跳, percent-encoded: " << logged;
}
