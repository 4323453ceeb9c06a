#include "datastore/DataRoot.h"
#include "foundation/FileUtils.h"
#include "tests/support/FolderLink.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

using TestSupport::TempFolder;

namespace {

const wchar_t kKey[] = L"software\\Olvix\\";
const wchar_t kValue[] = L"CacheRoot";

bool ReadRawValue(std::wstring& value)
{
    wchar_t buffer[4096] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return false;
    value = buffer;
    return true;
}

void SetRawValue(const std::wstring& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueExW(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void DeleteRawValue()
{
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
}

// A drive letter that names no drive in this session; 0 when every letter is taken.
wchar_t AbsentDriveLetter()
{
    const DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'Z'; letter >= L'D'; --letter) {
        if ((drives & (1u << (letter - L'A'))) == 0)
            return letter;
    }
    return 0;
}

std::wstring DocumentsRoot()
{
    wchar_t documents[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, documents);
    return std::wstring(documents) + L"\\OlvixDocs\\";
}

// The Wine prefix of the test run holds the registry; whatever CacheRoot it had is put back after each
// test, and a default root that a test created is removed again.
class DataRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hadValue = ReadRawValue(m_savedValue);
        m_defaultRoot = DocumentsRoot();
        m_defaultExisted = Utils::DirectoryExists(m_defaultRoot);
        DeleteRawValue();
    }

    void TearDown() override
    {
        if (m_hadValue)
            SetRawValue(m_savedValue);
        else
            DeleteRawValue();
        if (!m_defaultExisted)
            TestSupport::RemoveTree(m_defaultRoot.substr(0, m_defaultRoot.size() - 1));
    }

    TempFolder m_temp;
    std::wstring m_defaultRoot;

private:
    bool m_hadValue = false;
    std::wstring m_savedValue;
    bool m_defaultExisted = false;
};

} // namespace

TEST_F(DataRootTest, UnsetValueGivesTheDocumentsFolderAndIsRememberedOnce)
{
    std::wstring stored;
    EXPECT_FALSE(ReadCacheRootValue(stored));
    EXPECT_EQ(m_defaultRoot, QueryCacheRoot());
    // Asking creates and writes nothing.
    EXPECT_FALSE(ReadRawValue(stored));

    std::wstring root;
    ASSERT_TRUE(EnsureCacheRoot(root));
    EXPECT_EQ(m_defaultRoot, root);
    EXPECT_TRUE(Utils::DirectoryExists(root));
    ASSERT_TRUE(ReadCacheRootValue(stored));
    EXPECT_EQ(m_defaultRoot, stored);
}

TEST_F(DataRootTest, StoredFolderIsUsedAsStoredAndCreated)
{
    const struct {
        const wchar_t* relative;
    } cases[] = {
        {L"数据 根"}, // no final backslash: kept without one
        {L"nested\\deeper\\root\\"}, // parents created too
    };
    for (const auto& c : cases) {
        const std::wstring value = m_temp.File(c.relative);
        SetRawValue(value);
        EXPECT_EQ(value, QueryCacheRoot());
        EXPECT_FALSE(Utils::DirectoryExists(value));

        std::wstring root;
        ASSERT_TRUE(EnsureCacheRoot(root));
        EXPECT_EQ(value, root);
        EXPECT_TRUE(Utils::DirectoryExists(value));
        std::wstring stored;
        ASSERT_TRUE(ReadRawValue(stored));
        EXPECT_EQ(value, stored);
    }
}

TEST_F(DataRootTest, LongValueIsKeptWhole)
{
    // Far beyond the 129 characters a 260-byte buffer holds, still a folder Windows can create.
    std::wstring value = m_temp.Path() + L"\\";
    while (value.size() + 21 <= kMaxCacheRootChars)
        value += L"abcdefghijklmnopqrs\\";
    ASSERT_GT(value.size(), 200u);
    ASSERT_LE(value.size(), kMaxCacheRootChars);
    SetRawValue(value);

    std::wstring read;
    ASSERT_TRUE(ReadCacheRootValue(read));
    EXPECT_EQ(value, read);
    EXPECT_EQ(value, QueryCacheRoot());
    std::wstring root;
    ASSERT_TRUE(EnsureCacheRoot(root));
    EXPECT_EQ(value, root);
    EXPECT_TRUE(Utils::DirectoryExists(root));
}

