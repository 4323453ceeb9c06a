#include "datastore/AnswerJournal.h"

#include "datastore/AnswerColumns.h"
#include "datastore/CppSQLite3.h"
#include "foundation/StringUtils.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace {

// Only the store's own connection uses the file; another program holding it (a scanner) is waited for
// about as long as a phone waits for its reply.
const int kBusyTimeoutMs = 2000;

const char* const kCreateRecords =
    "CREATE TABLE IF NOT EXISTS record ([number] INTEGER NOT NULL, [part] INTEGER NOT NULL, [kind] TEXT NOT NULL, "
    "[replace] INTEGER NOT NULL, [day] TEXT, [uid] TEXT, [xtid] TEXT, [bjid] TEXT, [sxda] TEXT, [xtlx] TEXT, "
    "[sksylx] TEXT, [jieid] TEXT, [kcid] TEXT, [is_true] TEXT, [date] TEXT, [flag] TEXT, [realname] TEXT, "
    "[start_time] TEXT, PRIMARY KEY ([number],[part]));";
// Parameters ?1 to ?13 are the answer's columns (AnswerColumns.h).
const char* const kInsertRecord =
    "INSERT OR REPLACE INTO record ([uid],[xtid],[bjid],[sxda],[xtlx],[sksylx],[jieid],[kcid],[is_true],[date],"
    "[flag],[realname],[start_time],[number],[part],[kind],[replace],[day]) VALUES "
    "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18);";
const int kFirstAnswerColumn = 5;

struct KindName {
    JournalRecord::Kind kind;
    const char* name;
};
const KindName kKindNames[] = {
    {JournalRecord::Kind::Taken, "taken"},
    {JournalRecord::Kind::Sent, "sent"},
    {JournalRecord::Kind::PicturesSent, "pictures"},
};

const char* NameOf(JournalRecord::Kind kind)
{
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    return "";
}

bool KindNamed(const std::string& name, JournalRecord::Kind& kind)
{
    for (const KindName& entry : kKindNames) {
        if (name == entry.name) {
            kind = entry.kind;
            return true;
        }
    }
    return false;
}

std::wstring TextOf(const CppSQLite3Exception& error)
{
    return Utils::AnsiToWide(error.errorMessage());
}

} // namespace

std::wstring CAnswerJournal::PathFor(const std::wstring& dbPath)
{
    return dbPath + L".answers";
}

CAnswerJournal::CAnswerJournal(const std::wstring& path) : m_path(path)
{
    const std::string utf8Path = Utils::WideToUtf8(path);
    for (int attempt = 0; attempt < 2 && !m_db; ++attempt) {
        auto db = std::make_unique<CppSQLite3DB>();
        try {
            db->setBusyTimeout(kBusyTimeoutMs);
            db->open(utf8Path.c_str());
            // The store's connection holds the file alone: the log's index stays in its memory, and a
            // record costs an append rather than a round of locks. Write-ahead: a killed process's log
            // is applied by the next open. Synchronous "normal": the disk gets the log at each
            // checkpoint (DropUpTo).
            db->execQuery("PRAGMA locking_mode=EXCLUSIVE;");
            db->execQuery("PRAGMA journal_mode=WAL;");
            db->execDML("PRAGMA synchronous=NORMAL;");
            db->execDML(kCreateRecords);
            m_db = std::move(db);
        } catch (const CppSQLite3Exception& error) {
            m_lastError = L"The answer journal " + path + L" cannot be opened: " + TextOf(error);
            const int code = error.errorCode() & 0xFF;
            if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB)
                break;
            // A file that is no journal holds nothing that can be read back: it is kept aside, for
            // whoever wants to look at it, and a new journal takes its place.
            db.reset();
            MoveFileExW(path.c_str(), (path + L".damaged").c_str(), MOVEFILE_REPLACE_EXISTING);
        }
    }
}

CAnswerJournal::~CAnswerJournal() = default;

bool CAnswerJournal::IsOpen() const
{
    return m_db != nullptr;
}

std::wstring CAnswerJournal::GetLastErrorText() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastError;
}

