// Students' answers, one row per student and answer set, and the upload state of each answer set.
// An answer row is keyed by (uid, xtid, bjid, kcid, sksylx); an answer set by the last four.

#include "datastore/AnswerLesson.h"
#include "datastore/DbManager.h"

#include "datastore/AnswerColumns.h"
#include "datastore/CourseResInfo.h"
#include "datastore/DbRowReaders.h"
#include "datastore/DbSavepoint.h"
#include "datastore/QuestionTypes.h"
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/StringUtils.h"

#include <set>

namespace {

// The values go in as uid, xtid, bjid, kcid, sksylx, and both users of this format must pass them
// in that order. An empty text becomes '' and so does not match a NULL column.
const char* const kAnswerKeyCondition = "[uid]=(%Q) AND [xtid]=(%Q) AND [bjid]=(%Q) AND [kcid]=(%Q) AND [sksylx]=(%Q)";

// The condition naming one student's row of an answer set.
std::string AnswerKeySql(const AnswerInfo& a)
{
    CppSQLite3Buffer sql;
    // The text belongs to the buffer, which ends with this function, so it is returned as a string
    // of its own.
    return std::string(sql.format(kAnswerKeyCondition, a.uid.c_str(), a.xtid.c_str(), a.bjid.c_str(), a.kcid.c_str(),
                                  a.sksylx.c_str()));
}

// The parameter numbers mean the same column in all the statements below: ?1 uid, ?2 xtid, ?3
// bjid, ?6 sksylx, ?8 kcid for the key, ?10 the date, ?11 the flag. One binding routine serves
// them all, so a new statement must keep this numbering, gaps included.
const char* const kInsertAnswer =
    "INSERT INTO exercise_answer ([uid],[xtid],[bjid],[sxda],[xtlx],[sksylx],[jieid],[kcid],[is_true],[date],[flag],"
    "[realname],[start_time]) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13);";
// When the student's row is already there, the SELECT yields nothing and the insert changes 0 rows
// instead of adding a duplicate.
const char* const kInsertNewAnswer =
    "INSERT INTO exercise_answer ([uid],[xtid],[bjid],[sxda],[xtlx],[sksylx],[jieid],[kcid],[is_true],[date],[flag],"
    "[realname],[start_time]) SELECT ?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13 WHERE NOT EXISTS (SELECT 1 FROM "
    "exercise_answer WHERE [uid]=?1 AND [xtid]=?2 AND [bjid]=?3 AND [kcid]=?8 AND [sksylx]=?6);";
// The five key columns appear only in the condition, so a replaced answer keeps its identity and
// the other eight columns are overwritten.
const char* const kReplaceAnswer =
    "UPDATE exercise_answer SET [sxda]=?4,[xtlx]=?5,[jieid]=?7,[date]=?10,[is_true]=?9,[flag]=?11,[realname]=?12,"
    "[start_time]=?13 WHERE [uid]=?1 AND [xtid]=?2 AND [bjid]=?3 AND [kcid]=?8 AND [sksylx]=?6;";
const char* const kFindAnswer =
    "SELECT 1 FROM exercise_answer WHERE [uid]=?1 AND [xtid]=?2 AND [bjid]=?3 AND [kcid]=?8 AND [sksylx]=?6 LIMIT 1;";
// A set that a new answer joined is not with the web service, whatever it was before.
const char* const kMarkSetUnsent =
    "UPDATE upd_answer SET [status]='1',[date]=?10 WHERE [xtid]=?2 AND [bjid]=?3 AND [kcid]=?8 AND [sksylx]=?6 AND "
    "[status] IS NOT '1';";
// Complements kMarkSetUnsent: that one handles a set that has a state row, this one a set that has
// none. Run after it, this adds nothing when the row exists.
const char* const kAddUnsentSet =
    "INSERT INTO upd_answer ([xtid],[bjid],[kcid],[sksylx],[date],[status]) SELECT ?2,?3,?8,?6,?10,'1' WHERE NOT "
    "EXISTS (SELECT 1 FROM upd_answer WHERE [xtid]=?2 AND [bjid]=?3 AND [kcid]=?8 AND [sksylx]=?6);";
// There is no uid in the condition: one pending set counts for all its students together.
const char* const kIsSetUnsent =
    "SELECT 1 FROM unsent_answer_sets WHERE [xtid]=?2 AND [bjid]=?3 AND [kcid]=?8 AND [sksylx]=?6 LIMIT 1;";
const char* const kSetAnswerFlag =
    "UPDATE exercise_answer SET [flag]=?11 WHERE [uid]=?1 AND [xtid]=?2 AND [bjid]=?3 AND [kcid]=?8 AND [sksylx]=?6;";

// Runs the statement over the record's columns; the rows changed.
int RunWithAnswer(CppSQLite3DB& db, const char* sql, const AnswerInfo& answer)
{
    // Texts are bound without a copy, so `answer` has to stay alive through the run. The handle
    // ends with this expression, which frees the kept statement for its next use.
    return BindAnswer(db, sql, answer).execDML();
}

// Fills just the four columns that name a set. The uid and the answer's own columns stay empty, to
// be read from the rows.
AnswerInfo AnswerSetKey(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                        const std::string& sksylx)
{
    AnswerInfo key;
    key.xtid = xtid;
    key.bjid = bjid;
    key.kcid = kcid;
    key.sksylx = sksylx;
    return key;
}

} // namespace

