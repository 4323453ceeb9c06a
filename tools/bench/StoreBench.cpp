// The local store under a classroom's answering load: 60 students answer 40 exercises, one call per
// answer. Five passes: SaveAnswer inserting new answers, SaveAnswer replacing them (phone and card
// answers replace), SetAnswerFlag marking each, then SaveTakenAnswer, as an answering run stores what it
// told a phone it took, for another lesson's answers, new and then replacing: the answer and its set's
// pending state in one savepoint of the copy in memory, and the answer journal's record written to its
// file. Then the in-memory copy is saved to the file. The same work straight through SQLite (prepared
// statements on an in-memory database built from the same script, the taken answer's statements in a
// savepoint and its record committed to a journal file opened as the store opens its own, then a backup
// into a file) is the baseline, measured in the same run. Every figure is the median of several runs.
// Last, one save of a classroom's whole day: how long it takes, how long it holds the store's lock (the
// purge and the copy in memory; every call of every thread waits that long), and what a phone's answer
// (SaveTakenAnswer, one after another) waits while saves run, against the same answers with none running.

#include "datastore/DbManager.h"
#include "datastore/StoreSaver.h"
#include "foundation/StringUtils.h"

#include "tools/bench/BenchStore.h"
#include "tools/bench/BenchTiming.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kStudents = 60;
const int kExercises = 40;
const int kAnswers = kStudents * kExercises;
const int kRuns = 7;
const int kSavesPerRun = 3;
// A classroom's day: this many lessons of the same size.
const int kLessonsPerDay = 6;
// The lock's prober is under way this long before a save starts.
const int kProbeLeadMs = 20;

AnswerInfo MakeAnswer(int student, int exercise, const std::string& lesson, const std::string& sxda)
{
    AnswerInfo answer;
    answer.uid = "student" + std::to_string(student);
    answer.xtid = "exercise" + std::to_string(exercise);
    answer.bjid = "class1";
    answer.sxda = sxda;
    answer.xtlx = "duoxt";
    answer.sksylx = "1";
    answer.jieid = "101";
    answer.kcid = lesson;
    answer.is_true = student % 3 == 0 ? "1" : "0";
    answer.date = "1710469800";
    answer.flag = "0";
    answer.realname = "学生" + std::to_string(student);
    answer.start_time = "1710469700";
    return answer;
}

// The answers of one lesson, built before any clock starts.
std::vector<AnswerInfo> LessonAnswers(const std::string& lesson, const std::string& sxda, const std::string& flag)
{
    std::vector<AnswerInfo> answers;
    for (int exercise = 0; exercise < kExercises; ++exercise) {
        for (int student = 0; student < kStudents; ++student) {
            answers.push_back(MakeAnswer(student, exercise, lesson, sxda));
            answers.back().flag = flag;
        }
    }
    return answers;
}

std::wstring MakeWorkFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"olvix_store_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

struct Figures {
    double insertMs = 0;
    double replaceMs = 0;
    double flagMs = 0;
    double takenMs = 0;
    double takenAgainMs = 0;
    double saveMs = 0;
};

struct Samples {
    std::vector<double> insertMs, replaceMs, flagMs, takenMs, takenAgainMs, saveMs;

    void Add(const Figures& figures)
    {
        insertMs.push_back(figures.insertMs);
        replaceMs.push_back(figures.replaceMs);
        flagMs.push_back(figures.flagMs);
        takenMs.push_back(figures.takenMs);
        takenAgainMs.push_back(figures.takenAgainMs);
        saveMs.push_back(figures.saveMs);
    }

    Figures Medians() const
    {
        return Figures{Bench::Median(insertMs), Bench::Median(replaceMs),    Bench::Median(flagMs),
                       Bench::Median(takenMs),  Bench::Median(takenAgainMs), Bench::Median(saveMs)};
    }
};

struct Work {
    std::vector<AnswerInfo> first = LessonAnswers("lesson1", "B", "0");
    std::vector<AnswerInfo> changed = LessonAnswers("lesson1", "AC", "0");
    std::vector<AnswerInfo> flagged = LessonAnswers("lesson1", "AC", "1");
    // An answering run's answers, of a lesson of their own.
    std::vector<AnswerInfo> taken = LessonAnswers("lesson2", "B", "0");
    std::vector<AnswerInfo> takenAgain = LessonAnswers("lesson2", "AC", "0");
};