TEST_F(DataRootTest, UnusableValuesFallBackToTheDefaultAndOnlyMalformedOnesAreReplaced)
{
    ASSERT_TRUE(m_temp.Write(L"a-file", "x"));
    const struct {
        const char* what;
        std::wstring value;
        bool looksUsable; // only trying to make the folder tells: QueryCacheRoot cannot
    } cases[] = {
        {"empty", L"", false},
        {"relative", L"OlvixData\\", false},
        {"drive-relative", L"C:OlvixData", false},
        {"overlong", m_temp.Path() + L"\\" + std::wstring(300, L'x'), false},
        {"under a file", m_temp.File(L"a-file\\root\\"), true},
        {"invalid name", m_temp.File(L"bad|name\\"), true},
    };
    for (const auto& c : cases) {
        SetRawValue(c.value);
        EXPECT_EQ(c.looksUsable ? c.value : m_defaultRoot, QueryCacheRoot()) << c.what;

        std::wstring root;
        ASSERT_TRUE(EnsureCacheRoot(root)) << c.what;
        EXPECT_EQ(m_defaultRoot, root) << c.what;
        EXPECT_TRUE(Utils::DirectoryExists(root)) << c.what;
        // The default replaces a value that cannot name a folder; one whose folder cannot be made now (a
        // file where it should be, a stick that is write-protected today) is the teacher's choice, kept
        // for the next run and named as set aside.
        std::wstring stored;
        ASSERT_TRUE(ReadRawValue(stored)) << c.what;
        EXPECT_EQ(c.looksUsable ? c.value : m_defaultRoot, stored) << c.what;
        EXPECT_EQ(c.looksUsable ? c.value : std::wstring(), CacheRootSetAsideThisRun()) << c.what;
    }
}

// A root on a drive or share that is away for now (an unplugged stick, a network drive offline) holds
// the teacher's database and pending uploads: the run works in the default root and the value stays for
// the run after.
TEST_F(DataRootTest, RootOnADriveThatIsAwayIsKeptForTheNextRun)
{
    const wchar_t letter = AbsentDriveLetter();
    ASSERT_NE(0, letter);
    const std::wstring drive = std::wstring(1, letter) + L":";
    const std::wstring values[] = {
        drive + L"\\OlvixData\\",
        L"\\\\127.0.0.1\\absent-share\\OlvixData",
    };
    for (const std::wstring& value : values) {
        SetRawValue(value);
        EXPECT_EQ(m_defaultRoot, QueryCacheRoot());
        std::wstring root;
        ASSERT_TRUE(EnsureCacheRoot(root));
        EXPECT_EQ(m_defaultRoot, root);
        EXPECT_TRUE(Utils::DirectoryExists(root));
        std::wstring stored;
        ASSERT_TRUE(ReadRawValue(stored));
        EXPECT_EQ(value, stored);
    }
}

TEST_F(DataRootTest, ValueRoundTrip)
{
    const std::wstring value = L"D:\\教学\\缓存\\";
    ASSERT_TRUE(WriteCacheRootValue(value));
    std::wstring stored;
    ASSERT_TRUE(ReadRawValue(stored));
    EXPECT_EQ(value, stored);
    std::wstring read;
    ASSERT_TRUE(ReadCacheRootValue(read));
    EXPECT_EQ(value, read);
}

