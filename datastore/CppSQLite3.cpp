/*
 * Wraps the SQLite C interface in objects that release what they hold and turn error codes into
 * CppSQLite3Exception. CppSQLite3DB owns the connection and the statements kept by SQL text; a
 * query owns its compiled statement and a table its result array. CppSQLite3Statement merely
 * borrows a kept statement and hands it back reset, so it must be gone before the database is
 * closed. A query arrives already standing on its first row, and nextRow moves it on until eof.
 */
#include "datastore/CppSQLite3.h"

#include "foundation/StringUtils.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Being noreturn lets functions such as fieldIndex and execQuery end in a throw without a return
// value.
[[noreturn]] void Throw(int code, const char* message)
{
    throw CppSQLite3Exception(code, message);
}

// The failure of the last call on the connection, with SQLite's own text.
[[noreturn]] void ThrowLast(sqlite3* db)
{
    // Code and text belong to the latest call on the connection, so this must run before any other
    // SQLite call replaces them.
    Throw(sqlite3_errcode(db), sqlite3_errmsg(db));
}

} // namespace

// ---- CppSQLite3Exception ----

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const char* errorMessage) : m_errorCode(errorCode)
{
    // Code 5 with the text "database is locked" becomes "SQLITE_BUSY[5]: database is locked".
    m_message = Utils::FormatString("%s[%d]: %s", errorCodeAsString(errorCode), errorCode,
                                    errorMessage != nullptr ? errorMessage : "");
}

const char* CppSQLite3Exception::errorCodeAsString(int errorCode)
{
    // Extended codes carry the primary code in their low byte: 2067, a unique constraint failure,
    // masks to 19 and is named SQLITE_CONSTRAINT.
    switch (errorCode & 0xFF) {
    case SQLITE_OK:
        return "SQLITE_OK";
    case SQLITE_ERROR:
        return "SQLITE_ERROR";
    case SQLITE_INTERNAL:
        return "SQLITE_INTERNAL";
    case SQLITE_PERM:
        return "SQLITE_PERM";
    case SQLITE_ABORT:
        return "SQLITE_ABORT";
    case SQLITE_BUSY:
        return "SQLITE_BUSY";
    case SQLITE_LOCKED:
        return "SQLITE_LOCKED";
    case SQLITE_NOMEM:
        return "SQLITE_NOMEM";
    case SQLITE_READONLY:
        return "SQLITE_READONLY";
    case SQLITE_INTERRUPT:
        return "SQLITE_INTERRUPT";
    case SQLITE_IOERR:
        return "SQLITE_IOERR";
    case SQLITE_CORRUPT:
        return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND:
        return "SQLITE_NOTFOUND";
    case SQLITE_FULL:
        return "SQLITE_FULL";
    case SQLITE_CANTOPEN:
        return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL:
        return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY:
        return "SQLITE_EMPTY";
    case SQLITE_SCHEMA:
        return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG:
        return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT:
        return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH:
        return "SQLITE_MISMATCH";
    case SQLITE_MISUSE:
        return "SQLITE_MISUSE";
    case SQLITE_NOLFS:
        return "SQLITE_NOLFS";
    case SQLITE_AUTH:
        return "SQLITE_AUTH";
    case SQLITE_FORMAT:
        return "SQLITE_FORMAT";
    case SQLITE_RANGE:
        return "SQLITE_RANGE";
    case SQLITE_NOTADB:
        return "SQLITE_NOTADB";
    case SQLITE_ROW:
        return "SQLITE_ROW";
    case SQLITE_DONE:
        return "SQLITE_DONE";
    default:
        break;
    }
    // The wrapper's own code is compared whole, without the mask, once the switch has found no
    // SQLite name.
    return errorCode == CPPSQLITE_ERROR ? "CPPSQLITE_ERROR" : "UNKNOWN_ERROR";
}

// ---- CppSQLite3Buffer ----