// Times the work's phases, in the same order on both sides, through that side's own way of saving an
// answer, setting its flag and saving a taken one.
template<typename Save, typename Flag, typename SaveTaken>
void TimePhases(const Work& work, const Save& save, const Flag& flag, const SaveTaken& saveTaken, Figures& figures)
{
    const auto timed = [](const std::vector<AnswerInfo>& answers, const auto& step) {
        Bench::Stopwatch watch;
        for (const AnswerInfo& answer : answers)
            step(answer);
        return watch.ElapsedMs();
    };
    figures.insertMs = timed(work.first, save);
    figures.replaceMs = timed(work.changed, save);
    figures.flagMs = timed(work.flagged, flag);
    figures.takenMs = timed(work.taken, saveTaken);
    figures.takenAgainMs = timed(work.takenAgain, saveTaken);
}

Figures RunStore(const std::wstring& path, const Work& work)
{
    Figures figures;
    const std::unique_ptr<CDbManager> opened = Bench::OpenFreshStore(path);
    if (!opened)
        return figures;
    CDbManager& store = *opened;
    TimePhases(
        work, [&store](const AnswerInfo& answer) { store.SaveAnswer(answer, true); },
        [&store](const AnswerInfo& answer) { store.SetAnswerFlag(answer); },
        [&store](const AnswerInfo& answer) { store.SaveTakenAnswer(answer); }, figures);
    figures.saveMs = Bench::MedianMs(kSavesPerRun, [&store] { store.Save(); });

    int flagged = 0, total = 0;
    store.CountFlaggedAnswers("exercise0", "class1", "lesson1", "1", flagged, total);
    int correct = 0, taken = 0;
    store.CountCorrectAnswers("exercise0", "class1", "lesson2", "1", correct, taken);
    if (total != kStudents || flagged != kStudents || taken != kStudents)
        std::fprintf(stderr, "store lost answers or flags\n");
    return figures;
}

void Check(int result, sqlite3* db)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE)
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
}

