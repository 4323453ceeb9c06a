#pragma once

#include "datastore/CppSQLite3.h"

// A savepoint on a connection for the rest of a scope: the work done under it is kept by Commit and
// undone when the scope is left any other way (a thrown wrapper failure, an early return).
class DbSavepoint {
public:
    DbSavepoint(CppSQLite3DB& db, const char* name);
    ~DbSavepoint();

    DbSavepoint(const DbSavepoint&) = delete;
    DbSavepoint& operator=(const DbSavepoint&) = delete;

    void Commit();
    void Rollback();

private:
    CppSQLite3DB& m_db;
    std::string m_name;
    bool m_open;
};
