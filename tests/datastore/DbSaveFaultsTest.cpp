// Saves of the in-memory copy that meet a data file another program holds, or a file that cannot be
// written: the program is not held up, the copy in memory stays, the user is told once per failure,
// and the next save that works writes everything.

#include "tests/datastore/StoreFixture.h"

#include "foundation/StringUtils.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace StoreTesting;

namespace {

// Half the wrapper's own minute of waiting, and a hundred times the tick's own wait for the file: a save
// that took the minute fails it, a busy machine does not.
const double kTickSaveBoundMs = 30000;

class DbSaveFaultsTest : public StoreTest {
protected:
    void SaveAnswers(int first, int count)
    {
        for (int i = first; i < first + count; ++i)
            ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s" + std::to_string(i), "x1", "k1", "1", "A"), true));
    }

    int AnswersInFile() { return FileScalar("SELECT COUNT(*) FROM exercise_answer;"); }

    // A read transaction of another connection on the data file, as a backup or virus scanner holds it.
    std::unique_ptr<CppSQLite3DB> HoldReadLock()
    {
        auto reader = OpenRaw(m_dbPath);
        reader->execDML("BEGIN; SELECT COUNT(*) FROM exercise_answer;");
        return reader;
    }

    NoticeRecorder m_notices;
};

TEST_F(DbSaveFaultsTest, AHeldFileMakesTheSaveGiveUpSoonAndALaterSaveWritesEverything)
{
    SaveAnswers(0, 3);
    ASSERT_TRUE(m_store->Save());
    auto reader = HoldReadLock();
    SaveAnswers(3, 2);

    for (int tick = 0; tick < 2; ++tick) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(m_store->Save());
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(elapsedMs, kTickSaveBoundMs);
    }
    const std::wstring error = m_store->GetLastErrorText();
    EXPECT_NE(std::wstring::npos, error.find(m_dbPath)) << Utils::WideToUtf8(error);
    EXPECT_NE(std::wstring::npos, error.find(L"SQLITE_BUSY")) << Utils::WideToUtf8(error);
    ASSERT_EQ(1u, m_notices.Notices().size()) << "told once, not at every tick";
    EXPECT_NE(std::wstring::npos, m_notices.Notices()[0].find(m_dbPath));
    EXPECT_EQ(5, m_store->CountAnswers("x1", "c1", "k1", "1"));

    reader->execDML("COMMIT;");
    EXPECT_EQ(3, AnswersInFile());
    reader.reset();
    ASSERT_TRUE(m_store->Save()) << Utils::WideToUtf8(m_store->GetLastErrorText());
    EXPECT_EQ(5, AnswersInFile());
    EXPECT_EQ(1u, m_notices.Notices().size());
}

// The save at exit is the session's last chance: it outwaits a lock the tick's save gives up on.
TEST_F(DbSaveFaultsTest, TheExitSaveWaitsLongerForAHeldFile)
{
    SaveAnswers(0, 4);
    auto reader = HoldReadLock();
    std::thread release([&reader] {
        Sleep(1000);
        reader->execDML("COMMIT;");
    });
    CloseStore();
    release.join();
    reader.reset();
    EXPECT_EQ(4, AnswersInFile());
    EXPECT_TRUE(m_notices.Notices().empty());
}

TEST_F(DbSaveFaultsTest, AFileThatCannotBeWrittenIsToldOncePerFailure)
{
    HANDLE held = INVALID_HANDLE_VALUE;
    struct Case {
        const char* name;
        std::function<void(const std::wstring&)> breakFile;
        std::function<void(const std::wstring&)> mendFile;
    } cases[] = {
        {"a folder in the file's place",
         [](const std::wstring& path) {
             DeleteFileW(path.c_str());
             CreateDirectoryW(path.c_str(), nullptr);
         },
         [](const std::wstring& path) { RemoveDirectoryW(path.c_str()); }},
        // (A drive taken away would take the answer journal beside the file with it, which the store keeps
        // open: the folder itself cannot go while the store runs.)
        {"the file opened by another program that shares nothing",
         [&held](const std::wstring& path) {
             // The store's saver may be writing the file at this moment: its open is waited out.
             const ULONGLONG deadline = GetTickCount64() + 60000;
             for (;;) {
                 held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                 if (held != INVALID_HANDLE_VALUE || GetTickCount64() > deadline)
                     break;
                 Sleep(20);
             }
             ASSERT_NE(INVALID_HANDLE_VALUE, held);
         },
         [&held](const std::wstring&) { CloseHandle(held); }},
    };
    int saved = 0;
    std::size_t told = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_store->Save());
        c.breakFile(m_dbPath);
        SaveAnswers(saved, 2);
        saved += 2;
        EXPECT_FALSE(m_store->Save());
        EXPECT_FALSE(m_store->Save());
        ++told;
        ASSERT_EQ(told, m_notices.Notices().size()) << "told once, not at every tick";
        const std::wstring notice = m_notices.Notices().back();
        EXPECT_NE(std::wstring::npos, notice.find(m_dbPath)) << Utils::WideToUtf8(notice);
        EXPECT_NE(std::wstring::npos, m_store->GetLastErrorText().find(m_dbPath));

        c.mendFile(m_dbPath);
        ASSERT_TRUE(m_store->Save()) << Utils::WideToUtf8(m_store->GetLastErrorText());
        EXPECT_EQ(saved, AnswersInFile());

        // Failing again after a save that worked is news again.
        c.breakFile(m_dbPath);
        EXPECT_FALSE(m_store->Save());
        ++told;
        EXPECT_EQ(told, m_notices.Notices().size());
        c.mendFile(m_dbPath);
    }
}

} // namespace
