// The local store under a classroom's answering load: 60 students answer 40 exercises, one SaveAnswer
// call per answer (replacing, as phone and card answers do), then the in-memory copy is saved to the
// file. The same work straight through SQLite (prepared statements on an in-memory database built from
// the same script, then a backup into a file) is the baseline, measured in the same run.

#include "datastore/DbManager.h"
#include "foundation/StringUtils.h"

#include "tools/bench/BenchTiming.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const int kStudents = 60;
const int kExercises = 40;
const int kSaves = 5;

AnswerInfo MakeAnswer(int student, int exercise)
{
    AnswerInfo answer;
    answer.uid = "student" + std::to_string(student);
    answer.xtid = "exercise" + std::to_string(exercise);
    answer.bjid = "class1";
    answer.sxda = student % 3 == 0 ? "AC" : "B";
    answer.xtlx = "duoxt";
    answer.sksylx = "1";
    answer.jieid = "101";
    answer.kcid = "lesson1";
    answer.is_true = student % 3 == 0 ? "1" : "0";
    answer.date = "1710469800";
    answer.realname = "学生" + std::to_string(student);
    answer.start_time = "1710469700";
    return answer;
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
    double answerMs = 0;
    double saveMs = 0;
};

Figures RunStore(const std::wstring& path)
{
    Figures figures;
    CDbManager store(path);
    if (!store.IsOpened()) {
        std::fprintf(stderr, "store not opened: %s\n", Utils::WideToUtf8(store.GetLastErrorText()).c_str());
        return figures;
    }
    Bench::Stopwatch answers;
    for (int exercise = 0; exercise < kExercises; ++exercise) {
        for (int student = 0; student < kStudents; ++student)
            store.SaveAnswer(MakeAnswer(student, exercise), true);
    }
    figures.answerMs = answers.ElapsedMs();
    Bench::Stopwatch saves;
    for (int i = 0; i < kSaves; ++i)
        store.Save();
    figures.saveMs = saves.ElapsedMs() / kSaves;
    if (store.CountAnswers("exercise0", "class1", "lesson1", "1") != kStudents)
        std::fprintf(stderr, "store lost answers\n");
    return figures;
}

void Check(int result, sqlite3* db)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE)
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

Figures RunSqlite(const std::wstring& path)
{
    Figures figures;
    CppSQLite3DB schema;
    if (!CDbManager::CreateFromScript(schema, ":memory:"))
        return figures;
    sqlite3* db = schema.getHandle();

    sqlite3_stmt* count = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "SELECT COUNT(*) FROM exercise_answer WHERE uid=?1 AND xtid=?2 AND bjid=?3 AND kcid=?4 "
                             "AND sksylx=?5;",
                             -1, &count, nullptr),
          db);
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO exercise_answer (uid,xtid,bjid,sxda,xtlx,sksylx,jieid,kcid,is_true,date,"
                             "flag,realname,start_time) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13);",
                             -1, &insert, nullptr),
          db);
    Check(sqlite3_prepare_v2(db,
                             "UPDATE exercise_answer SET sxda=?1,is_true=?2 WHERE uid=?3 AND xtid=?4 AND bjid=?5 "
                             "AND kcid=?6 AND sksylx=?7;",
                             -1, &update, nullptr),
          db);

    Bench::Stopwatch answers;
    for (int exercise = 0; exercise < kExercises; ++exercise) {
        for (int student = 0; student < kStudents; ++student) {
            const AnswerInfo a = MakeAnswer(student, exercise);
            BindText(count, 1, a.uid);
            BindText(count, 2, a.xtid);
            BindText(count, 3, a.bjid);
            BindText(count, 4, a.kcid);
            BindText(count, 5, a.sksylx);
            Check(sqlite3_step(count), db);
            const int existing = sqlite3_column_int(count, 0);
            sqlite3_reset(count);
            if (existing == 0) {
                const std::string* values[] = {&a.uid,    &a.xtid,     &a.bjid,      &a.sxda,    &a.xtlx,
                                               &a.sksylx, &a.jieid,    &a.kcid,      &a.is_true, &a.date,
                                               &a.flag,   &a.realname, &a.start_time};
                for (int i = 0; i < 13; ++i)
                    BindText(insert, i + 1, *values[i]);
                Check(sqlite3_step(insert), db);
                sqlite3_reset(insert);
            } else {
                BindText(update, 1, a.sxda);
                BindText(update, 2, a.is_true);
                BindText(update, 3, a.uid);
                BindText(update, 4, a.xtid);
                BindText(update, 5, a.bjid);
                BindText(update, 6, a.kcid);
                BindText(update, 7, a.sksylx);
                Check(sqlite3_step(update), db);
                sqlite3_reset(update);
            }
        }
    }
    figures.answerMs = answers.ElapsedMs();
    sqlite3_finalize(count);
    sqlite3_finalize(insert);
    sqlite3_finalize(update);

    const std::string utf8Path = Utils::WideToUtf8(path);
    Bench::Stopwatch saves;
    for (int i = 0; i < kSaves; ++i) {
        sqlite3* file = nullptr;
        Check(sqlite3_open(utf8Path.c_str(), &file), file);
        sqlite3_backup* backup = sqlite3_backup_init(file, "main", db, "main");
        if (backup != nullptr) {
            sqlite3_backup_step(backup, -1);
            Check(sqlite3_backup_finish(backup), file);
        }
        sqlite3_close(file);
    }
    figures.saveMs = saves.ElapsedMs() / kSaves;
    return figures;
}

} // namespace

int main()
{
    const std::wstring folder = MakeWorkFolder();
    const std::wstring storePath = folder + L"\\Olvix.db";
    const std::wstring sqlitePath = folder + L"\\baseline.db";

    const Figures store = RunStore(storePath);
    const Figures sqlite = RunSqlite(sqlitePath);

    const int answers = kStudents * kExercises;
    std::printf("%d answers (%d students x %d exercises), one call each; %d saves of the in-memory copy\n", answers,
                kStudents, kExercises, kSaves);
    std::printf("%-16s %14s %14s %12s\n", "", "total answers", "per answer", "per save");
    std::printf("%-16s %11.1f ms %11.1f us %9.2f ms\n", "CDbManager", store.answerMs, 1000.0 * store.answerMs / answers,
                store.saveMs);
    std::printf("%-16s %11.1f ms %11.1f us %9.2f ms\n", "SQLite directly", sqlite.answerMs,
                1000.0 * sqlite.answerMs / answers, sqlite.saveMs);
    if (sqlite.answerMs > 0 && sqlite.saveMs > 0) {
        std::printf("ratio store/direct: answers %.2fx, save %.2fx\n", store.answerMs / sqlite.answerMs,
                    store.saveMs / sqlite.saveMs);
    }

    DeleteFileW(storePath.c_str());
    DeleteFileW(sqlitePath.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
