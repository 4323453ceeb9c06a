#pragma once

// A thin C++ layer over the SQLite C interface: a connection, a stepping query, a whole result held in
// memory, SQL text formatting through sqlite3_vmprintf, and one exception type for every failure.
// Only what the local store needs. Failures are thrown; the store catches them at each operation.

#include <sqlite3.h>

#include <exception>
#include <functional>
#include <map>
#include <string>

// Code of the failures that come from this layer rather than from SQLite.
constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception : public std::exception {
public:
    // The message is kept as "<code name>[<code>]: <message>".
    CppSQLite3Exception(int errorCode, const char* errorMessage);

    int errorCode() const { return m_errorCode; }
    const char* errorMessage() const { return m_message.c_str(); }
    const char* what() const noexcept override { return m_message.c_str(); }

    // "SQLITE_ERROR", "SQLITE_BUSY" ... for SQLite's primary codes, "CPPSQLITE_ERROR" for 1000.
    static const char* errorCodeAsString(int errorCode);

private:
    int m_errorCode;
    std::string m_message;
};

// SQL text formatted with sqlite3_vmprintf: %Q quotes a text (NULL for a null pointer), %q escapes
// quotes, %w escapes an identifier. The text lives until the next format or the buffer's end.
class CppSQLite3Buffer {
public:
    CppSQLite3Buffer() = default;
    ~CppSQLite3Buffer();

    CppSQLite3Buffer(const CppSQLite3Buffer&) = delete;
    CppSQLite3Buffer& operator=(const CppSQLite3Buffer&) = delete;

    const char* format(const char* fmt, ...);
    operator const char*() const { return m_buffer != nullptr ? m_buffer : ""; }

private:
    void clear();

    char* m_buffer = nullptr;
};

// Rows of one statement, read one at a time. Moving hands the statement over; it is finalised when the
// query ends.
class CppSQLite3Query {
public:
    CppSQLite3Query() = default;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof);
    ~CppSQLite3Query();

    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;

    bool eof() const { return m_eof; }
    void nextRow();
    int numFields() const;

    const char* fieldName(int field) const;
    int fieldIndex(const char* name) const;
    bool fieldIsNull(int field) const;
    // The column as text; null for a NULL column.
    const char* fieldValue(int field) const;

    const char* getStringField(int field, const char* nullValue = "") const;
    const char* getStringField(const char* name, const char* nullValue = "") const;
    int getIntField(int field, int nullValue = 0) const;
    int getIntField(const char* name, int nullValue = 0) const;

    void finalize();

private:
    void checkStatement() const;
    void checkField(int field) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_eof = true;
    int m_columns = 0;
};

// A whole result read into memory with sqlite3_get_table; one row is current at a time.
class CppSQLite3Table {
public:
    CppSQLite3Table() = default;
    CppSQLite3Table(char** results, int rows, int columns);
    ~CppSQLite3Table();

    CppSQLite3Table(CppSQLite3Table&& other) noexcept;
    CppSQLite3Table& operator=(CppSQLite3Table&& other) noexcept;
    CppSQLite3Table(const CppSQLite3Table&) = delete;
    CppSQLite3Table& operator=(const CppSQLite3Table&) = delete;

    int numFields() const { return m_columns; }
    int numRows() const { return m_rows; }
    const char* fieldName(int field) const;
    void setRow(int row);
    bool fieldIsNull(int field) const;
    // The column of the current row as text; null for a NULL column.
    const char* fieldValue(int field) const;

    void finalize();

private:
    void checkResults() const;
    void checkField(int field) const;

    char** m_results = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    int m_currentRow = 0;
};

// One use of a statement the connection keeps prepared (CppSQLite3DB::cachedStatement): values are bound
// by number, the statement runs, and it is reset for its next use when this handle ends. Texts are bound
// without a copy, so they must outlive the run.
class CppSQLite3Statement {
public:
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement);
    ~CppSQLite3Statement();

    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(CppSQLite3Statement&&) = delete;

    CppSQLite3Statement& bind(int index, const std::string& text);
    CppSQLite3Statement& bind(int index, int value);
    // The highest parameter number of the statement, and whether the text names parameter `index`
    // (numbers it skips need no value).
    int parameterCount() const { return sqlite3_bind_parameter_count(m_statement); }
    bool usesParameter(int index) const { return sqlite3_bind_parameter_name(m_statement, index) != nullptr; }
    // Runs the statement to its end; returns the rows it changed.
    int execDML();
    // Runs a query up to its first row; whether there is one.
    bool execHasRow();

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement;
};

class CppSQLite3DB {
public:
    CppSQLite3DB() = default;
    ~CppSQLite3DB();

    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

    // Opens (creating when missing) the database named in UTF-8; ":memory:" opens an in-memory one.
    // Sets the busy time-out given before, 60000 ms unless changed.
    void open(const char* fileName);
    // Throws "Unable to close database" when SQLite refuses (statements still open); the connection
    // then stays open.
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs every statement of the text; returns the rows changed by the last one.
    int execDML(const char* sql);
    CppSQLite3Query execQuery(const char* sql);
    // The first column of the first row as a number.
    int execScalar(const char* sql);
    CppSQLite3Table getTable(const char* sql);
    // The statement of `sql` (one statement with numbered parameters), prepared on its first use and
    // kept until the connection closes, so that calls made many times a second skip the compiling.
    // One use at a time per text; like the rest of the connection, not for two threads at once.
    CppSQLite3Statement cachedStatement(const char* sql);

    void setBusyTimeout(int milliseconds);
    // The underlying connection, for the backup interface; null when closed.
    sqlite3* getHandle() const { return m_db; }

private:
    void checkDB() const;
    sqlite3_stmt* compile(const char* sql);
    void finalizeCachedStatements();

    sqlite3* m_db = nullptr;
    // Ordered by text and looked up without a copy of the key.
    std::map<std::string, sqlite3_stmt*, std::less<>> m_cachedStatements;
    int m_busyTimeoutMs = 60000;
};
