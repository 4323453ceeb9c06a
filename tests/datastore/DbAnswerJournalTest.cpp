// What a classroom cannot get back is on the disk when the store's call returns: an answer told it was
// taken with its set's pending state, an upload the web service took. Each case copies the data folder
// as a killed program leaves it (the store still running, nothing saved since) and opens a store on the
// copy: what it finds is what a restart would find.

#include "tests/datastore/StoreFixture.h"

#include "datastore/AnswerJournal.h"
#include "datastore/QuestionTypes.h"
#include "foundation/StringUtils.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace StoreTesting;

namespace {

// Only ends a test whose store never gets there; a machine ten times slower still finishes far sooner.
const auto kHangBound = std::chrono::seconds(60);

// The files a store leaves beside its data file, which a kill leaves as they are.
const wchar_t* const kStoreFiles[] = {L"", L"-journal", L".answers", L".answers-wal"};

class DbAnswerJournalTest : public StoreTest {
protected:
    // The data folder as the program would leave it killed now, copied into `into`.
    void CopyAsKilled(const TestSupport::TempFolder& into, const wchar_t* const* files, std::size_t count) const
    {
        for (std::size_t i = 0; i < count; ++i) {
            const std::wstring from = m_dbPath + files[i];
            if (GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES)
                ASSERT_TRUE(CopyFileW(from.c_str(), (into.File(L"Olvix.db") + files[i]).c_str(), FALSE));
        }
    }

    // A store opened on the data folder as a kill now would leave it.
    std::unique_ptr<CDbManager> RestartedAfterAKill()
    {
        CopyAsKilled(m_killed, kStoreFiles, std::size(kStoreFiles));
        return std::make_unique<CDbManager>(m_killed.File(L"Olvix.db"));
    }

    static std::string UploadState(CDbManager& store, const std::string& xtid)
    {
        XtAnswerStateList pending;
        EXPECT_TRUE(store.LoadAnswerUploadStates(pending));
        for (const auto& state : pending) {
            if (state->xtid == xtid)
                return state->status;
        }
        return "not pending";
    }

    static AnswerList Answers(CDbManager& store, const std::string& xtid)
    {
        AnswerList answers;
        EXPECT_TRUE(store.LoadAnswersByIds(xtid, "c1", "k1", "1", answers));
        return answers;
    }

