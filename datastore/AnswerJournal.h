#pragma once

// The answer journal: what the store was told to keep that a classroom cannot get back (an answer a
// phone, card, device or poll was told was taken; an upload the web service took), written beside the
// store's file before the caller may say so. The store works on a copy in memory and writes its file
// now and then; each written file carries the number of the last record it holds (its mark), and at
// the next start the records after the mark are applied to it again. So a process killed at any instant
// loses no answer it acknowledged and sends no upload twice.
//
// Records are numbered by the store, in the order it applied them (under its lock), and added here in
// that order. MakeDurable returns once a record is in the journal's file, handed to the operating
// system (it outlives the process; the disk gets it at the next Flush): callers that arrive while one
// write is on its way share the next write, so a class answering at once costs a few writes, not one
// each. A record whose write failed is reported to its own caller only.
//
// Threads: any. The file is one SQLite database in write-ahead mode, held by this object's connection
// alone while it lives (a second journal on the same file does not open).

#include "datastore/DbRecords.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CppSQLite3DB;

struct JournalRecord {
    enum class Kind {
        // An answer that was told it was taken, and its set's pending state; `replace` keeps the
        // student's earlier answer when false (a poll repeating what is stored).
        Taken,
        // A posted answer set that the web service took: `answers` as they were posted.
        Sent,
        // An open answer whose pictures the web service took.
        PicturesSent,
    };

    int number = 0;
    Kind kind = Kind::Taken;
    bool replace = true;
    // The set state's day (Taken) or the sent date (Sent).
    std::string date;
    std::vector<AnswerInfo> answers;
};

class CAnswerJournal {
public:
    // The journal that belongs to the store file `dbPath`.
    static std::wstring PathFor(const std::wstring& dbPath);

    // Opens the journal's file, making it when there is none; IsOpen says whether that worked.
    explicit CAnswerJournal(const std::wstring& path);
    ~CAnswerJournal();

    CAnswerJournal(const CAnswerJournal&) = delete;
    CAnswerJournal& operator=(const CAnswerJournal&) = delete;

    bool IsOpen() const;
    // Why the last open, read or write failed.
    std::wstring GetLastErrorText() const;

    // The records numbered above `mark`, in order; empty when none or unreadable.
    std::vector<JournalRecord> ReadAfter(int mark);
    // The highest number the file holds, 0 for none.
    int LastNumber();

    // Queues a record numbered above every one added before. Cheap: callable under the store's lock.
    void Add(JournalRecord record);
    // Writes what is queued, if this record is not written yet, and says whether it is in the file.
    bool MakeDurable(int number);
    // Forgets the records up to `mark`, which a written store file now holds, and hands the journal to
    // the disk.
    bool DropUpTo(int mark);

private:
    bool WriteBatch(const std::vector<JournalRecord>& batch);

    std::wstring m_path;
    // Guards the queue and the outcome of writes.
    mutable std::mutex m_lock;
    std::condition_variable m_written;
    std::vector<JournalRecord> m_queued;
    bool m_writing = false;
    // Every record up to this number has been written, or has failed (then it is in m_failed).
    int m_settledUpTo = 0;
    std::set<int> m_failed;
    std::wstring m_lastError;
    // Guards the connection: one writer, drop or read at a time.
    std::mutex m_fileLock;
    std::unique_ptr<CppSQLite3DB> m_db;
};
