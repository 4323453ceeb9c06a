// Creating a database from the embedded script, checking its schema version, copying it whole, and
// migrating the rows of an older file into the current schema.

#include "datastore/DbManager.h"

#include "datastore/DbSavepoint.h"
#include "foundation/StringUtils.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

namespace {

void ReportToDebugger(const char* what)
{
    OutputDebugStringA(Utils::FormatString("Olvix local store: %s\n", what).c_str());
}

bool LoadScript(std::string& script)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info =
        FindResourceW(module, MAKEINTRESOURCEW(CDbManager::kScriptResourceId), CDbManager::kScriptResourceType);
    if (info == nullptr)
        return false;
    HGLOBAL data = LoadResource(module, info);
    const DWORD size = SizeofResource(module, info);
    const void* bytes = data != nullptr ? LockResource(data) : nullptr;
    if (bytes == nullptr || size == 0)
        return false;
    script.assign(static_cast<const char*>(bytes), size);
    return true;
}

} // namespace

bool CDbManager::CreateFromScript(CppSQLite3DB& db, const std::string& fileName, std::wstring* error)
{
    try {
        db.open(fileName.c_str());
        std::string script;
        if (!LoadScript(script)) {
            if (error != nullptr)
                *error = L"the SQL script resource cannot be loaded";
            return false;
        }
        // One transaction: a new file is written once instead of once per statement, and a script
        // that fails half-way leaves no half-built schema behind.
        DbSavepoint savepoint(db, "create_schema");
        db.execDML(script.c_str());
        SetSchemaVersion(db);
        savepoint.Commit();
        return true;
    } catch (const CppSQLite3Exception& failure) {
        ReportToDebugger(failure.errorMessage());
        if (error != nullptr)
            *error = Utils::AnsiToWide(failure.errorMessage());
    } catch (const std::exception& failure) {
        ReportToDebugger(failure.what());
        if (error != nullptr)
            *error = Utils::AnsiToWide(failure.what());
    }
    return false;
}

void CDbManager::SetSchemaVersion(CppSQLite3DB& db)
{
    CppSQLite3Buffer sql;
    db.execDML(sql.format("PRAGMA user_version=%s", kSchemaVersion));
}

bool CDbManager::IsCurrentSchema(CppSQLite3DB& db)
{
    CppSQLite3Query query = db.execQuery("PRAGMA user_version");
    if (query.eof())
        return false;
    return std::string(query.getStringField(0, "")) == kSchemaVersion;
}