// The caller fills the five key fields and gets the other columns added to the same record.
// Without a stored row the result is false and the record is left as it came.
bool CDbManager::LoadStudentAnswer(AnswerInfo& answer)
{
    return RunOperation(false, [&] {
        CppSQLite3Query query =
            m_db->execQuery(("SELECT [sxda],[xtlx],[jieid],[is_true],[date],[realname] FROM exercise_answer WHERE " +
                             AnswerKeySql(answer) + " LIMIT 1;")
                                .c_str());
        if (query.eof())
            return false;
        // The order must follow the SELECT list above, because the columns are matched to the
        // fields by position.
        static std::string AnswerInfo::*const fields[] = {
            &AnswerInfo::sxda,    &AnswerInfo::xtlx, &AnswerInfo::jieid,
            &AnswerInfo::is_true, &AnswerInfo::date, &AnswerInfo::realname,
        };
        ReadTextColumns(query, answer, fields);
        // LoadAnswers and LoadUnmarkedOpenAnswers have no such step, so is_true from this loader
        // may differ from what they return for the same row.
        FoldOpenQuestionIsTrue(answer);
        return true;
    });
}

// The uid in `key` is ignored: the rows of all students in the set are deleted, not one student's
// answer.
bool CDbManager::DeleteAnswers(const AnswerInfo& key)
{
    return DeleteAnswersByIds(key.xtid, key.bjid, key.kcid, key.sksylx);
}

bool CDbManager::DeleteAnswersByIds(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                                    const std::string& sksylx)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        // Only the answers go. The set's row in upd_answer is not touched here.
        m_db->execDML(sql.format(
            "DELETE FROM exercise_answer WHERE [xtid]=(%Q) AND [bjid]=(%Q) AND [kcid]=(%Q) AND [sksylx]=(%Q);",
            xtid.c_str(), bjid.c_str(), kcid.c_str(), sksylx.c_str()));
        // A set without rows counts as deleted too, since the number of changed rows is not looked
        // at.
        return true;
    });
}

// `xtids` is a comma-separated list. The first failure ends the loop, and the sets deleted before
// it are not put back here.
bool CDbManager::DeleteAnswersOfExercises(const std::string& xtids, const std::string& bjid, const std::string& kcid,
                                          const std::string& sksylx)
{
    // Held over the whole list, so that no other holder of the lock gets in between two deletions.
    Utils::ScopedLock guard(m_lock);
    std::vector<std::string> ids;
    Utils::Split(xtids, ',', ids);
    for (const std::string& xtid : ids) {
        if (!DeleteAnswersByIds(xtid, bjid, kcid, sksylx))
            return false;
    }
    return true;
}

// Replacing rewrites only the row of the same usage type: a student's answer to the exercise under
// another usage type in the same lesson is another answer and stays.
bool CDbManager::SaveAnswer(const AnswerInfo& answer, bool replace)
{
    return RunOperation<WrapperFailure::KeptAndRaised>(false, [&] {
        // A look-up first, under the store's lock: an update that finds no row would still open a write
        // transaction, which costs a new answer more than the look-up does.
        NoteAnswersChanged();
        if (replace) {
            const bool stored = BindAnswer(*m_db, kFindAnswer, answer).execHasRow();
            // False means that no row was written. The look-up picks the statement, so one student
            // never gets two rows under the same key.
            return RunWithAnswer(*m_db, stored ? kReplaceAnswer : kInsertAnswer, answer) > 0;
        }
        // The first answer wins here: a second save under the same five keys changes 0 rows and
        // gives false, which ApplyTakenAnswer has to tell apart from a failure.
        return RunWithAnswer(*m_db, kInsertNewAnswer, answer) > 0;
    });
}

