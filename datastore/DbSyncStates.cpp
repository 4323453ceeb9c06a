// Whether a day's lesson list and each lesson's resource list were fetched during this run.

#include "datastore/DbManager.h"

bool CDbManager::ResetSyncStates()
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return true;
    for (const char* statement : {"UPDATE upd_courselist SET [state]='0'", "UPDATE upd_classres SET [state]='0'"}) {
        try {
            m_db->execDML(statement);
        } catch (const CppSQLite3Exception& error) {
            SetError(error);
        }
    }
    return true;
}

int CDbManager::GetCourseListSyncState(const std::string& uid, const std::string& classId, const std::string& date)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return 0;
    try {
        CppSQLite3Buffer sql;
        CppSQLite3Query query = m_db->execQuery(
            sql.format("SELECT state FROM upd_courselist WHERE [uid]=(%Q) AND [classid]=(%Q) AND [date]=(%Q) LIMIT 1;",
                       uid.c_str(), classId.c_str(), date.c_str()));
        return query.eof() ? 0 : query.getIntField(0, 0);
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return 0;
    }
}

bool CDbManager::SetCourseListSyncState(const std::string& uid, const std::string& classId, const std::string& date,
                                        int state)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        const int count = m_db->execScalar(
            sql.format("SELECT COUNT(*) FROM upd_courselist WHERE [uid]=(%Q) AND [classid]=(%Q) AND [date]=(%Q);",
                       uid.c_str(), classId.c_str(), date.c_str()));
        if (count != 0) {
            m_db->execDML(
                sql.format("UPDATE upd_courselist SET [state]=(%d) WHERE [uid]=(%Q) AND [classid]=(%Q) AND [date]=(%Q)",
                           state, uid.c_str(), classId.c_str(), date.c_str()));
        } else {
            m_db->execDML(sql.format("INSERT INTO upd_courselist ([uid],[classid],[date],[state]) VALUES((%Q),(%Q),"
                                     "(%Q),%d);",
                                     uid.c_str(), classId.c_str(), date.c_str(), state));
        }
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

int CDbManager::GetClassResSyncState(const std::string& uid, const std::string& classId, const std::string& kcid,
                                     const std::string& date)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return 0;
    try {
        CppSQLite3Buffer sql;
        CppSQLite3Query query = m_db->execQuery(
            sql.format("SELECT state FROM upd_classres WHERE [uid]=(%Q) AND [classid]=(%Q) AND [kcid]=(%Q) AND "
                       "[date]=(%Q) LIMIT 1;",
                       uid.c_str(), classId.c_str(), kcid.c_str(), date.c_str()));
        return query.eof() ? 0 : query.getIntField(0, 0);
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return 0;
    }
}

bool CDbManager::SetClassResSyncState(const std::string& uid, const std::string& classId, const std::string& kcid,
                                      const std::string& date, int state)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        const int count = m_db->execScalar(
            sql.format("SELECT COUNT(*) FROM upd_classres WHERE [uid]=(%Q) AND [classid]=(%Q) AND [kcid]=(%Q) AND "
                       "[date]=(%Q);",
                       uid.c_str(), classId.c_str(), kcid.c_str(), date.c_str()));
        if (count != 0) {
            m_db->execDML(sql.format("UPDATE upd_classres SET [state]=(%d) WHERE [uid]=(%Q) AND [classid]=(%Q) AND "
                                     "[kcid]=(%Q) AND [date]=(%Q)",
                                     state, uid.c_str(), classId.c_str(), kcid.c_str(), date.c_str()));
        } else {
            m_db->execDML(sql.format("INSERT INTO upd_classres ([uid],[classid],[kcid],[date],[state]) VALUES((%Q),"
                                     "(%Q),(%Q),(%Q),(%d));",
                                     uid.c_str(), classId.c_str(), kcid.c_str(), date.c_str(), state));
        }
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}
