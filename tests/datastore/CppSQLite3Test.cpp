/*
 * Checks the SQLite wrapper and the savepoint class against a real SQLite engine, so the expected
 * texts and codes are SQLite's own results as the wrapper passes them on. Apart from the buffer
 * test, each case runs on the fixture's connection: SQL goes in through execDML or a kept
 * statement, and the result is read back through a query, a table or a scalar. Failures are
 * expected as CppSQLite3Exception, with either SQLite's code or the wrapper's own. Order matters
 * wherever a connection is closed, since an open query blocks it.
 */
#include "datastore/CppSQLite3.h"
#include "datastore/DbSavepoint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WrapperTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test and an in-memory database ends with its connection,
    // so rows, triggers and closed connections never reach the next test.
    void SetUp() override
    {
        m_db.open(":memory:");
        m_db.execDML("CREATE TABLE t ([name] CHAR(20), [n] INT);");
    }

    CppSQLite3DB m_db;
};

TEST(CppSQLite3BufferTest, QuotesTextsAndWritesNullForAMissingOne)
{
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"plain", "[x]=('plain')"}, {"it's", "[x]=('it''s')"}, {"", "[x]=('')"},
        {"中文", "[x]=('中文')"},   {nullptr, "[x]=(NULL)"},
    };
    // %Q supplies the surrounding quotes itself and doubles inner ones, so it's becomes 'it''s'. A
    // null pointer becomes a bare NULL, which is why the format puts no quotes around %Q.
    for (const Case& c : cases) {
        CppSQLite3Buffer sql;
        EXPECT_STREQ(c.expected, sql.format("[x]=(%Q)", c.value));
    }
}

TEST_F(WrapperTest, TextWithQuotesAndChineseGoesInAndComesBackUnchanged)
{
    const std::string tricky = "O'Brien \"x\"; DROP TABLE t; --中文";
    CppSQLite3Buffer sql;
    m_db.execDML(sql.format("INSERT INTO t VALUES ((%Q), 1);", tricky.c_str()));
    // The buffer can be formatted again here because the INSERT built in it has already run.
    CppSQLite3Query query = m_db.execQuery(sql.format("SELECT [name] FROM t WHERE [name]=(%Q);", tricky.c_str()));
    ASSERT_FALSE(query.eof());
    EXPECT_EQ(tricky, query.getStringField(0));
    EXPECT_EQ(1, m_db.execScalar("SELECT COUNT(*) FROM t;"));
}

TEST_F(WrapperTest, NullColumnsReadAsTheGivenDefaults)
{
    m_db.execDML("INSERT INTO t VALUES (NULL, NULL);");
    CppSQLite3Query query = m_db.execQuery("SELECT [name], [n] FROM t;");
    ASSERT_FALSE(query.eof());
    EXPECT_TRUE(query.fieldIsNull(0));
    EXPECT_EQ(nullptr, query.fieldValue(0));
    EXPECT_STREQ("", query.getStringField(0));
    EXPECT_STREQ("none", query.getStringField("name", "none"));
    EXPECT_EQ(-7, query.getIntField(1, -7));
}

TEST_F(WrapperTest, QueryStepsThroughRowsInOrder)
{
    m_db.execDML("INSERT INTO t VALUES ('a', 1); INSERT INTO t VALUES ('b', 2); INSERT INTO t VALUES ('c', 3);");
    CppSQLite3Query query = m_db.execQuery("SELECT [name] FROM t ORDER BY [n];");
    std::string seen;
    // execQuery already stands on the first row, so the loop reads before it steps; stepping first
    // would lose 'a'.
    for (; !query.eof(); query.nextRow())
        seen += query.getStringField(0);
    EXPECT_EQ("abc", seen);
}

TEST_F(WrapperTest, ExecDmlReportsTheRowsChanged)
{
    m_db.execDML("INSERT INTO t VALUES ('a', 1); INSERT INTO t VALUES ('b', 1);");
    EXPECT_EQ(2, m_db.execDML("UPDATE t SET [n]=2;"));
    EXPECT_EQ(0, m_db.execDML("DELETE FROM t WHERE [n]=9;"));
}

TEST_F(WrapperTest, SqliteFailuresCarryCodeNameCodeAndMessage)
{
    try {
        m_db.execDML("INSERT INTO missing VALUES (1);");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& error) {
        EXPECT_EQ(SQLITE_ERROR, error.errorCode());
        EXPECT_STREQ("SQLITE_ERROR[1]: no such table: missing", error.errorMessage());
    }
    // Bad SQL fails in execQuery itself, before a row is asked for.
    EXPECT_THROW(m_db.execQuery("SELEC nonsense"), CppSQLite3Exception);
    EXPECT_THROW(m_db.getTable("SELECT * FROM missing"), CppSQLite3Exception);
}

TEST_F(WrapperTest, WrapperFailuresUseCode1000)
{
    m_db.execDML("INSERT INTO t VALUES ('a', 1);");
    CppSQLite3Query query = m_db.execQuery("SELECT [name] FROM t;");
    try {
        query.getStringField(5);
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& error) {
        EXPECT_EQ(CPPSQLITE_ERROR, error.errorCode());
        EXPECT_STREQ("CPPSQLITE_ERROR[1000]: Invalid field index requested", error.errorMessage());
    }
    EXPECT_THROW(query.getStringField("nope"), CppSQLite3Exception);
    // WHERE 0 yields no row, and a scalar without a row is an error rather than 0.
    EXPECT_THROW(m_db.execScalar("SELECT [n] FROM t WHERE 0;"), CppSQLite3Exception);

    CppSQLite3DB closed;
    EXPECT_THROW(closed.execDML("SELECT 1;"), CppSQLite3Exception);
}