    template<class Condition> static bool WaitFor(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + kHangBound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    TestSupport::TempFolder m_killed;
};

// Every path that tells a student "taken" stores through the same call: a phone's letters, a written
// answer's photo, a card or device key, the service's polls (which keep a stored answer they repeat).
TEST_F(DbAnswerJournalTest, ATakenAnswerAndItsPendingSetOutliveAKillRightAfterTheCall)
{
    struct Case {
        const char* path;
        std::string xtlx;
        std::string sxda;
        bool replace;
        // An answer the store held before the call (a poll repeating it, a phone changing it).
        std::string before;
        std::string kept;
    } cases[] = {
        {"a phone's letters", QuestionType::kSingleChoice, "B", true, "", "B"},
        {"a phone changing its answer", QuestionType::kSingleChoice, "C", true, "A", "C"},
        {"a written answer's photo", QuestionType::kOpen, "C:\\photos\\s1-1.jpg", true, "", "C:\\photos\\s1-1.jpg"},
        {"a card or device key", QuestionType::kMultipleChoice, "ABD", true, "", "ABD"},
        {"a poll's new answer", QuestionType::kSingleChoice, "D", false, "", "D"},
        {"a poll repeating a stored answer", QuestionType::kSingleChoice, "D", false, "A", "A"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string xtid = "x" + std::to_string(++n);
        if (!c.before.empty()) {
            AnswerInfo before = MakeAnswer("s1", xtid, "k1", "1", c.before);
            before.xtlx = c.xtlx;
            ASSERT_TRUE(m_store->SaveAnswer(before, true));
            ASSERT_TRUE(m_store->Save());
        }
        AnswerInfo answer = MakeAnswer("s1", xtid, "k1", "1", c.sxda);
        answer.xtlx = c.xtlx;
        ASSERT_TRUE(m_store->SaveTakenAnswer(answer, c.replace));

        std::unique_ptr<CDbManager> restarted = RestartedAfterAKill();
        const AnswerList kept = Answers(*restarted, xtid);
        ASSERT_EQ(1u, kept.size());
        EXPECT_EQ(c.kept, kept[0]->sxda);
        EXPECT_EQ("1", UploadState(*restarted, xtid)) << "its set waits to be sent";
        restarted.reset();
        TestSupport::RemoveTree(m_killed.Path());
        CreateDirectoryW(m_killed.Path().c_str(), nullptr);
    }
}

// The web service took a run's answers and the pictures of a written answer: a kill right after finds
// them sent, so the restarted program sends neither again.
TEST_F(DbAnswerJournalTest, AnUploadTheServiceTookIsMarkedSentAcrossAKillRightAfterIt)
{
    AnswerInfo choice = MakeAnswer("s1", "x1", "k1", "1", "A");
    AnswerInfo written = MakeAnswer("s2", "x2", "k1", "1", "C:\\photos\\s2-1.jpg");
    written.xtlx = QuestionType::kOpen;
    ASSERT_TRUE(m_store->SaveTakenAnswer(choice));
    ASSERT_TRUE(m_store->SaveTakenAnswer(written));
    ASSERT_TRUE(m_store->Save());

    AnswerList posted = Answers(*m_store, "x1");
    ASSERT_TRUE(m_store->MarkAnswerSetSent(posted, DayKey(0)));
    ASSERT_TRUE(m_store->SetAnswerMarked(written));

    std::unique_ptr<CDbManager> restarted = RestartedAfterAKill();
    EXPECT_EQ("not pending", UploadState(*restarted, "x1")) << "the run is sent";
    AnswerList unsentPictures;
    ASSERT_TRUE(restarted->LoadUnmarkedOpenAnswers(unsentPictures));
    EXPECT_TRUE(unsentPictures.empty()) << "the pictures are sent";
}

// A file written after a record carries the record's number: a kill between that write and the
// journal's forgetting it gives the record back, and the file's later changes (the teacher cleared the
// run) are not undone by it.
TEST_F(DbAnswerJournalTest, ARecordTheFileHoldsIsNotAppliedAgainOverLaterChanges)
{
    NoticeRecorder notices;
    // Held, the file keeps the saver from writing it and so the journal from forgetting the record.
    auto reader = OpenRaw(m_dbPath);
    reader->execDML("BEGIN; SELECT COUNT(*) FROM exercise_answer;");
    ASSERT_TRUE(m_store->SaveTakenAnswer(MakeAnswer("s1", "x1", "k1", "1", "A")));
    const wchar_t* const journalFiles[] = {L".answers", L".answers-wal"};
    CopyAsKilled(m_killed, journalFiles, std::size(journalFiles));
    reader->execDML("COMMIT;");
    reader.reset();
    ASSERT_EQ(1,
              OpenRaw(CAnswerJournal::PathFor(m_killed.File(L"Olvix.db")))->execScalar("SELECT COUNT(*) FROM record;"));
    ASSERT_TRUE(m_store->DeleteAnswersByIds("x1", "c1", "k1", "1"));
    ASSERT_TRUE(m_store->Save());
    ASSERT_TRUE(CopyFileW(m_dbPath.c_str(), m_killed.File(L"Olvix.db").c_str(), FALSE));

    CDbManager restarted(m_killed.File(L"Olvix.db"));
    EXPECT_TRUE(Answers(restarted, "x1").empty()) << "the cleared run stays cleared";
}

// A class answering at once: every caller returns with its own answer on the disk, whatever write it
// shared.
TEST_F(DbAnswerJournalTest, AClassAnsweringAtOnceIsAllOnTheDiskWhenEachCallReturns)
{
    const int kClass = 60;
    std::atomic<int> kept{0};
    std::vector<std::thread> phones;
    for (int i = 0; i < kClass; ++i) {
        phones.emplace_back([this, i, &kept] {
            if (m_store->SaveTakenAnswer(MakeAnswer("s" + std::to_string(i), "x1", "k1", "1", "B")))
                ++kept;
        });
    }
    for (std::thread& phone : phones)
        phone.join();
    ASSERT_EQ(kClass, kept.load());

    std::unique_ptr<CDbManager> restarted = RestartedAfterAKill();
    EXPECT_EQ(static_cast<std::size_t>(kClass), Answers(*restarted, "x1").size());
}

// A state write that fails leaves nothing of the answer: a student is told "not taken" and the store
// holds no answer without its pending state, in memory or on the disk.
TEST_F(DbAnswerJournalTest, AFailingStateWriteStoresNothingOfTheAnswer)
{
    ChangeFileAndReopen("CREATE TRIGGER refuse_states BEFORE INSERT ON upd_answer BEGIN "
                        "SELECT RAISE(ABORT, 'state refused'); END;");
    EXPECT_ANY_THROW(m_store->SaveTakenAnswer(MakeAnswer("s1", "x1", "k1", "1", "A")));
    EXPECT_EQ(0, m_store->CountAnswers("x1", "c1", "k1", "1"));
    std::unique_ptr<CDbManager> restarted = RestartedAfterAKill();
    EXPECT_EQ(0, restarted->CountAnswers("x1", "c1", "k1", "1"));
}

// A journal another program holds cannot be opened: each answer is then saved with the whole file before
// the call returns, and the teacher is told once.
TEST_F(DbAnswerJournalTest, WithoutAJournalTheAnswerIsInTheFileBeforeTheCallReturns)
{
    NoticeRecorder notices;
    CloseStore();
    auto holder = OpenRaw(CAnswerJournal::PathFor(m_dbPath));
    holder->execDML("BEGIN IMMEDIATE;");
    OpenStore();
    ASSERT_TRUE(m_store->SaveTakenAnswer(MakeAnswer("s1", "x1", "k1", "1", "A")));
    ASSERT_TRUE(m_store->SaveTakenAnswer(MakeAnswer("s2", "x1", "k1", "1", "B")));
    EXPECT_EQ(2, FileScalar("SELECT COUNT(*) FROM exercise_answer WHERE [xtid]='x1';"));
    EXPECT_EQ(1, FileScalar("SELECT COUNT(*) FROM upd_answer WHERE [xtid]='x1' AND [status]='1';"));
    ASSERT_EQ(1u, notices.Notices().size()) << "told once, not per answer";
    EXPECT_NE(std::wstring::npos, notices.Notices()[0].find(CAnswerJournal::PathFor(m_dbPath)));
    holder->execDML("ROLLBACK;");
}

// The saver tries a failed save again until it writes: an answer taken while another program holds the
// file reaches it once the file is free, with nobody saving. The teacher is told as the save fails, and
// the notice is no longer current once a save has written.
TEST_F(DbAnswerJournalTest, TheSaverWritesTheFileOnceAHeldFileIsFreeAndToldOnlyWhileItFails)
{
    NoticeRecorder notices;
    ASSERT_TRUE(m_store->Save());
    auto reader = OpenRaw(m_dbPath);
    reader->execDML("BEGIN; SELECT COUNT(*) FROM exercise_answer;");
    ASSERT_TRUE(m_store->SaveTakenAnswer(MakeAnswer("s1", "x1", "k1", "1", "A")));

    ASSERT_TRUE(WaitFor([&] { return !notices.Notices().empty(); })) << "told as the saver's save fails";
    const std::wstring told = notices.Notices().front();
    EXPECT_TRUE(m_store->IsNoticeCurrent(told));
    reader->execDML("COMMIT;");
    reader.reset();

    ASSERT_TRUE(WaitFor([&] { return FileScalar("SELECT COUNT(*) FROM exercise_answer;") == 1; }))
        << "the saver tried again once the file was free";
    ASSERT_TRUE(WaitFor([&] { return !m_store->IsNoticeCurrent(told); })) << "a notice shown late is dropped";
    EXPECT_EQ(1u, notices.Notices().size());
}

// Nobody saves: the store's saver writes a taken answer into the file soon, and the journal forgets it.
TEST_F(DbAnswerJournalTest, TheSaverWritesTakenAnswersIntoTheFileAndTheJournalForgetsThem)
{
    ASSERT_TRUE(m_store->SaveTakenAnswer(MakeAnswer("s1", "x1", "k1", "1", "A")));
    ASSERT_TRUE(WaitFor([&] { return FileScalar("SELECT COUNT(*) FROM exercise_answer WHERE [uid]='s1';") == 1; }));
    EXPECT_EQ(1, FileScalar("SELECT COUNT(*) FROM upd_answer WHERE [status]='1';"));
    // The store holds its journal alone: a copy of it is read.
    const wchar_t* const journalFiles[] = {L".answers", L".answers-wal"};
    ASSERT_TRUE(WaitFor([&] {
        CopyAsKilled(m_killed, journalFiles, std::size(journalFiles));
        return OpenRaw(CAnswerJournal::PathFor(m_killed.File(L"Olvix.db")))
                   ->execScalar("SELECT COUNT(*) FROM record;") == 0;
    }));
}

} // namespace
