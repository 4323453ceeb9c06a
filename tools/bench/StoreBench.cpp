// The local store under a classroom's answering load: 60 students answer 40 exercises, one call per
// answer. Three passes: SaveAnswer inserting new answers, SaveAnswer replacing them (phone and card
// answers replace), SetAnswerFlag marking each. Then the in-memory copy is saved to the file. The same
// work straight through SQLite (prepared statements on an in-memory database built from the same
// script, then a backup into a file) is the baseline, measured in the same run. Every figure is the
// median of several runs. Last, how long one save of a classroom's whole day holds the store's lock:
// every call of every thread waits that long.

#include "datastore/DbManager.h"
#include "foundation/StringUtils.h"

#include "tools/bench/BenchStore.h"
#include "tools/bench/BenchTiming.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kStudents = 60;
const int kExercises = 40;
const int kAnswers = kStudents * kExercises;
const int kRuns = 7;
const int kSavesPerRun = 3;
// A classroom's day: this many lessons of the same size.
const int kLessonsPerDay = 6;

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
    double saveMs = 0;
};

struct Samples {
    std::vector<double> insertMs, replaceMs, flagMs, saveMs;

    void Add(const Figures& figures)
    {
        insertMs.push_back(figures.insertMs);
        replaceMs.push_back(figures.replaceMs);
        flagMs.push_back(figures.flagMs);
        saveMs.push_back(figures.saveMs);
    }

    Figures Medians() const
    {
        return Figures{Bench::Median(insertMs), Bench::Median(replaceMs), Bench::Median(flagMs), Bench::Median(saveMs)};
    }
};

struct Work {
    std::vector<AnswerInfo> first = LessonAnswers("lesson1", "B", "0");
    std::vector<AnswerInfo> changed = LessonAnswers("lesson1", "AC", "0");
    std::vector<AnswerInfo> flagged = LessonAnswers("lesson1", "AC", "1");
};

Figures RunStore(const std::wstring& path, const Work& work)
{
    Figures figures;
    const std::unique_ptr<CDbManager> opened = Bench::OpenFreshStore(path);
    if (!opened)
        return figures;
    CDbManager& store = *opened;
    Bench::Stopwatch watch;
    for (const AnswerInfo& answer : work.first)
        store.SaveAnswer(answer, true);
    figures.insertMs = watch.ElapsedMs();
    watch.Restart();
    for (const AnswerInfo& answer : work.changed)
        store.SaveAnswer(answer, true);
    figures.replaceMs = watch.ElapsedMs();
    watch.Restart();
    for (const AnswerInfo& answer : work.flagged)
        store.SetAnswerFlag(answer);
    figures.flagMs = watch.ElapsedMs();
    figures.saveMs = Bench::MedianMs(kSavesPerRun, [&store] { store.Save(); });

    int flagged = 0, total = 0;
    store.CountFlaggedAnswers("exercise0", "class1", "lesson1", "1", flagged, total);
    if (total != kStudents || flagged != kStudents)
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

Figures RunSqlite(const std::wstring& path, const Work& work)
{
    DeleteFileW(path.c_str());
    Figures figures;
    CppSQLite3DB schema;
    if (!CDbManager::CreateFromScript(schema, ":memory:"))
        return figures;
    sqlite3* db = schema.getHandle();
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

        Bench::Stopwatch watch;
        for (const AnswerInfo& answer : work.first)
            save(answer);
        figures.insertMs = watch.ElapsedMs();
        watch.Restart();
        for (const AnswerInfo& answer : work.changed)
            save(answer);
        figures.replaceMs = watch.ElapsedMs();
        watch.Restart();
        for (const AnswerInfo& a : work.flagged) {
            const std::string* values[] = {&a.flag, &a.uid, &a.xtid, &a.bjid, &a.kcid, &a.sksylx};
            for (int i = 0; i < 6; ++i)
                flag.Bind(i + 1, *values[i]);
            flag.Step();
        }
        figures.flagMs = watch.ElapsedMs();
    }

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

// One save of a store that holds a classroom's whole day of answers; the save holds the store's lock
// from its purge to the end of the copy.
double DaySaveMs(const std::wstring& path)
{
    DeleteFileW(path.c_str());
    CDbManager store(path);
    for (int lesson = 1; lesson <= kLessonsPerDay; ++lesson) {
        for (const AnswerInfo& answer : LessonAnswers("lesson" + std::to_string(lesson), "AC", "0"))
            store.SaveAnswer(answer, true);
    }
    return Bench::MedianMs(kRuns, [&store] { store.Save(); });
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
    const double daySaveMs = DaySaveMs(storePath);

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
    };
    for (const Line& line : lines) {
        std::printf("%-22s %8.2f us/op %10.2f us/op %7.2fx\n", line.name, 1000.0 * line.storeMs / kAnswers,
                    1000.0 * line.sqliteMs / kAnswers, Ratio(line.storeMs, line.sqliteMs));
    }
    std::printf("%-22s %11.2f ms %13.2f ms %7.2fx\n", "save of the copy", store.saveMs, sqlite.saveMs,
                Ratio(store.saveMs, sqlite.saveMs));
    std::printf("one save of a classroom's day (%d lessons, %d answers) holds the store's lock %.2f ms\n",
                kLessonsPerDay, kLessonsPerDay * kAnswers, daySaveMs);

    DeleteFileW(storePath.c_str());
    DeleteFileW(sqlitePath.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