TEST_F(WrapperTest, TableHoldsTheWholeResult)
{
    m_db.execDML("INSERT INTO t VALUES ('a', 1); INSERT INTO t VALUES (NULL, 2);");
    // Ordering by n fixes the row numbers used below: 'a' is row 0, the NULL name row 1. Numbers
    // come back as text, hence "2".
    CppSQLite3Table table = m_db.getTable("SELECT [name], [n] FROM t ORDER BY [n];");
    ASSERT_EQ(2, table.numRows());
    ASSERT_EQ(2, table.numFields());
    EXPECT_STREQ("name", table.fieldName(0));
    table.setRow(0);
    EXPECT_STREQ("a", table.fieldValue(0));
    table.setRow(1);
    EXPECT_TRUE(table.fieldIsNull(0));
    EXPECT_STREQ("2", table.fieldValue(1));
    EXPECT_THROW(table.setRow(2), CppSQLite3Exception);
    EXPECT_THROW(table.fieldValue(2), CppSQLite3Exception);
}

TEST_F(WrapperTest, CloseWithAStatementStillOpenFailsAndKeepsTheConnection)
{
    m_db.execDML("INSERT INTO t VALUES ('a', 1);");
    {
        // The inner block bounds this query's life: its destructor releases the statement, and
        // only then can the second close succeed.
        CppSQLite3Query open = m_db.execQuery("SELECT * FROM t;");
        try {
            m_db.close();
            FAIL() << "no exception";
        } catch (const CppSQLite3Exception& error) {
            EXPECT_STREQ("CPPSQLITE_ERROR[1000]: Unable to close database", error.errorMessage());
        }
        EXPECT_TRUE(m_db.isOpen());
    }
    m_db.close();
    EXPECT_FALSE(m_db.isOpen());
}

// A kept statement runs again and again with new values, survives a failure, does not keep the
// connection from closing, and is prepared afresh on the next connection the object opens.
TEST_F(WrapperTest, KeptStatementsRunManyTimesAndEndWithTheirConnection)
{
    const char* const insert = "INSERT INTO t VALUES (?1, ?2);";
    const std::string names[] = {"O'Brien \"x\"; --", "中文", ""};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1, m_db.cachedStatement(insert).bind(1, names[i]).bind(2, i).execDML());
    CppSQLite3Query query = m_db.execQuery("SELECT [name], [n] FROM t ORDER BY [n];");
    for (int i = 0; i < 3; ++i, query.nextRow()) {
        ASSERT_FALSE(query.eof());
        EXPECT_EQ(names[i], query.getStringField(0));
        EXPECT_EQ(i, query.getIntField(1));
    }
    // The query object lives to the end of the test; left unfinalized, its statement would make
    // the close below fail.
    query.finalize();
    EXPECT_EQ(3, m_db.cachedStatement("UPDATE t SET [n]=?1;").bind(1, 7).execDML());

    // Only n=9 is refused, so the same insert can fail once and then succeed with 8, which shows
    // that a failed run leaves the kept statement usable.
    m_db.execDML("CREATE TRIGGER refuse BEFORE INSERT ON t WHEN new.n=9 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    try {
        m_db.cachedStatement(insert).bind(1, std::string("bad")).bind(2, 9).execDML();
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& error) {
        EXPECT_EQ(SQLITE_CONSTRAINT, error.errorCode());
        EXPECT_STREQ("SQLITE_CONSTRAINT[19]: refused", error.errorMessage());
    }
    EXPECT_EQ(1, m_db.cachedStatement(insert).bind(1, std::string("after")).bind(2, 8).execDML());
    EXPECT_THROW(m_db.cachedStatement("INSERT INTO missing VALUES (?1);"), CppSQLite3Exception);

    m_db.close();
    EXPECT_FALSE(m_db.isOpen());
    EXPECT_THROW(m_db.cachedStatement(insert), CppSQLite3Exception);
    m_db.open(":memory:");
    // The insert gives two values without naming columns, so it cannot be prepared for three
    // columns. A statement left over from the old connection would not fail this way.
    m_db.execDML("CREATE TABLE t ([other] CHAR(20), [name] CHAR(20), [n] INT);");
    EXPECT_THROW(m_db.cachedStatement(insert), CppSQLite3Exception) << "prepared again for the new table";
}

TEST_F(WrapperTest, SavepointKeepsCommittedWorkAndUndoesTheRest)
{
    {
        DbSavepoint kept(m_db, "kept");
        m_db.execDML("INSERT INTO t VALUES ('kept', 1);");
        kept.Commit();
    }
    try {
        DbSavepoint undone(m_db, "undone");
        m_db.execDML("INSERT INTO t VALUES ('undone', 2);");
        // Throws before Commit is reached, so unwinding destroys the savepoint uncommitted and the
        // 'undone' row goes with it.
        m_db.execDML("INSERT INTO missing VALUES (1);");
        undone.Commit();
    } catch (const CppSQLite3Exception&) {
    }
    // group_concat joins names with commas, so a surviving second row would give "kept,undone".
    CppSQLite3Query query = m_db.execQuery("SELECT group_concat([name]) FROM t;");
    EXPECT_STREQ("kept", query.getStringField(0));
}

} // namespace
