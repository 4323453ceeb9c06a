#include "datastore/DbSavepoint.h"

DbSavepoint::DbSavepoint(CppSQLite3DB& db, const char* name) : m_db(db), m_name(name), m_open(false)
{
    CppSQLite3Buffer sql;
    m_db.execDML(sql.format("SAVEPOINT \"%w\";", m_name.c_str()));
    m_open = true;
}

DbSavepoint::~DbSavepoint()
{
    if (!m_open)
        return;
    try {
        Rollback();
    } catch (const CppSQLite3Exception&) {
        // Nothing more can be undone here: the caller is already reporting the failure that got us here.
    }
}

void DbSavepoint::Commit()
{
    CppSQLite3Buffer sql;
    m_db.execDML(sql.format("RELEASE \"%w\";", m_name.c_str()));
    m_open = false;
}

void DbSavepoint::Rollback()
{
    CppSQLite3Buffer sql;
    m_open = false;
    m_db.execDML(sql.format("ROLLBACK TO \"%w\"; RELEASE \"%w\";", m_name.c_str(), m_name.c_str()));
}