// Stores the answer and marks its set as unsent in one step, journals the change, then makes the
// journal record durable. False can therefore also mean that the answer is in the store but its
// record could not be made durable.
bool CDbManager::SaveTakenAnswer(const AnswerInfo& answer, bool replace)
{
    // Set inside the operation and used after it. When nothing was stored it stays 0, and the &&
    // at the end keeps it from being used.
    int record = 0;
    const bool stored = RunOperation<WrapperFailure::KeptAndRaised>(false, [&] {
        // The set's state carries the day, as the run's end writes it.
        const std::string day = Utils::ToDayStartEpochString(Utils::Now());
        // Covers the answer and the set's state together: an answer must not be kept without its
        // set being marked as still to send.
        DbSavepoint savepoint(*m_db, "taken_answer");
        if (!ApplyTakenAnswer(answer, replace, day))
            return false;
        savepoint.Commit();
        // Comes after the commit, so a change that was given up leaves no record. The answer is
        // journaled with its own date, and the day and `replace` beside it, which are the inputs
        // ApplyTakenAnswer worked from.
        record = Journal(JournalRecord::Kind::Taken, {answer}, day, replace);
        return true;
    });
    return stored && MakeDurable(record);
}

// A poll that repeats a stored answer (`replace` false) leaves it as it is, and its set is pending all the
// same: the run it belongs to is not sent yet.
bool CDbManager::ApplyTakenAnswer(const AnswerInfo& answer, bool replace, const std::string& day)
{
    // With `replace` true, false from SaveAnswer means nothing was written, and the work stops.
    // With `replace` false it is also the normal result for an answer already stored, so the set
    // is marked anyway.
    if (!SaveAnswer(answer, replace) && replace)
        return false;
    // ?10 is the date in the answer statements and in the state statements alike. The copy lets
    // upd_answer receive the day while the answer row keeps its exact time.
    AnswerInfo state = answer;
    state.date = day;
    // A set with status '2' goes back to '1' with the new day, and so does one whose status is
    // NULL, because IS NOT compares NULL as a value. A set already at '1' keeps its earlier date.
    RunWithAnswer(*m_db, kMarkSetUnsent, state);
    RunWithAnswer(*m_db, kAddUnsentSet, state);
    return true;
}

// Has no RunOperation of its own, so what the connection throws passes to the caller. Call it from
// inside an operation, as ReplaceFetchedAnswerSet does.
bool CDbManager::IsAnswerSetUnsent(const AnswerInfo& set)
{
    return BindAnswer(*m_db, kIsSetUnsent, set).execHasRow();
}

// Puts the fetched answers in the place of the stored ones: the old rows are deleted, the new ones
// written and the set marked as sent, all before one commit. True does not prove that anything was
// replaced, as an unsent set is left alone.
bool CDbManager::ReplaceFetchedAnswerSet(const AnswerInfo& set, const AnswerList& answers)
{
    return RunOperation(false, [&] {
        // The local answers have not reached the service yet, so what was fetched is older than
        // they are and would wipe them out.
        if (IsAnswerSetUnsent(set))
            return true;
        DbSavepoint savepoint(*m_db, "fetched_answers");
        CppSQLite3Buffer sql;
        // An empty `answers` list is valid and leaves the set without rows.
        m_db->execDML(sql.format(
            "DELETE FROM exercise_answer WHERE [xtid]=(%Q) AND [bjid]=(%Q) AND [kcid]=(%Q) AND [sksylx]=(%Q);",
            set.xtid.c_str(), set.bjid.c_str(), set.kcid.c_str(), set.sksylx.c_str()));
        for (const auto& answer : answers) {
            // The set was just emptied, but the list may name a student twice. The second record
            // then finds the first one's row and overwrites it, so the later one wins and the key
            // stays unique.
            const bool stored = BindAnswer(*m_db, kFindAnswer, *answer).execHasRow();
            RunWithAnswer(*m_db, stored ? kReplaceAnswer : kInsertAnswer, *answer);
        }
        // An open question's set has no state of its own: each answer's scoring says whether it was sent.
        if (set.xtlx != QuestionType::kOpen) {
            XtAnswerState state;
            state.xtid = set.xtid;
            state.bjid = set.bjid;
            state.kcid = set.kcid;
            state.sksylx = set.sksylx;
            // The last fetched answer gives the set its date, so the order of the list matters. An
            // empty list gives an empty date.
            state.date = answers.empty() ? std::string() : answers.back()->date;
            // The same value that ApplySentMark writes: these answers came from the service, so
            // there is nothing left to send.
            state.status = "2";
            // Leaves before the commit, so the new rows are not kept without their state.
            if (!SaveAnswerUploadState(state, true))
                return false;
        }
        savepoint.Commit();
        NoteAnswersChanged();
        return true;
    });
}