class Prepared {
public:
    Prepared(sqlite3* db, const char* sql) : m_db(db)
    {
        Check(sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr), db);
    }
    ~Prepared() { sqlite3_finalize(m_statement); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    void Bind(int index, const std::string& text)
    {
        sqlite3_bind_text(m_statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    void Bind(int index, int value) { sqlite3_bind_int(m_statement, index, value); }
    // Steps once; the first column of a row that came back, or 0.
    int Step()
    {
        const int result = sqlite3_step(m_statement);
        Check(result, m_db);
        const int value = result == SQLITE_ROW ? sqlite3_column_int(m_statement, 0) : 0;
        sqlite3_reset(m_statement);
        return value;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// The answer journal's file as the store keeps it beside its own: write-ahead, held by its one connection,
// synced at checkpoints only; a record per answer with the answer's columns.
const char* const kJournalPragmas =
    "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE record ("
    "[number] INTEGER NOT NULL, [part] INTEGER NOT NULL, [kind] TEXT NOT NULL, [replace] INTEGER NOT NULL, [day] "
    "TEXT, [uid] TEXT, [xtid] TEXT, [bjid] TEXT, [sxda] TEXT, [xtlx] TEXT, [sksylx] TEXT, [jieid] TEXT, [kcid] TEXT, "
    "[is_true] TEXT, [date] TEXT, [flag] TEXT, [realname] TEXT, [start_time] TEXT, PRIMARY KEY ([number],[part]));";

Figures RunSqlite(const std::wstring& path, const Work& work)
{
    DeleteFileW(path.c_str());
    const std::wstring journalPath = path + L".answers";
    DeleteFileW(journalPath.c_str());
    for (const wchar_t* suffix : {L"-wal", L"-shm"})
        DeleteFileW((journalPath + suffix).c_str());
    Figures figures;
    CppSQLite3DB schema;
    if (!CDbManager::CreateFromScript(schema, ":memory:"))
        return figures;
    sqlite3* db = schema.getHandle();
    sqlite3* journal = nullptr;
    Check(sqlite3_open(Utils::WideToUtf8(journalPath).c_str(), &journal), journal);
    Check(sqlite3_exec(journal, kJournalPragmas, nullptr, nullptr, nullptr), journal);
    {
        Prepared count(db,
                       "SELECT COUNT(*) FROM exercise_answer WHERE uid=?1 AND xtid=?2 AND bjid=?3 AND kcid=?4 "
                       "AND sksylx=?5;");
        Prepared insert(db,
                        "INSERT INTO exercise_answer (uid,xtid,bjid,sxda,xtlx,sksylx,jieid,kcid,is_true,date,"
                        "flag,realname,start_time) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13);");
        Prepared update(db,
                        "UPDATE exercise_answer SET sxda=?1,xtlx=?2,jieid=?3,date=?4,is_true=?5,flag=?6,"
                        "realname=?7,start_time=?8 WHERE uid=?9 AND xtid=?10 AND bjid=?11 AND kcid=?12 AND "
                        "sksylx=?13;");
        Prepared flag(db,
                      "UPDATE exercise_answer SET flag=?1 WHERE uid=?2 AND xtid=?3 AND bjid=?4 AND kcid=?5 AND "
                      "sksylx=?6;");

        auto save = [&](const AnswerInfo& a) {
            const std::string* key[] = {&a.uid, &a.xtid, &a.bjid, &a.kcid, &a.sksylx};
            for (int i = 0; i < 5; ++i)
                count.Bind(i + 1, *key[i]);
            if (count.Step() == 0) {
                const std::string* values[] = {&a.uid,    &a.xtid,     &a.bjid,      &a.sxda,    &a.xtlx,
                                               &a.sksylx, &a.jieid,    &a.kcid,      &a.is_true, &a.date,
                                               &a.flag,   &a.realname, &a.start_time};
                for (int i = 0; i < 13; ++i)
                    insert.Bind(i + 1, *values[i]);
                insert.Step();
            } else {
                const std::string* values[] = {&a.sxda, &a.xtlx,     &a.jieid,      &a.date, &a.is_true,
                                               &a.flag, &a.realname, &a.start_time, &a.uid,  &a.xtid,
                                               &a.bjid, &a.kcid,     &a.sksylx};
                for (int i = 0; i < 13; ++i)
                    update.Bind(i + 1, *values[i]);
                update.Step();
            }
        };

        // A taken answer: the answer and its set's pending state in one savepoint, then its journal record.
        Prepared markUnsent(db,
                            "UPDATE upd_answer SET status='1',date=?1 WHERE xtid=?2 AND bjid=?3 AND kcid=?4 AND "
                            "sksylx=?5 AND status IS NOT '1';");
        Prepared addUnsent(db,
                           "INSERT INTO upd_answer (xtid,bjid,kcid,sksylx,date,status) SELECT ?2,?3,?4,?5,?1,'1' "
                           "WHERE NOT EXISTS (SELECT 1 FROM upd_answer WHERE xtid=?2 AND bjid=?3 AND kcid=?4 AND "
                           "sksylx=?5);");
        Prepared begin(journal, "BEGIN IMMEDIATE;");
        Prepared commit(journal, "COMMIT;");
        Prepared record(journal,
                        "INSERT OR REPLACE INTO record (uid,xtid,bjid,sxda,xtlx,sksylx,jieid,kcid,is_true,date,flag,"
                        "realname,start_time,number,part,kind,replace,day) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,"
                        "?11,?12,?13,?14,0,'taken',1,?15);");
        const std::string day = "1710432000";
        int number = 0;
        auto saveTaken = [&](const AnswerInfo& a) {
            Check(sqlite3_exec(db, "SAVEPOINT taken_answer;", nullptr, nullptr, nullptr), db);
            save(a);
            const std::string* set[] = {&day, &a.xtid, &a.bjid, &a.kcid, &a.sksylx};
            for (Prepared* statement : {&markUnsent, &addUnsent}) {
                for (int i = 0; i < 5; ++i)
                    statement->Bind(i + 1, *set[i]);
                statement->Step();
            }
            Check(sqlite3_exec(db, "RELEASE taken_answer;", nullptr, nullptr, nullptr), db);
            begin.Step();
            const std::string* values[] = {&a.uid,  &a.xtid,    &a.bjid, &a.sxda, &a.xtlx,     &a.sksylx,    &a.jieid,
                                           &a.kcid, &a.is_true, &a.date, &a.flag, &a.realname, &a.start_time};
            for (int i = 0; i < 13; ++i)
                record.Bind(i + 1, *values[i]);
            record.Bind(14, ++number);
            record.Bind(15, day);
            record.Step();
            commit.Step();
        };

        auto setFlag = [&](const AnswerInfo& a) {
            const std::string* values[] = {&a.flag, &a.uid, &a.xtid, &a.bjid, &a.kcid, &a.sksylx};
            for (int i = 0; i < 6; ++i)
                flag.Bind(i + 1, *values[i]);
            flag.Step();
        };
        TimePhases(work, save, setFlag, saveTaken, figures);
    }
    // Closed after its statements, which the block above finalised.
    sqlite3_close(journal);

    const std::string utf8Path = Utils::WideToUtf8(path);
    figures.saveMs = Bench::MedianMs(kSavesPerRun, [&] {
        sqlite3* file = nullptr;
        Check(sqlite3_open(utf8Path.c_str(), &file), file);
        sqlite3_backup* backup = sqlite3_backup_init(file, "main", db, "main");
        if (backup != nullptr) {
            sqlite3_backup_step(backup, -1);
            Check(sqlite3_backup_finish(backup), file);
        }
        sqlite3_close(file);
    });
    return figures;
}

// One save of a store that holds a classroom's whole day of answers: the whole save, the store's lock
// alone (the purge and the copy in memory; the file is written without it) and what a phone's answer
// waits while saves run.
struct DaySave {
    double saveMs = 0;
    double lockMs = 0;
    // SaveTakenAnswer's durations while saves run, and in windows with none running.
    std::vector<double> answerDuringMs, answerAloneMs;
};

// Runs `work` on a thread of its own while `during` runs `times` times; `work` gets the flag that says
// when to stop.
template<typename Work, typename During> void Beside(Work&& work, During&& during, int times)
{
    std::atomic<bool> stop{false};
    std::thread side([&] { work(stop); });
    for (int run = 0; run < times; ++run)
        during();
    stop = true;
    side.join();
}

DaySave MeasureDaySave(const std::wstring& path)
{
    DaySave figures;
    const std::unique_ptr<CDbManager> opened = Bench::OpenFreshStore(path);
    if (!opened)
        return figures;
    CDbManager& store = *opened;
    for (int lesson = 1; lesson <= kLessonsPerDay; ++lesson) {
        for (const AnswerInfo& answer : LessonAnswers("lesson" + std::to_string(lesson), "AC", "0"))
            store.SaveAnswer(answer, true);
    }
    figures.saveMs = Bench::MedianMs(kRuns, [&store] { store.Save(); });

    // Any call of the store waits for its lock: the longest such wait during a save is the span the save
    // holds it. Asked one after another, so that a call is waiting when the save takes the lock.
    std::vector<double> lockMs;
    for (int run = 0; run < kRuns; ++run) {
        double longest = 0;
        Beside(
            [&](std::atomic<bool>& stop) {
                while (!stop) {
                    Bench::Stopwatch watch;
                    store.IsOpened();
                    longest = std::max(longest, watch.ElapsedMs());
                }
            },
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(kProbeLeadMs));
                store.Save();
            },
            1);
        lockMs.push_back(longest);
    }
    figures.lockMs = Bench::Median(lockMs);

    // A class answering an exercise after another, each answer its own call, while saves run; then the same
    // answers with no save running.
    int exercise = 0;
    auto answer = [&](std::atomic<bool>& stop, std::vector<double>& durations) {
        for (int student = 0; !stop; student = (student + 1) % kStudents) {
            exercise += student == 0 ? 1 : 0;
            AnswerInfo taken = MakeAnswer(student, exercise, "lesson9", "B");
            Bench::Stopwatch watch;
            store.SaveTakenAnswer(taken);
            durations.push_back(watch.ElapsedMs());
        }
    };
    Beside([&](std::atomic<bool>& stop) { answer(stop, figures.answerDuringMs); }, [&] { store.Save(); }, kRuns);
    // The store's own saver writes the file CStoreSaver::kGatherMs after answers changed it: the answers
    // with no save running come in windows shorter than that, each once the saver has written the ones
    // before.
    const auto window = std::chrono::milliseconds(CStoreSaver::kGatherMs / 2);
    for (int run = 0; run < kRuns; ++run) {
        std::this_thread::sleep_for(std::chrono::milliseconds(CStoreSaver::kGatherMs) +
                                    std::chrono::duration<double, std::milli>(2 * figures.saveMs));
        Beside([&](std::atomic<bool>& stop) { answer(stop, figures.answerAloneMs); },
               [&] { std::this_thread::sleep_for(window); }, 1);
    }
    return figures;
}

double Percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, static_cast<size_t>(fraction * samples.size()))];
}

