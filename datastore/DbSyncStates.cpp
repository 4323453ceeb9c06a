// Whether a day's lesson list and each lesson's resource list were fetched during this run.

#include "datastore/DbManager.h"

#include <initializer_list>

namespace {

// One column of a state row's key and the value looked for.
struct KeyColumn {
    // Column names come from literals in this file and still go through %w, which escapes them as
    // identifiers, while the values go through %Q as text.
    const char* name;
    // A reference, not a copy, so the string must outlive the key. The callers build the key
    // inside the call from their own parameters, which last long enough.
    const std::string& value;
};
using StateKey = std::initializer_list<KeyColumn>;

// "[a]=(%Q)<separator>[b]=(%Q)...", or "(%Q),(%Q)..." of the values alone.
std::string KeyText(StateKey key, const char* separator, bool withNames)
{
    CppSQLite3Buffer sql;
    std::string text;
    for (const KeyColumn& column : key) {
        if (!text.empty())
            text += separator;
        // %Q adds the quotes and doubles any quote inside the value: uid 7 and classid c2 give
        // [uid]=('7') AND [classid]=('c2'). The text is appended at once because the buffer's next
        // format replaces it.
        text += withNames ? sql.format("[%w]=(%Q)", column.name, column.value.c_str())
                          : sql.format("(%Q)", column.value.c_str());
    }
    return text;
}

// A key without a row and a row whose state is NULL both read as 0, the same as a row that was
// reset. The condition goes in through %s because KeyText has already quoted its values.
int ReadState(CppSQLite3DB& db, const char* table, StateKey key)
{
    CppSQLite3Buffer sql;
    CppSQLite3Query query =
        db.execQuery(sql.format("SELECT state FROM %w WHERE %s LIMIT 1;", table, KeyText(key, " AND ", true).c_str()));
    return query.eof() ? 0 : query.getIntField(0, 0);
}

void WriteState(CppSQLite3DB& db, const char* table, StateKey key, int state)
{
    CppSQLite3Buffer sql;
    const std::string condition = KeyText(key, " AND ", true);
    // Counting first means the table needs no unique key. Should several rows share the key, the
    // UPDATE changes them all, so ReadState's LIMIT 1 finds the new state whichever row it meets.
    if (db.execScalar(sql.format("SELECT COUNT(*) FROM %w WHERE %s;", table, condition.c_str())) != 0) {
        db.execDML(sql.format("UPDATE %w SET [state]=(%d) WHERE %s;", table, state, condition.c_str()));
        return;
    }
    // Names and values both follow the key's order, with the state last: ([uid],[classid],[state])
    // goes with (('7'),('c2'),(1)).
    std::string names;
    for (const KeyColumn& column : key)
        names += sql.format("[%w],", column.name);
    db.execDML(sql.format("INSERT INTO %w (%s[state]) VALUES (%s,(%d));", table, names.c_str(),
                          KeyText(key, ",", false).c_str(), state));
}

} // namespace

// Keeps the rows and zeroes their state for all users. Each statement has its own try, so an error
// on one table is recorded and the other is still reset.
bool CDbManager::ResetSyncStates()
{
    return RunOperation(true, [&] {
        for (const char* statement : {"UPDATE upd_courselist SET [state]='0'", "UPDATE upd_classres SET [state]='0'"}) {
            try {
                m_db->execDML(statement);
            } catch (const CppSQLite3Exception& error) {
                SetError(error);
            }
        }
        return true;
    });
}

int CDbManager::GetCourseListSyncState(const std::string& uid, const std::string& classId, const std::string& date)
{
    return RunOperation(0, [&] {
        return ReadState(*m_db, "upd_courselist", {{"uid", uid}, {"classid", classId}, {"date", date}});
    });
}

bool CDbManager::SetCourseListSyncState(const std::string& uid, const std::string& classId, const std::string& date,
                                        int state)
{
    return RunOperation(false, [&] {
        WriteState(*m_db, "upd_courselist", {{"uid", uid}, {"classid", classId}, {"date", date}}, state);
        return true;
    });
}

int CDbManager::GetClassResSyncState(const std::string& uid, const std::string& classId, const std::string& kcid,
                                     const std::string& date)
{
    return RunOperation(0, [&] {
        return ReadState(*m_db, "upd_classres", {{"uid", uid}, {"classid", classId}, {"kcid", kcid}, {"date", date}});
    });
}

bool CDbManager::SetClassResSyncState(const std::string& uid, const std::string& classId, const std::string& kcid,
                                      const std::string& date, int state)
{
    return RunOperation(false, [&] {
        WriteState(*m_db, "upd_classres", {{"uid", uid}, {"classid", classId}, {"kcid", kcid}, {"date", date}}, state);
        return true;
    });
}