bool CDbManager::LoadAnswersByIds(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                                  const std::string& sksylx, AnswerList& answers)
{
    return LoadAnswers(AnswerSetKey(xtid, bjid, kcid, sksylx), answers);
}

// Reads all students' rows of the set named by the four key columns. A uid in `key` does not
// narrow the search.
bool CDbManager::LoadAnswers(const AnswerInfo& key, AnswerList& answers)
{
    answers.clear();
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        // There is no ORDER BY, so callers must not count on any order of the students.
        CppSQLite3Query query = m_db->execQuery(sql.format(
            "SELECT [uid],[sxda],[xtlx],[jieid],[is_true],[date],[flag],[realname],[start_time] FROM exercise_answer "
            "WHERE [xtid]=(%Q) AND [bjid]=(%Q) AND [kcid]=(%Q) AND [sksylx]=(%Q);",
            key.xtid.c_str(), key.bjid.c_str(), key.kcid.c_str(), key.sksylx.c_str()));
        for (; !query.eof(); query.nextRow()) {
            // Each record starts as a copy of the key, because the query does not read the four
            // set columns back. Anything else filled in `key` is carried along unless a column
            // overwrites it.
            auto answer = std::make_shared<AnswerInfo>(key);
            static std::string AnswerInfo::*const fields[] = {
                &AnswerInfo::uid,   &AnswerInfo::sxda,     &AnswerInfo::xtlx,
                &AnswerInfo::jieid, &AnswerInfo::is_true,  &AnswerInfo::date,
                &AnswerInfo::flag,  &AnswerInfo::realname, &AnswerInfo::start_time,
            };
            ReadTextColumns(query, *answer, fields);
            answers.push_back(answer);
        }
        return true;
    });
}

bool CDbManager::LoadAnswersForState(const XtAnswerState& state, AnswerList& answers)
{
    return LoadAnswers(AnswerSetKey(state.xtid, state.bjid, state.kcid, state.sksylx), answers);
}

// Gives one record for each usable entry, answered or not. Entries that are gone, have no resource
// or carry the group's own id are skipped, so positions in `answers` need not match those in
// `entries`.
bool CDbManager::LoadStudentAnswersForResources(const StudentInfo& student,
                                                const std::vector<std::weak_ptr<XtGroupInfo>>& entries,
                                                AnswerList& answers)
{
    Utils::ScopedLock guard(m_lock);
    answers.clear();
    // Only an empty input list gives false. A list whose entries are all skipped gives true with
    // no answers.
    if (entries.empty())
        return false;
    for (const auto& weakEntry : entries) {
        std::shared_ptr<XtGroupInfo> entry = weakEntry.lock();
        if (!entry || !entry->res)
            continue;
        const CourseResPtr res = entry->res;
        if (res->zyid == GetXtGroupResId())
            continue;
        auto answer = std::make_shared<AnswerInfo>();
        answer->uid = student.uid;
        answer->bjid = student.classid;
        answer->xtid = res->zyid;
        answer->kcid = AnswerLessonId(*res);
        answer->sksylx = res->ytlx;
        // The result is ignored on purpose: without a stored row the record keeps just its key,
        // and is listed as an exercise not yet answered.
        LoadStudentAnswer(*answer);
        answers.push_back(answer);
    }
    return true;
}