double Ratio(double store, double direct)
{
    return direct > 0 ? store / direct : 0;
}

} // namespace

int main()
{
    const std::wstring folder = MakeWorkFolder();
    const std::wstring storePath = folder + L"\\Olvix.db";
    const std::wstring sqlitePath = folder + L"\\baseline.db";

    const Work work;
    Samples storeSamples;
    Samples sqliteSamples;
    for (int run = 0; run < kRuns; ++run) {
        storeSamples.Add(RunStore(storePath, work));
        sqliteSamples.Add(RunSqlite(sqlitePath, work));
    }
    const Figures store = storeSamples.Medians();
    const Figures sqlite = sqliteSamples.Medians();
    const DaySave day = MeasureDaySave(storePath);

    std::printf("%d answers (%d students x %d exercises) per pass, one call each; medians of %d runs\n", kAnswers,
                kStudents, kExercises, kRuns);
    std::printf("%-22s %14s %16s %8s\n", "", "CDbManager", "SQLite directly", "ratio");
    struct Line {
        const char* name;
        double storeMs, sqliteMs;
    } lines[] = {
        {"SaveAnswer, new", store.insertMs, sqlite.insertMs},
        {"SaveAnswer, replacing", store.replaceMs, sqlite.replaceMs},
        {"SetAnswerFlag", store.flagMs, sqlite.flagMs},
        {"SaveTakenAnswer, new", store.takenMs, sqlite.takenMs},
        {"SaveTakenAnswer, again", store.takenAgainMs, sqlite.takenAgainMs},
    };
    for (const Line& line : lines) {
        std::printf("%-22s %8.2f us/op %10.2f us/op %7.2fx\n", line.name, 1000.0 * line.storeMs / kAnswers,
                    1000.0 * line.sqliteMs / kAnswers, Ratio(line.storeMs, line.sqliteMs));
    }
    std::printf("%-22s %11.2f ms %13.2f ms %7.2fx\n", "save of the copy", store.saveMs, sqlite.saveMs,
                Ratio(store.saveMs, sqlite.saveMs));
    std::printf("one save of a classroom's day (%d lessons, %d answers) takes %.2f ms and holds the store's lock "
                "(the purge and the copy) %.2f ms\n",
                kLessonsPerDay, kLessonsPerDay * kAnswers, day.saveMs, day.lockMs);
    std::printf("a phone's answer (SaveTakenAnswer, one after another) while %d saves run: p50 %.2f ms, p99 %.2f ms, "
                "longest %.2f ms (%u answers); with none running: p50 %.2f ms, p99 %.2f ms, longest %.2f ms (%u)\n",
                kRuns, Percentile(day.answerDuringMs, 0.5), Percentile(day.answerDuringMs, 0.99),
                Percentile(day.answerDuringMs, 1.0), static_cast<unsigned>(day.answerDuringMs.size()),
                Percentile(day.answerAloneMs, 0.5), Percentile(day.answerAloneMs, 0.99),
                Percentile(day.answerAloneMs, 1.0), static_cast<unsigned>(day.answerAloneMs.size()));

    // Each database and the answer journal beside it, with the journal's write-ahead files.
    for (const std::wstring& path : {storePath, sqlitePath}) {
        for (const wchar_t* suffix : {L"", L".answers", L".answers-wal", L".answers-shm"})
            DeleteFileW((path + suffix).c_str());
    }
    RemoveDirectoryW(folder.c_str());
    return 0;
}
