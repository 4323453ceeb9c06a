// The store shared by several threads while its save timer runs in the creating thread's message loop.

#include "tests/datastore/StoreFixture.h"

#include "foundation/StringUtils.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace StoreTesting;

namespace {

class DbConcurrencyTest : public StoreTest {
protected:
    // Looks at the clock after each message: a save that takes longer than the timer's interval (a loaded
    // machine's disk) finds the next tick due at once, so a queue that is never empty must not hold the loop.
    void PumpMessagesFor(DWORD milliseconds)
    {
        const ULONGLONG start = GetTickCount64();
        while (GetTickCount64() - start < milliseconds) {
            MSG message;
            if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            else
                Sleep(1);
        }
    }
};

TEST_F(DbConcurrencyTest, WritersAndReadersLoseNothingWhileTheTimerSaves)
{
    // A save every 20 ms.
    ChangeFileAndReopen("DELETE FROM option; INSERT INTO option VALUES (30, 30, 20);");
    ASSERT_TRUE(m_store->IsInMemory());

    const int writerCount = 4;
    const int answersPerWriter = 50;
    std::atomic<int> writersDone{0};
    std::atomic<int> failures{0};
    std::atomic<bool> readingDone{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < writerCount; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < answersPerWriter; ++i) {
                AnswerInfo answer = MakeAnswer("w" + std::to_string(w) + "-" + std::to_string(i),
                                               "x" + std::to_string(i % 10), "k1", "1", "A");
                try {
                    if (!m_store->SaveAnswer(answer, true))
                        ++failures;
                    if (!m_store->HasStudentAnswer(answer.uid, answer.xtid, "c1", "k1", "1"))
                        ++failures;
                } catch (const CppSQLite3Exception&) {
                    ++failures;
                }
            }
            ++writersDone;
        });
    }
    threads.emplace_back([&] {
        int last = 0;
        while (!readingDone) {
            int total = 0;
            for (int x = 0; x < 10; ++x)
                total += m_store->CountAnswers("x" + std::to_string(x), "c1", "k1", "1");
            if (total < last)
                ++failures;
            last = total;
        }
    });

    while (writersDone < writerCount)
        PumpMessagesFor(5);
    readingDone = true;
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(0, failures.load()) << Utils::WideToUtf8(m_store->GetLastErrorText());
    EXPECT_EQ(std::wstring::npos, m_store->GetLastErrorText().find(L"locked"));
    int total = 0;
    for (int x = 0; x < 10; ++x)
        total += m_store->CountAnswers("x" + std::to_string(x), "c1", "k1", "1");
    EXPECT_EQ(writerCount * answersPerWriter, total);

    // The timer alone brings the last rows into the file; the bound only ends a test that would hang.
    int inFile = 0;
    for (int waited = 0; waited < 120000 && inFile != writerCount * answersPerWriter; waited += 50) {
        PumpMessagesFor(50);
        inFile = FileScalar("SELECT COUNT(*) FROM exercise_answer;");
    }
    EXPECT_EQ(writerCount * answersPerWriter, inFile);
}

} // namespace