// Total rows of an answer set and, in `matching`, those whose column holds "1" (-1 for an empty set).
int CDbManager::CountAnswerSet(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                               const std::string& sksylx, const char* column, int& matching)
{
    CppSQLite3Buffer sql;
    const char* const setCondition = "[xtid]=(%Q) AND [bjid]=(%Q) AND [kcid]=(%Q) AND [sksylx]=(%Q)";
    // Copied out of the buffer, which is formatted again below while this condition is still
    // needed.
    const std::string condition = sql.format(setCondition, xtid.c_str(), bjid.c_str(), kcid.c_str(), sksylx.c_str());
    const int total = m_db->execScalar(("SELECT COUNT(*) FROM exercise_answer WHERE " + condition + ";").c_str());
    // The -1 separates "nobody answered" from "nobody matched": no rows give total 0 and matching
    // -1, while 30 rows without a "1" give 30 and 0.
    if (total == 0) {
        matching = -1;
        return total;
    }
    matching = m_db->execScalar((std::string("SELECT COUNT(*) FROM exercise_answer WHERE ") + condition +
                                 sql.format(" AND [%w]=(%Q) ;", column, "1"))
                                    .c_str());
    return total;
}

int CDbManager::CountAnswers(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                             const std::string& sksylx)
{
    return RunOperation(0, [&] {
        CppSQLite3Buffer sql;
        return m_db->execScalar(sql.format(
            "SELECT COUNT(*) FROM exercise_answer WHERE [xtid]=(%Q) AND [bjid]=(%Q) AND [kcid]=(%Q) AND [sksylx]=(%Q);",
            xtid.c_str(), bjid.c_str(), kcid.c_str(), sksylx.c_str()));
    });
}

bool CDbManager::CountCorrectAnswers(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                                     const std::string& sksylx, int& correct, int& total)
{
    return RunOperation(false, [&] {
        // Both outputs are assigned after the last query they depend on, so a query that throws
        // leaves the caller's values unchanged.
        total = CountAnswerSet(xtid, bjid, kcid, sksylx, "is_true", correct);
        return true;
    });
}

bool CDbManager::CountFlaggedAnswers(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                                     const std::string& sksylx, int& flagged, int& total)
{
    return RunOperation(false, [&] {
        total = CountAnswerSet(xtid, bjid, kcid, sksylx, "flag", flagged);
        return true;
    });
}

// Changes the flag of a row that exists and never adds one. False when the student has no answer
// under this key.
bool CDbManager::SetAnswerFlag(const AnswerInfo& answer)
{
    return RunOperation<WrapperFailure::KeptAndRaised>(false, [&] {
        NoteAnswersChanged();
        return RunWithAnswer(*m_db, kSetAnswerFlag, answer) > 0;
    });
}

bool CDbManager::SetAnswerMarked(const AnswerInfo& answer)
{
    int record = 0;
    const bool marked = RunOperation<WrapperFailure::KeptAndRaised>(false, [&] {
        // No matching row, or a row that has changed since posting: nothing was marked, so nothing
        // is journaled.
        if (!ApplyPicturesSent(answer))
            return false;
        record = Journal(JournalRecord::Kind::PicturesSent, {answer}, std::string(), true);
        return true;
    });
    // Marked in memory all the same: only a kill before the next save would send the pictures again.
    if (marked)
        MakeDurable(record);
    return marked;
}

// Marks the row only if it still holds the posted answer. False covers both a missing row and a
// newer answer.
bool CDbManager::ApplyPicturesSent(const AnswerInfo& answer)
{
    const std::string key = AnswerKeySql(answer);
    {
        // The inner block ends the query, and with it the read statement, before the same table is
        // updated.
        CppSQLite3Query query = m_db->execQuery(("SELECT is_true FROM exercise_answer WHERE " + key + ";").c_str());
        if (query.eof())
            return false;
    }
    CppSQLite3Buffer sql;
    const std::string marked = UploadedIsTrueValue(answer.is_true);
    // Kept as a string, because the next format call replaces the buffer's text.
    const std::string update = sql.format("UPDATE exercise_answer SET [is_true]=(%Q) WHERE ", marked.c_str());
    // A student's newer answer that replaced the posted one while its pictures were on their way
    // still has its own pictures to send.
    const std::string posted =
        sql.format(" AND [sxda]=(%Q) AND [date]=(%Q);", answer.sxda.c_str(), answer.date.c_str());
    // Example: answer "A" dated 100 was posted and the student has since sent "B" dated 160. The
    // key matches but the text and date do not, so 0 rows change and the newer answer stays
    // unmarked.
    const int changed = m_db->execDML((update + key + posted).c_str());
    NoteAnswersChanged();
    return changed >= 1;
}

