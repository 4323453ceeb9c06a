// The store's side of the answer journal: numbering what it applied, waiting until that is on the disk,
// giving the journal's records back to the copy in memory at the start, and letting the journal forget
// what a written file holds.

#include "datastore/DbManager.h"

#include "datastore/DbSavepoint.h"

#include <algorithm>

namespace {

// The number of the last journal record a store file holds; a table of its own, so that files written
// before the journal (and the schema script) need nothing of it.
const char* const kCreateMark = "CREATE TABLE IF NOT EXISTS answer_journal_mark ([number] INTEGER);";
const char* const kReadMark = "SELECT IFNULL(MAX([number]),0) FROM answer_journal_mark;";

} // namespace

bool CDbManager::OpenJournal()
{
    m_journal = std::make_unique<CAnswerJournal>(CAnswerJournal::PathFor(m_dbPath));
    int mark = 0;
    try {
        m_db->execDML(kCreateMark);
        mark = m_db->execScalar(kReadMark);
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
    }
    m_journalNumber = std::max(mark, m_journal->LastNumber());
    if (!m_journal->IsOpen()) {
        // Answers are then made to last by saving the whole file (MakeDurable), as the teacher is told.
        m_lastError = m_journal->GetLastErrorText();
        return false;
    }
    const std::vector<JournalRecord> records = m_journal->ReadAfter(mark);
    for (const JournalRecord& record : records) {
        try {
            DbSavepoint savepoint(*m_db, "journal_record");
            ApplyRecord(record);
            savepoint.Commit();
        } catch (const CppSQLite3Exception& error) {
            // One record that no longer applies (its rows refused) leaves the others to apply.
            SetError(error);
        }
    }
    return !records.empty();
}

void CDbManager::ApplyRecord(const JournalRecord& record)
{
    if (record.answers.empty())
        return;
    switch (record.kind) {
    case JournalRecord::Kind::Taken:
        for (const AnswerInfo& answer : record.answers)
            ApplyTakenAnswer(answer, record.replace, record.date);
        break;
    case JournalRecord::Kind::Sent:
        ApplySentMark(record.answers, record.date);
        break;
    case JournalRecord::Kind::PicturesSent:
        for (const AnswerInfo& answer : record.answers)
            ApplyPicturesSent(answer);
        break;
    }
}

int CDbManager::Journal(JournalRecord::Kind kind, std::vector<AnswerInfo> answers, const std::string& date,
                        bool replace)
{
    NoteAnswersChanged();
    if (!m_journal || !m_journal->IsOpen())
        return 0;
    JournalRecord record;
    record.number = ++m_journalNumber;
    record.kind = kind;
    record.replace = replace;
    record.date = date;
    record.answers = std::move(answers);
    m_journal->Add(std::move(record));
    return m_journalNumber;
}

bool CDbManager::MakeDurable(int number)
{
    // A store on the file itself has written it already.
    if (!m_inMemory)
        return true;
    if (number != 0 && m_journal->MakeDurable(number)) {
        Utils::ScopedLock guard(m_lock);
        m_toldJournalFailure.clear();
        return true;
    }
    // A journal that could not be opened, or that failed this record.
    TellJournalFailure(m_journal->GetLastErrorText());
    // Without a journal that takes it, the record lasts only in a save of the whole file.
    std::vector<std::wstring> notices;
    const bool saved = SaveAndTakeNotices(kTickSaveBusyMs, false, notices);
    Tell(notices);
    return saved;
}

void CDbManager::TellJournalFailure(const std::wstring& reason)
{
    {
        Utils::ScopedLock guard(m_lock);
        m_lastError = reason;
        if (reason == m_toldJournalFailure)
            return;
        m_toldJournalFailure = reason;
    }
    Tell({L"未能把学生的答案写入 " + CAnswerJournal::PathFor(m_dbPath) + L"：" + reason +
          L"\n程序改为每收到一个答案就保存整个数据文件；请排除这个问题（磁盘空间、文件夹权限或占用该文件的程序）。"});
}

void CDbManager::WriteJournalMark()
{
    if (!m_journal)
        return;
    try {
        CppSQLite3Buffer sql;
        m_db->execDML(kCreateMark);
        m_db->execDML(sql.format("DELETE FROM answer_journal_mark; INSERT INTO answer_journal_mark ([number]) "
                                 "VALUES (%d);",
                                 m_journalNumber));
    } catch (const CppSQLite3Exception& error) {
        // The copy holds what the records changed all the same; without its mark, records the journal
        // still has at the next start are applied to it once more.
        SetError(error);
    }
}

void CDbManager::ForgetJournalUpTo(int mark)
{
    if (m_journal)
        m_journal->DropUpTo(mark);
}