CppSQLite3Buffer::~CppSQLite3Buffer()
{
    clear();
}

void CppSQLite3Buffer::clear()
{
    if (m_buffer != nullptr) {
        sqlite3_free(m_buffer);
        m_buffer = nullptr;
    }
}

// The text is built by SQLite's own printf, which adds %q and %Q for quoting SQL strings. The
// returned pointer belongs to this buffer and is valid until the next format, clear or
// destruction.
const char* CppSQLite3Buffer::format(const char* fmt, ...)
{
    clear();
    va_list args;
    va_start(args, fmt);
    m_buffer = sqlite3_vmprintf(fmt, args);
    va_end(args);
    if (m_buffer == nullptr)
        Throw(SQLITE_NOMEM, "Unable to format the SQL text");
    return m_buffer;
}

// ---- CppSQLite3Query ----

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof)
    : m_db(db), m_statement(statement), m_eof(eof), m_columns(sqlite3_column_count(statement))
{
}

CppSQLite3Query::~CppSQLite3Query()
{
    finalize();
}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_db(other.m_db), m_statement(std::exchange(other.m_statement, nullptr)), m_eof(other.m_eof),
      m_columns(other.m_columns)
{
    // With no statement left, the source must read as ended, so that a loop on eof() stops.
    other.m_eof = true;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept
{
    if (this != &other) {
        // The statement held so far is released first, or it would leak and later keep close()
        // from succeeding. The self-assignment test above keeps this from destroying the very
        // statement being assigned.
        finalize();
        m_db = other.m_db;
        m_statement = std::exchange(other.m_statement, nullptr);
        m_eof = std::exchange(other.m_eof, true);
        m_columns = other.m_columns;
    }
    return *this;
}

void CppSQLite3Query::finalize()
{
    if (m_statement != nullptr) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
    // Set even if there was no statement, so a finalised query reads as ended. Further field
    // access throws through checkStatement.
    m_eof = true;
}

void CppSQLite3Query::checkStatement() const
{
    if (m_statement == nullptr)
        Throw(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

void CppSQLite3Query::checkField(int field) const
{
    checkStatement();
    if (field < 0 || field >= m_columns)
        Throw(CPPSQLITE_ERROR, "Invalid field index requested");
}

void CppSQLite3Query::nextRow()
{
    checkStatement();
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_DONE) {
        // The statement is kept at the end of the rows, so column names and the column count can
        // still be read; just the values are refused.
        m_eof = true;
    } else if (result != SQLITE_ROW) {
        // Code and message are copied before finalize, because the message memory belongs to
        // SQLite and later calls on the connection may overwrite it.
        const int code = sqlite3_errcode(m_db);
        const std::string message = sqlite3_errmsg(m_db);
        finalize();
        Throw(code, message.c_str());
    }
}

int CppSQLite3Query::numFields() const
{
    checkStatement();
    return m_columns;
}

const char* CppSQLite3Query::fieldName(int field) const
{
    checkField(field);
    return sqlite3_column_name(m_statement, field);
}

// Compares names exactly, letter case included, and returns the first match. It searches all
// columns on each call, so a long loop is better served by looking the index up once. A null or
// unknown name throws instead of returning a special index.
int CppSQLite3Query::fieldIndex(const char* name) const
{
    checkStatement();
    if (name != nullptr) {
        for (int field = 0; field < m_columns; ++field) {
            const char* columnName = sqlite3_column_name(m_statement, field);
            if (columnName != nullptr && std::strcmp(name, columnName) == 0)
                return field;
        }
    }
    Throw(CPPSQLITE_ERROR, "Invalid field name requested");
}

bool CppSQLite3Query::fieldIsNull(int field) const
{
    checkField(field);
    // Once stepping has ended there is no row behind the statement, and SQLite leaves the result
    // of reading a column undefined.
    if (m_eof)
        Throw(CPPSQLITE_ERROR, "No current row");
    return sqlite3_column_type(m_statement, field) == SQLITE_NULL;
}

const char* CppSQLite3Query::fieldValue(int field) const
{
    checkField(field);
    if (m_eof)
        Throw(CPPSQLITE_ERROR, "No current row");
    // An SQL NULL comes back as a null pointer. The text belongs to SQLite and is valid until the
    // next step or finalisation, so a caller that needs it longer must copy it.
    return reinterpret_cast<const char*>(sqlite3_column_text(m_statement, field));
}

const char* CppSQLite3Query::getStringField(int field, const char* nullValue) const
{
    const char* value = fieldValue(field);
    return value != nullptr ? value : nullValue;
}

const char* CppSQLite3Query::getStringField(const char* name, const char* nullValue) const
{
    return getStringField(fieldIndex(name), nullValue);
}

int CppSQLite3Query::getIntField(int field, int nullValue) const
{
    // SQLite itself would read NULL as 0; asking first lets the caller tell a missing value from a
    // stored 0. The call also checks the index and the current row.
    if (fieldIsNull(field))
        return nullValue;
    return sqlite3_column_int(m_statement, field);
}

int CppSQLite3Query::getIntField(const char* name, int nullValue) const
{
    return getIntField(fieldIndex(name), nullValue);
}

// ---- CppSQLite3Table ----

CppSQLite3Table::CppSQLite3Table(char** results, int rows, int columns)
    : m_results(results), m_rows(rows), m_columns(columns)
{
}

CppSQLite3Table::~CppSQLite3Table()
{
    finalize();
}

// The source is left without results and with zero counts, so its destructor frees nothing and any
// later access throws.
CppSQLite3Table::CppSQLite3Table(CppSQLite3Table&& other) noexcept
    : m_results(std::exchange(other.m_results, nullptr)), m_rows(std::exchange(other.m_rows, 0)),
      m_columns(std::exchange(other.m_columns, 0)), m_currentRow(std::exchange(other.m_currentRow, 0))
{
}

CppSQLite3Table& CppSQLite3Table::operator=(CppSQLite3Table&& other) noexcept
{
    if (this != &other) {
        finalize();
        m_results = std::exchange(other.m_results, nullptr);
        m_rows = std::exchange(other.m_rows, 0);
        m_columns = std::exchange(other.m_columns, 0);
        m_currentRow = std::exchange(other.m_currentRow, 0);
    }
    return *this;
}

void CppSQLite3Table::finalize()
{
    if (m_results != nullptr) {
        // Frees the array together with its strings, so pointers obtained from fieldValue or
        // fieldName end here too.
        sqlite3_free_table(m_results);
        m_results = nullptr;
    }
    m_rows = 0;
    m_columns = 0;
    m_currentRow = 0;
}

void CppSQLite3Table::checkResults() const
{
    if (m_results == nullptr)
        Throw(CPPSQLITE_ERROR, "Null Results pointer");
}

void CppSQLite3Table::checkField(int field) const
{
    checkResults();
    if (field < 0 || field >= m_columns)
        Throw(CPPSQLITE_ERROR, "Invalid field index requested");
    if (m_currentRow >= m_rows)
        Throw(CPPSQLITE_ERROR, "No current row");
}

const char* CppSQLite3Table::fieldName(int field) const
{
    checkResults();
    if (field < 0 || field >= m_columns)
        Throw(CPPSQLITE_ERROR, "Invalid field index requested");
    return m_results[field];
}

void CppSQLite3Table::setRow(int row)
{
    checkResults();
    if (row < 0 || row >= m_rows)
        Throw(CPPSQLITE_ERROR, "Invalid row index requested");
    // Reached after the range check alone, so a refused row leaves the former position in force.
    m_currentRow = row;
}

bool CppSQLite3Table::fieldIsNull(int field) const
{
    return fieldValue(field) == nullptr;
}

// The results are one flat array of text pointers, row after row. With 3 columns, field 2 of row 1
// is element (1 + 1) * 3 + 2 = 8. An SQL NULL is a null pointer, which is what fieldIsNull tests.
const char* CppSQLite3Table::fieldValue(int field) const
{
    checkField(field);
    // The first row of the result holds the column names.
    return m_results[(m_currentRow + 1) * m_columns + field];
}

// ---- CppSQLite3Statement ----

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement) : m_db(db), m_statement(statement)
{
}

// The statement belongs to the database's cache, so it is reset for its next user and not
// finalised. The reset ends a run that still had rows, and clearing the bindings drops the
// pointers to the caller's strings, which bind did not copy.
CppSQLite3Statement::~CppSQLite3Statement()
{
    if (m_statement != nullptr) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

// The source gives up its pointer; otherwise its destructor would reset the statement and clear
// the bindings while the new object is using them.
CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : m_db(other.m_db), m_statement(std::exchange(other.m_statement, nullptr))
{
}

CppSQLite3Statement& CppSQLite3Statement::bind(int index, const std::string& text)
{
    // SQLITE_STATIC means SQLite keeps the pointer and makes no copy: the string must live,
    // unchanged, until the statement has run. Passing the size keeps zero bytes inside the text.
    // Parameter indices start at 1.
    if (sqlite3_bind_text(m_statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC) != SQLITE_OK)
        ThrowLast(m_db);
    return *this;
}

CppSQLite3Statement& CppSQLite3Statement::bind(int index, int value)
{
    if (sqlite3_bind_int(m_statement, index, value) != SQLITE_OK)
        ThrowLast(m_db);
    return *this;
}

int CppSQLite3Statement::execDML()
{
    int result = sqlite3_step(m_statement);
    // Rows the statement may return are stepped over, since it has finished its work just when
    // SQLITE_DONE arrives.
    while (result == SQLITE_ROW)
        result = sqlite3_step(m_statement);
    if (result != SQLITE_DONE)
        ThrowLast(m_db);
    // This is the count of the latest INSERT, UPDATE or DELETE on the connection; a statement of
    // another kind leaves the former count standing.
    return sqlite3_changes(m_db);
}

// Takes one step and no more. When a row is found the statement stays active, along with its read
// of the database, until this object is destroyed.
bool CppSQLite3Statement::execHasRow()
{
    const int result = sqlite3_step(m_statement);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        ThrowLast(m_db);
    return result == SQLITE_ROW;
}

// ---- CppSQLite3DB ----

CppSQLite3DB::~CppSQLite3DB()
{
    if (m_db != nullptr) {
        // Queries and tables own their statements; only the kept ones are finalised here.
        finalizeCachedStatements();
        // Unlike sqlite3_close, this accepts queries that are still alive: SQLite keeps the
        // connection until their statements are finalised. A destructor also has no way to report
        // a refusal, as close() does by throwing.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void CppSQLite3DB::open(const char* fileName)
{
    // Reopening closes the former connection first, which throws if a query on it is still alive.
    if (m_db != nullptr)
        close();
    sqlite3* db = nullptr;
    const int result =
        sqlite3_open_v2(fileName != nullptr ? fileName : "", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK) {
        // SQLite usually returns a handle even for a failed open, and the error text lives in it,
        // so the text is copied before the handle is closed.
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : "Unable to open database";
        sqlite3_close(db);
        Throw(result, message.c_str());
    }
    // Stored after success alone, so a failed open leaves the object closed.
    m_db = db;
    // The timeout belongs to a connection, so the remembered value is applied anew to each one.
    setBusyTimeout(m_busyTimeoutMs);
}

void CppSQLite3DB::close()
{
    if (m_db == nullptr)
        return;
    // SQLite refuses to close while statements exist, so the kept ones go first. If a live query
    // still blocks the close, m_db stays set and the database remains usable; kept statements are
    // then compiled again on demand.
    finalizeCachedStatements();
    if (sqlite3_close(m_db) != SQLITE_OK)
        Throw(CPPSQLITE_ERROR, "Unable to close database");
    m_db = nullptr;
}

void CppSQLite3DB::checkDB() const
{
    if (m_db == nullptr)
        Throw(CPPSQLITE_ERROR, "Database not open");
}

sqlite3_stmt* CppSQLite3DB::compile(const char* sql)
{
    checkDB();
    sqlite3_stmt* statement = nullptr;
    // Just the first statement of the text is compiled; anything after it is ignored, unlike in
    // execDML.
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        ThrowLast(m_db);
    // Text of blanks or comments compiles without an error but yields no statement.
    if (statement == nullptr)
        Throw(CPPSQLITE_ERROR, "The SQL text holds no statement");
    return statement;
}

int CppSQLite3DB::execDML(const char* sql)
{
    checkDB();
    char* error = nullptr;
    // Runs all statements in the text, separated by semicolons, and stops at the first failure.
    // Statements completed before it are not undone unless a transaction is rolled back.
    const int result = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (result != SQLITE_OK) {
        const std::string message = error != nullptr ? error : sqlite3_errmsg(m_db);
        // The error text is allocated by SQLite and must be freed with its own function, after the
        // copy above.
        sqlite3_free(error);
        Throw(result, message.c_str());
    }
    return sqlite3_changes(m_db);
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql)
{
    sqlite3_stmt* statement = compile(sql);
    // The first step is taken here, so the caller reads a row before calling nextRow, and an empty
    // result starts at eof.
    const int result = sqlite3_step(statement);
    if (result == SQLITE_DONE)
        return CppSQLite3Query(m_db, statement, true);
    if (result == SQLITE_ROW)
        return CppSQLite3Query(m_db, statement, false);
    const int code = sqlite3_errcode(m_db);
    const std::string message = sqlite3_errmsg(m_db);
    // No query object owns the statement yet, so it has to be finalised by hand before the throw.
    sqlite3_finalize(statement);
    Throw(code, message.c_str());
}

int CppSQLite3DB::execScalar(const char* sql)
{
    CppSQLite3Query query = execQuery(sql);
    if (query.eof() || query.numFields() < 1)
        Throw(CPPSQLITE_ERROR, "Invalid scalar query");
    // The value is read as text and converted: NULL gives 0, and so does text that does not start
    // with a number. No row at all throws above.
    return std::atoi(query.getStringField(0, "0"));
}

CppSQLite3Table CppSQLite3DB::getTable(const char* sql)
{
    checkDB();
    char** results = nullptr;
    int rows = 0;
    int columns = 0;
    char* error = nullptr;
    const int result = sqlite3_get_table(m_db, sql, &results, &rows, &columns, &error);
    if (result != SQLITE_OK) {
        const std::string message = error != nullptr ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        sqlite3_free_table(results);
        Throw(result, message.c_str());
    }
    return CppSQLite3Table(results, rows, columns);
}

// Statements are compiled once per SQL text and kept until the database closes. Two live objects
// for the same text would share one compiled statement and disturb each other's bindings and
// position, so one must be gone before the next is requested. A text that fails to compile throws
// before anything is stored.
CppSQLite3Statement CppSQLite3DB::cachedStatement(const char* sql)
{
    checkDB();
    auto found = m_cachedStatements.find(sql);
    if (found == m_cachedStatements.end())
        found = m_cachedStatements.emplace(sql, compile(sql)).first;
    return CppSQLite3Statement(m_db, found->second);
}

void CppSQLite3DB::finalizeCachedStatements()
{
    for (auto& entry : m_cachedStatements)
        sqlite3_finalize(entry.second);
    m_cachedStatements.clear();
}

void CppSQLite3DB::setBusyTimeout(int milliseconds)
{
    // Remembered even while no database is open, so it may be set before open().
    m_busyTimeoutMs = milliseconds;
    if (m_db != nullptr)
        sqlite3_busy_timeout(m_db, milliseconds);
}