bool CDbManager::LoadUnmarkedOpenAnswers(AnswerList& answers)
{
    answers.clear();
    return RunOperation<WrapperFailure::KeptAndRaised>(false, [&] {
        // The cast sorts lessons as numbers, so "9" comes before "10". With SELECT * the columns
        // must come in the order of the field list below, then flag and realname.
        CppSQLite3Query query = m_db->execQuery("SELECT * FROM unsent_open_answers ORDER BY CAST([kcid] AS INT64);");
        for (; !query.eof(); query.nextRow()) {
            auto answer = std::make_shared<AnswerInfo>();
            static std::string AnswerInfo::*const fields[] = {
                &AnswerInfo::uid,    &AnswerInfo::xtid,  &AnswerInfo::bjid, &AnswerInfo::sxda,    &AnswerInfo::xtlx,
                &AnswerInfo::sksylx, &AnswerInfo::jieid, &AnswerInfo::kcid, &AnswerInfo::is_true, &AnswerInfo::date,
            };
            ReadTextColumns(query, *answer, fields);
            // Columns 0 to 9 are read through the list, so these two follow at 10 and 11. A NULL
            // gives an empty text.
            answer->flag = query.getStringField(10);
            answer->realname = query.getStringField(11);
            answer->submitted = "1";
            answers.push_back(answer);
        }
        return true;
    });
}

bool CDbManager::LoadAnswerUploadStates(XtAnswerStateList& states)
{
    return RunOperation(false, [&] {
        // The six fields below rely on the column order of unsent_runs, since the query names no
        // columns.
        CppSQLite3Query query = m_db->execQuery("SELECT * FROM unsent_runs;");
        for (; !query.eof(); query.nextRow()) {
            auto state = std::make_shared<XtAnswerState>();
            static std::string XtAnswerState::*const fields[] = {
                &XtAnswerState::xtid,   &XtAnswerState::bjid, &XtAnswerState::kcid,
                &XtAnswerState::sksylx, &XtAnswerState::date, &XtAnswerState::status,
            };
            ReadTextColumns(query, *state, fields);
            states.push_back(state);
        }
        return true;
    });
}

// Joins the [xx] texts of the chosen options in the order the rows are read, not the order of the
// ids given. With rows 3 "A" and 7 "B", the ids 7 and 3 give "AB". Ids that are not options of
// this exercise add nothing.
bool CDbManager::GetOptionTextsInAnswer(std::string& letters, const std::string& xtid, const std::string& optionIds)
{
    letters.clear();
    return RunOperation(false, [&] {
        std::set<std::string> ids;
        Utils::SplitToSet(optionIds, ids);
        CppSQLite3Buffer sql;
        CppSQLite3Query query =
            m_db->execQuery(sql.format("SELECT [id],[xx] FROM exercise_option WHERE [xtid]=(%Q);", xtid.c_str()));
        for (; !query.eof(); query.nextRow()) {
            if (ids.count(query.getStringField(0)) != 0)
                letters += query.getStringField(1);
        }
        return true;
    });
}

bool CDbManager::HasStudentAnswer(const std::string& uid, const std::string& xtid, const std::string& bjid,
                                  const std::string& kcid, const std::string& sksylx)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        // COUNT(*) returns one row even when nothing matches, so there is always a number to read.
        return m_db->execScalar((std::string("SELECT COUNT(*) FROM exercise_answer WHERE ") +
                                 sql.format(kAnswerKeyCondition, uid.c_str(), xtid.c_str(), bjid.c_str(), kcid.c_str(),
                                            sksylx.c_str()) +
                                 ";")
                                    .c_str()) >= 1;
    });
}