TEST_F(DataRootTest, EnsureFolder)
{
    const std::wstring nested = m_temp.File(L"一\\二\\三");
    EXPECT_TRUE(EnsureFolder(nested));
    EXPECT_TRUE(Utils::DirectoryExists(nested));
    EXPECT_TRUE(EnsureFolder(nested + L"\\"));
    EXPECT_TRUE(EnsureFolder(nested)); // already there

    ASSERT_TRUE(m_temp.Write(L"file", "x"));
    EXPECT_FALSE(EnsureFolder(m_temp.File(L"file")));
    EXPECT_FALSE(EnsureFolder(m_temp.File(L"file\\sub")));
    EXPECT_FALSE(EnsureFolder(L""));
}

TEST_F(DataRootTest, DeleteFolderTree)
{
    const std::wstring root = m_temp.File(L"root");
    ASSERT_TRUE(EnsureFolder(root + L"\\SC\\课件"));
    ASSERT_TRUE(EnsureFolder(root + L"\\XT\\content"));
    ASSERT_TRUE(m_temp.Write(L"root\\Olvix.db", "db"));
    ASSERT_TRUE(m_temp.Write(L"root\\SC\\课件\\1.pptx", "pptx"));
    ASSERT_TRUE(m_temp.Write(L"root\\XT\\content\\2.html", "html"));

    // Written as the data root is, with its final backslash.
    EXPECT_TRUE(DeleteFolderTree(root + L"\\"));
    EXPECT_FALSE(Utils::FileExists(root));
    EXPECT_TRUE(Utils::DirectoryExists(m_temp.Path()));

    EXPECT_FALSE(DeleteFolderTree(root));
    EXPECT_FALSE(DeleteFolderTree(L""));
    EXPECT_FALSE(DeleteFolderTree(L"relative\\folder"));
    EXPECT_FALSE(DeleteFolderTree(L"C:\\"));
}

// A link inside the tree goes; what it points to, outside the tree, stays whole. Wine cannot remove a
// link itself (removing one removes its target when that is empty, and fails otherwise): there only the
// link is left and the call reports that the tree is not gone.
TEST_F(DataRootTest, DeleteFolderTreeRemovesLinksWithoutFollowingThem)
{
    const std::wstring outside = m_temp.File(L"outside");
    ASSERT_TRUE(EnsureFolder(outside + L"\\sub"));
    ASSERT_TRUE(m_temp.Write(L"outside\\keep.txt", "keep"));
    ASSERT_TRUE(m_temp.Write(L"outside\\sub\\keep.pptx", "keep"));
    const std::wstring root = m_temp.File(L"root");
    ASSERT_TRUE(EnsureFolder(root + L"\\SC\\课件"));
    ASSERT_TRUE(m_temp.Write(L"root\\Olvix.db", "db"));
    ASSERT_TRUE(m_temp.Write(L"root\\SC\\课件\\1.pptx", "pptx"));
    ASSERT_TRUE(SetFileAttributesW((root + L"\\SC\\课件\\1.pptx").c_str(), FILE_ATTRIBUTE_READONLY));
    const std::wstring link = root + L"\\SC\\链接";
    ASSERT_TRUE(TestSupport::MakeFolderLink(link, outside));
    ASSERT_TRUE(Utils::FileExists(link + L"\\sub\\keep.pptx")) << "the link leads outside the tree";

    const bool deleted = DeleteFolderTree(root + L"\\");
    EXPECT_TRUE(Utils::FileExists(outside + L"\\keep.txt"));
    EXPECT_TRUE(Utils::FileExists(outside + L"\\sub\\keep.pptx"));
    EXPECT_FALSE(Utils::FileExists(root + L"\\Olvix.db"));
    EXPECT_FALSE(Utils::FileExists(root + L"\\SC\\课件"));
    if (TestSupport::IsWine()) {
        EXPECT_FALSE(deleted);
        EXPECT_TRUE(Utils::FileExists(link));
    } else {
        EXPECT_TRUE(deleted);
        EXPECT_FALSE(Utils::FileExists(root));
    }
}