namespace {

struct SchemaObject {
    std::string type;
    std::string name;
    std::string table;
    std::string sql;
    // For a unique index, its columns in order; empty for every other object.
    std::vector<std::string> uniqueColumns;
};

std::vector<std::string> UniqueColumns(CppSQLite3DB& db, const std::string& table, const std::string& index)
{
    std::vector<std::string> columns;
    CppSQLite3Buffer sql;
    if (db.execScalar(sql.format("SELECT COUNT(*) FROM pragma_index_list(%Q) WHERE [name]=%Q AND [unique]=1;",
                                 table.c_str(), index.c_str())) == 0)
        return columns;
    CppSQLite3Query query =
        db.execQuery(sql.format("SELECT [name] FROM pragma_index_info(%Q) ORDER BY [seqno];", index.c_str()));
    for (; !query.eof(); query.nextRow())
        columns.push_back(query.getStringField(0));
    return columns;
}

// The triggers, indexes and views of a database in the order they were made (a view may read another).
std::vector<SchemaObject> ListSchemaObjects(CppSQLite3DB& db)
{
    std::vector<SchemaObject> objects;
    {
        CppSQLite3Query query = db.execQuery("SELECT [type],[name],[tbl_name],[sql] FROM sqlite_master WHERE [type] "
                                             "IN ('trigger','index','view') AND [sql] IS NOT NULL ORDER BY rowid;");
        for (; !query.eof(); query.nextRow()) {
            objects.push_back(
                {query.getStringField(0), query.getStringField(1), query.getStringField(2), query.getStringField(3)});
        }
    }
    for (SchemaObject& object : objects) {
        if (object.type == "index")
            object.uniqueColumns = UniqueColumns(db, object.table, object.name);
    }
    return objects;
}

std::string DropStatement(const SchemaObject& object)
{
    CppSQLite3Buffer sql;
    return std::string(sql.format("DROP %s IF EXISTS \"%w\";",
                                  object.type == "trigger"     ? "TRIGGER"
                                      : object.type == "index" ? "INDEX"
                                                               : "VIEW",
                                  object.name.c_str()));
}

// A file written before a unique index was made may hold a row twice (two writers that each found
// none): the first row stays, the one the store has been reading. The table's delete triggers are set
// aside meanwhile: what they would remove (an exercise's options and answers) belongs to the row that
// stays.
void KeepFirstOfEachKey(CppSQLite3DB& db, const SchemaObject& index)
{
    std::vector<SchemaObject> triggers;
    for (SchemaObject& object : ListSchemaObjects(db)) {
        if (object.type == "trigger" && object.table == index.table)
            triggers.push_back(std::move(object));
    }
    for (const SchemaObject& trigger : triggers)
        db.execDML(DropStatement(trigger).c_str());

    CppSQLite3Buffer sql;
    std::string key;
    // A row with a NULL in its key repeats nothing: the index takes any number of them.
    std::string keyComplete;
    for (const std::string& column : index.uniqueColumns) {
        const std::string quoted = sql.format("\"%w\"", column.c_str());
        key += (key.empty() ? "" : ",") + quoted;
        keyComplete += " AND " + quoted + " IS NOT NULL";
    }
    db.execDML(sql.format("DELETE FROM \"%w\" WHERE rowid NOT IN (SELECT MIN(rowid) FROM \"%w\" GROUP BY %s)%s;",
                          index.table.c_str(), index.table.c_str(), key.c_str(), keyComplete.c_str()));

    for (const SchemaObject& trigger : triggers)
        db.execDML(trigger.sql.c_str());
}

void RefreshObjects(CppSQLite3DB& db, const std::vector<SchemaObject>& wanted,
                    const std::map<std::string, SchemaObject>& present)
{
    DbSavepoint savepoint(db, "refresh_schema");
    for (const SchemaObject& object : wanted) {
        const auto found = present.find(object.name);
        if (found != present.end() && found->second.type == object.type && found->second.sql == object.sql)
            continue;
        if (found != present.end())
            db.execDML(DropStatement(found->second).c_str());
        if (!object.uniqueColumns.empty())
            KeepFirstOfEachKey(db, object);
        db.execDML(object.sql.c_str());
    }
    savepoint.Commit();
}

} // namespace

// A file of the current version may have been written by an earlier build whose triggers, indexes or
// views differ from the script's (a trigger that deleted too much, say): its tables are kept as they
// are and those objects are made again from the script, so that what the program relies on holds for
// every file. Objects the script does not name are left alone.
bool CDbManager::RefreshSchemaObjects(CppSQLite3DB& db)
{
    CppSQLite3DB fresh;
    if (!CreateFromScript(fresh, ":memory:"))
        return false;
    try {
        const std::vector<SchemaObject> wanted = ListSchemaObjects(fresh);
        std::map<std::string, SchemaObject> present;
        for (SchemaObject& object : ListSchemaObjects(db))
            present.emplace(object.name, std::move(object));
        RefreshObjects(db, wanted, present);
    } catch (const CppSQLite3Exception& failure) {
        ReportToDebugger(failure.errorMessage());
        return false;
    }
    return true;
}

bool CDbManager::CopyDatabase(CppSQLite3DB* source, CppSQLite3DB* target)
{
    if (source == nullptr || target == nullptr || !source->isOpen() || !target->isOpen())
        return false;
    sqlite3_backup* backup = sqlite3_backup_init(target->getHandle(), "main", source->getHandle(), "main");
    if (backup == nullptr)
        return false;
    sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    return sqlite3_errcode(target->getHandle()) == SQLITE_OK;
}

