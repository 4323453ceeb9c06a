// Materials (teaching files), exercises and their options.

#include "datastore/DbManager.h"

#include "datastore/DbRowReaders.h"
#include "datastore/ListedOnce.h"
#include "foundation/StringUtils.h"

namespace {

// The exercise's title is the lesson's name for it, kept beside the service's fields.
const std::vector<TextColumn<XTInfo>> kExerciseColumns = WithKeys(kExerciseKeys, {{"title", &XTInfo::title}});

// A row keyed by `id` is written again only when its update time changed: inserted when there is
// none, otherwise its columns are written over. True when the row was written.
template<class Record, class Columns>
bool WriteWhenChanged(CppSQLite3DB& db, const char* table, const Record& record, const Columns& columns)
{
    CppSQLite3Buffer sql;
    // The format `%w` escapes the table name as an identifier and `%Q` quotes the id as a string
    // literal, so an id holding a quote cannot break the statement.
    CppSQLite3Query stored =
        db.execQuery(sql.format("SELECT [update_time] FROM %w WHERE [id]=(%Q) LIMIT 1;", table, record.id.c_str()));
    if (stored.eof()) {
        stored.finalize();
        // The two lists go in through `%s`, which escapes nothing: ColumnValues must deliver
        // values that are already quoted.
        db.execDML(sql.format("INSERT INTO %w (%s) VALUES (%s);", table, ColumnNames(columns).c_str(),
                              ColumnValues(record, columns).c_str()));
        return true;
    }
    // Times are compared as text and only for equality, so an earlier time overwrites the row just
    // as a later one does. Stored "10" against "9" writes; "10" against "10" does not, even when
    // other fields differ.
    if (stored.getStringField(0) == record.update_time)
        return false;
    // The read is ended before the row it stands on is written.
    stored.finalize();
    db.execDML(sql.format("UPDATE %w SET %s WHERE [id]=(%Q);", table, ColumnAssignments(record, columns, ",").c_str(),
                          record.id.c_str()));
    return true;
}

} // namespace

bool CDbManager::SaveMaterials(const SCInfoList& materials)
{
    return RunOperation(false, [&] {
        // The outer frame keeps the lock over the whole list, and each SaveMaterial enters it
        // again, which works because the lock is re-entrant. Entries must not be null.
        for (const auto& material : materials)
            SaveMaterial(*material);
        return true;
    });
}

bool CDbManager::SaveMaterial(const SCInfo& material)
{
    return RunOperation(false, [&] {
        // The result is dropped because an unchanged row is a success too: true does not mean that
        // anything was written.
        WriteWhenChanged(*m_db, "material", material, kMaterialKeys);
        return true;
    });
}

bool CDbManager::LoadMaterial(const std::string& materialId, SCInfo& material)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        CppSQLite3Query query =
            m_db->execQuery(sql.format("SELECT * FROM material WHERE [id]=(%Q) LIMIT 1;", materialId.c_str()));
        // An unknown id also gives false, but leaves `material` and the last error text as they
        // were.
        if (query.eof())
            return false;
        ReadNamedColumns(query, material, kMaterialKeys);
        return true;
    });
}

bool CDbManager::SaveExercises(const XTInfoList& exercises)
{
    return RunOperation(false, [&] {
        for (const auto& exercise : exercises)
            SaveExercise(*exercise);
        return true;
    });
}

// The options go with the exercise: written again whenever the exercise is.
bool CDbManager::SaveExercise(const XTInfo& exercise)
{
    return RunOperation(false, [&] {
        // The exercise's update time decides for its options as well: a changed option under an
        // unchanged time is not stored.
        if (WriteWhenChanged(*m_db, "exercise", exercise, kExerciseColumns))
            ReplaceExerciseOptions(exercise);
        return true;
    });
}

// Takes no lock and catches nothing itself; it relies on running inside the caller's RunOperation.
void CDbManager::ReplaceExerciseOptions(const XTInfo& exercise)
{
    CppSQLite3Buffer sql;
    // Clearing first removes options the new list no longer has; an empty list leaves the exercise
    // with none.
    m_db->execDML(sql.format("DELETE FROM exercise_option WHERE [xtid]=(%Q);", exercise.id.c_str()));
    // An option the list names twice is one option of the exercise.
    for (const auto* listed : ListedOnce(exercise.options, &XTOption::id)) {
        // A copy is changed, so the caller's option keeps its own `xtid` while the stored row
        // always carries this exercise's id, by which the options are looked up.
        XTOption option = **listed;
        option.xtid = exercise.id;
        m_db->execDML(sql.format("INSERT INTO exercise_option (%s) VALUES (%s);", ColumnNames(kOptionKeys).c_str(),
                                 ColumnValues(option, kOptionKeys).c_str()));
    }
}

void CDbManager::DropUnnamedResources()
{
    // An exercise outlives its last lesson entry while an unsent answer set names it; materials
    // have no such exception.
    m_db->execDML("DELETE FROM exercise WHERE [id] NOT IN (SELECT [zyid] FROM class_resourse) AND [id] NOT IN "
                  "(SELECT [xtid] FROM unsent_answer_sets);");
    m_db->execDML("DELETE FROM material WHERE [id] NOT IN (SELECT [zyid] FROM class_resourse);");
}

bool CDbManager::LoadExercise(const std::string& exerciseId, XTInfo& exercise)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        {
            CppSQLite3Query query =
                m_db->execQuery(sql.format("SELECT * FROM exercise WHERE [id]=(%Q) LIMIT 1;", exerciseId.c_str()));
            if (query.eof())
                return false;
            ReadNamedColumns(query, exercise, kExerciseColumns);
        }
        CppSQLite3Query options =
            m_db->execQuery(sql.format("SELECT * FROM exercise_option WHERE [xtid]=(%Q);", exercise.id.c_str()));
        for (; !options.eof(); options.nextRow()) {
            auto option = std::make_shared<XTOption>();
            ReadNamedColumns(options, *option, kOptionKeys);
            // Options are appended, so the caller must pass a record whose list is empty, or
            // earlier entries stay in front. Without an ORDER BY their order is not guaranteed.
            exercise.options.push_back(option);
        }
        return true;
    });
}

std::string CDbManager::GetOptionTextsByIds(const std::string& optionIds, const std::string& exerciseId)
{
    return RunOperation<WrapperFailure::Passed>(std::string(), [&] {
        std::vector<std::string> ids;
        Utils::Split(optionIds, ',', ids);
        std::string texts;
        CppSQLite3Buffer sql;
        // One query per id keeps the texts in the order of `optionIds`: with texts "A" for id 1
        // and "B" for id 2, "2,1" gives "BA". Unknown ids add nothing, and no separator is put
        // between texts.
        for (const std::string& id : ids) {
            CppSQLite3Query query = m_db->execQuery(sql.format(
                "SELECT xx FROM exercise_option WHERE [xtid]=(%Q) AND [id]=(%Q);", exerciseId.c_str(), id.c_str()));
            if (!query.eof())
                texts += query.getStringField(0);
        }
        return texts;
    });
}