std::vector<JournalRecord> CAnswerJournal::ReadAfter(int mark)
{
    std::vector<JournalRecord> records;
    std::lock_guard<std::mutex> file(m_fileLock);
    if (!m_db)
        return records;
    try {
        CppSQLite3Buffer sql;
        CppSQLite3Query query = m_db->execQuery(
            sql.format("SELECT [number],[part],[kind],[replace],[day],[uid],[xtid],[bjid],[sxda],[xtlx],[sksylx],"
                       "[jieid],[kcid],[is_true],[date],[flag],[realname],[start_time] FROM record WHERE "
                       "[number]>%d ORDER BY [number],[part];",
                       mark));
        for (; !query.eof(); query.nextRow()) {
            const int number = query.getIntField(0);
            JournalRecord::Kind kind;
            // A kind this build does not know was written by a newer one: it is left alone.
            if (!KindNamed(query.getStringField(2), kind))
                continue;
            if (records.empty() || records.back().number != number) {
                records.emplace_back();
                records.back().number = number;
                records.back().kind = kind;
                records.back().replace = query.getIntField(3) != 0;
                records.back().date = query.getStringField(4);
            }
            AnswerInfo answer;
            for (std::size_t i = 0; i < kAnswerColumnCount; ++i)
                answer.*kAnswerColumns[i] = query.getStringField(static_cast<int>(kFirstAnswerColumn + i));
            records.back().answers.push_back(std::move(answer));
        }
    } catch (const CppSQLite3Exception& error) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lastError = L"The answer journal " + m_path + L" cannot be read: " + TextOf(error);
        records.clear();
    }
    return records;
}

int CAnswerJournal::LastNumber()
{
    std::lock_guard<std::mutex> file(m_fileLock);
    if (!m_db)
        return 0;
    try {
        return m_db->execScalar("SELECT IFNULL(MAX([number]),0) FROM record;");
    } catch (const CppSQLite3Exception&) {
        return 0;
    }
}

void CAnswerJournal::Add(JournalRecord record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queued.push_back(std::move(record));
}

bool CAnswerJournal::MakeDurable(int number)
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        if (number <= m_settledUpTo)
            return m_failed.erase(number) == 0;
        if (m_writing) {
            m_written.wait(guard);
            continue;
        }
        // This caller writes what everybody queued so far, its own record among it.
        std::vector<JournalRecord> batch;
        batch.swap(m_queued);
        if (batch.empty())
            return false;
        m_writing = true;
        guard.unlock();
        const bool written = WriteBatch(batch);
        guard.lock();
        m_writing = false;
        if (!written) {
            for (const JournalRecord& record : batch)
                m_failed.insert(record.number);
        }
        m_settledUpTo = std::max(m_settledUpTo, batch.back().number);
        m_written.notify_all();
    }
}

bool CAnswerJournal::WriteBatch(const std::vector<JournalRecord>& batch)
{
    std::lock_guard<std::mutex> file(m_fileLock);
    std::wstring failure;
    if (!m_db) {
        failure = L"The answer journal " + m_path + L" is not open.";
    } else {
        try {
            m_db->execDML("BEGIN IMMEDIATE;");
            for (const JournalRecord& record : batch) {
                int part = 0;
                for (const AnswerInfo& answer : record.answers) {
                    BindAnswer(*m_db, kInsertRecord, answer)
                        .bind(14, record.number)
                        .bind(15, part++)
                        .bind(16, std::string(NameOf(record.kind)))
                        .bind(17, record.replace ? 1 : 0)
                        .bind(18, record.date)
                        .execDML();
                }
            }
            m_db->execDML("COMMIT;");
            return true;
        } catch (const CppSQLite3Exception& error) {
            failure = L"The answer journal " + m_path + L" cannot be written: " + TextOf(error);
            // A transaction left open would make every later write fail.
            if (sqlite3_get_autocommit(m_db->getHandle()) == 0) {
                try {
                    m_db->execDML("ROLLBACK;");
                } catch (const CppSQLite3Exception&) {
                    // The connection undoes it as it closes; nothing more can be done here.
                }
            }
        }
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastError = failure;
    return false;
}

bool CAnswerJournal::DropUpTo(int mark)
{
    std::lock_guard<std::mutex> file(m_fileLock);
    if (!m_db)
        return false;
    try {
        CppSQLite3Buffer sql;
        m_db->execDML(sql.format("DELETE FROM record WHERE [number]<=%d;", mark));
        // Moves the log into the file and empties it, syncing both: what is left is on the disk.
        m_db->execQuery("PRAGMA wal_checkpoint(TRUNCATE);");
        return true;
    } catch (const CppSQLite3Exception&) {
        // The records stay, and the next start passes over them: the file's mark says it holds them.
        return false;
    }
}