bool CDbManager::MigrateDatabase(CppSQLite3DB& target, CppSQLite3DB& source)
{
    try {
        // One transaction for the whole copy: the rows go in together or not at all.
        DbSavepoint savepoint(target, "migrate");
        for (const std::string& table : ListTables(source))
            CopyTable(target, source, table);
        savepoint.Commit();
        return true;
    } catch (const CppSQLite3Exception& failure) {
        ReportToDebugger(failure.errorMessage());
    } catch (const std::exception& failure) {
        ReportToDebugger(failure.what());
    }
    return false;
}

std::vector<std::string> CDbManager::ListTables(CppSQLite3DB& db)
{
    std::vector<std::string> names;
    CppSQLite3Query query = db.execQuery("select [name] from sqlite_master where [type]=('table') order by [name];");
    for (; !query.eof(); query.nextRow())
        names.push_back(query.getStringField(0));
    return names;
}

std::vector<std::string> CDbManager::GetColumnNames(CppSQLite3DB& db, const std::string& table)
{
    std::vector<std::string> names;
    CppSQLite3Buffer sql;
    CppSQLite3Query query = db.execQuery(sql.format("PRAGMA table_info(\"%w\");", table.c_str()));
    for (; !query.eof(); query.nextRow())
        names.push_back(query.getStringField(1));
    return names;
}

// Copies the rows of one table by column name: columns the new schema dropped are left behind, new
// columns get the empty text, and a row repeating one that a unique index keeps once is left behind.
bool CDbManager::CopyTable(CppSQLite3DB& target, CppSQLite3DB& source, const std::string& table)
{
    CppSQLite3Buffer sql;
    if (target.execScalar(
            sql.format("select count(*) from sqlite_master where type='table' and name=%Q", table.c_str())) < 1)
        return false;

    CppSQLite3Table rows = source.getTable(sql.format("SELECT * FROM \"%w\";", table.c_str()));
    if (rows.numRows() == 0)
        return false;

    std::vector<std::string> targetColumns = GetColumnNames(target, table);
    std::sort(targetColumns.begin(), targetColumns.end());

    // For each target column, the first source column of the same name, or -1.
    std::vector<int> sourceOf(targetColumns.size(), -1);
    for (int field = 0; field < rows.numFields(); ++field) {
        const std::string name = rows.fieldName(field);
        auto found = std::lower_bound(targetColumns.begin(), targetColumns.end(), name);
        if (found == targetColumns.end() || *found != name)
            continue;
        int& mapped = sourceOf[found - targetColumns.begin()];
        if (mapped < 0)
            mapped = field;
    }

    std::string head = sql.format("INSERT INTO \"%w\" (", table.c_str());
    for (std::size_t k = 0; k < targetColumns.size(); ++k) {
        if (k > 0)
            head += ",";
        head += sql.format("\"%w\"", targetColumns[k].c_str());
    }
    head += ") VALUES (";

    for (int row = 0; row < rows.numRows(); ++row) {
        rows.setRow(row);
        std::string statement = head;
        for (std::size_t k = 0; k < targetColumns.size(); ++k) {
            const char* value = sourceOf[k] >= 0 ? rows.fieldValue(sourceOf[k]) : nullptr;
            statement += sql.format("(%Q),", value != nullptr ? value : "");
        }
        statement.back() = ')';
        statement += ";";
        try {
            target.execDML(statement.c_str());
        } catch (const CppSQLite3Exception& failure) {
            // Every value is a text, so only a unique index refuses a row: the older file holds it twice,
            // and the first copy, the one the store read, stays.
            if ((failure.errorCode() & 0xFF) != SQLITE_CONSTRAINT)
                throw;
        }
    }
    return true;
}