// Adds the state when the set has none. An existing one is overwritten only with `replace`;
// otherwise it stays as it is, and the result is true all the same.
bool CDbManager::SaveAnswerUploadState(const XtAnswerState& s, bool replace)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        const int count = m_db->execScalar(sql.format(
            "SELECT COUNT(*) FROM upd_answer WHERE [xtid]=(%Q) AND [bjid]=(%Q) AND [kcid]=(%Q) AND [sksylx]=(%Q);",
            s.xtid.c_str(), s.bjid.c_str(), s.kcid.c_str(), s.sksylx.c_str()));
        if (count == 0) {
            m_db->execDML(sql.format("INSERT INTO upd_answer ([xtid],[bjid],[kcid],[sksylx],[date],[status]) VALUES "
                                     "((%Q),(%Q),(%Q),(%Q),(%Q),(%Q));",
                                     s.xtid.c_str(), s.bjid.c_str(), s.kcid.c_str(), s.sksylx.c_str(), s.date.c_str(),
                                     s.status.c_str()));
        } else if (replace) {
            // The values come in another order than in the INSERT: date and status first, then the
            // four keys.
            m_db->execDML(sql.format("UPDATE upd_answer SET [date]=(%Q),[status]=(%Q) WHERE [xtid]=(%Q) AND "
                                     "[bjid]=(%Q) AND [kcid]=(%Q) AND [sksylx]=(%Q);",
                                     s.date.c_str(), s.status.c_str(), s.xtid.c_str(), s.bjid.c_str(), s.kcid.c_str(),
                                     s.sksylx.c_str()));
        }
        NoteAnswersChanged();
        return true;
    });
}

// Records that a post arrived. True means the attempt was carried out and journaled, not that the
// set is now marked: ApplySentMark leaves a set alone whose answers changed meanwhile, and does
// not report it.
bool CDbManager::MarkAnswerSetSent(const AnswerList& posted, const std::string& date)
{
    // Also guards ApplySentMark, which reads the first element without a check.
    if (posted.empty())
        return true;
    std::vector<AnswerInfo> sent;
    for (const auto& answer : posted)
        sent.push_back(*answer);
    int record = 0;
    const bool marked = RunOperation(false, [&] {
        ApplySentMark(sent, date);
        // Must follow ApplySentMark, as the list is moved into the journal here.
        record = Journal(JournalRecord::Kind::Sent, std::move(sent), date, true);
        return true;
    });
    return marked && MakeDurable(record);
}

// `posted` must not be empty, and its answers must all belong to one set, as only the first one's
// keys are used to find it.
void CDbManager::ApplySentMark(const std::vector<AnswerInfo>& posted, const std::string& date)
{
    const AnswerInfo& first = posted.front();
    CppSQLite3Buffer sql;
    const std::string set =
        sql.format("[xtid]=(%Q) AND [bjid]=(%Q) AND [kcid]=(%Q) AND [sksylx]=(%Q)", first.xtid.c_str(),
                   first.bjid.c_str(), first.kcid.c_str(), first.sksylx.c_str());
    std::string rows;
    for (const AnswerInfo& answer : posted) {
        rows += rows.empty() ? "" : ",";
        // The uid says whose answer it is; the text, date and start time show whether it is still
        // the one that was posted.
        rows += sql.format("((%Q),(%Q),(%Q),(%Q))", answer.uid.c_str(), answer.sxda.c_str(), answer.date.c_str(),
                           answer.start_time.c_str());
    }
    // The check and the write are one statement: the set as posted is as many rows, each of them one
    // that was posted.
    const std::string count = std::to_string(posted.size());
    // Both counts are needed. With 3 posted and a fourth answer since added, the first gives 4=3
    // and fails. With 3 rows of which one was replaced, the first holds but the second gives 2=3.
    // IFNULL turns NULL columns into '', which is how an empty field of a posted answer is
    // written.
    const std::string unchanged = "(SELECT COUNT(*) FROM exercise_answer WHERE " + set + ")=" + count +
        " AND (SELECT COUNT(*) FROM exercise_answer WHERE " + set +
        " AND (IFNULL([uid],''),IFNULL([sxda],''),IFNULL([date],''),IFNULL([start_time],'')) IN (VALUES " + rows +
        "))=" + count;
    const std::string update = sql.format("UPDATE upd_answer SET [date]=(%Q),[status]=(%Q) WHERE ", date.c_str(), "2");
    // When the check fails, or the set has no state row, no row changes and the status stays as it
    // was.
    m_db->execDML((update + set + " AND " + unchanged + ";").c_str());
    NoteAnswersChanged();
}
