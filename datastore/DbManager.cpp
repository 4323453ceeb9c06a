#include "datastore/DbManager.h"

#include "datastore/DataRoot.h"
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

#include <shlwapi.h>

#include <map>
#include <mutex>

const char* const CDbManager::kSchemaVersion = "1028";
const wchar_t* const CDbManager::kScriptResourceType = L"SQL_SCRIPT";
const wchar_t* const CDbManager::kNoticeCaption = L"Olvix客户端提示！";

namespace {

const int kDefaultDays = 30;
const int kDefaultSaveIntervalMs = 300000;

struct InstanceHolder {
    std::mutex lock;
    std::unique_ptr<CDbManager> instance;
};

InstanceHolder& Holder()
{
    static InstanceHolder holder;
    return holder;
}

std::mutex g_noticeLock;
CDbManager::NoticeHandler g_noticeHandler;

// What a statement keeps aside while it runs (the rows it may have to undo, a NOT IN list, a union)
// stays in memory, as the store does. The library's default puts it on temporary files once it grows:
// a lesson's row deleted with all its triggers then cost milliseconds of file writes, and the purge of
// a day of a thousand lessons seconds on the thread that saves.
void KeepTemporaryDataInMemory(CppSQLite3DB& db)
{
    try {
        db.execDML("PRAGMA temp_store=MEMORY;");
    } catch (const CppSQLite3Exception&) {
        // Only slower: the store works the same with temporary files.
    }
}

// Thread timers carry no window, so each store remembers which timer is its own.
std::mutex g_timerLock;
std::map<UINT_PTR, CDbManager*> g_timerOwners;

} // namespace

CDbManager* CDbManager::GetInstance()
{
    return GetInstanceLocked();
}

CDbManager* CDbManager::GetInstanceLocked()
{
    InstanceHolder& holder = Holder();
    std::lock_guard<std::mutex> guard(holder.lock);
    if (!holder.instance)
        holder.instance.reset(new CDbManager());
    return holder.instance.get();
}

CDbManager::CDbManager() : CDbManager(GetDbFilePath())
{
    const std::wstring setAside = CacheRootSetAsideThisRun();
    if (!setAside.empty()) {
        Tell({L"设置的数据文件夹 " + setAside +
              L" 现在无法使用（驱动器不在、没有写入权限，或该位置有同名文件）。\n本次运行" + L"的课程和答案保存在 " +
              m_dbPath + L"；设置没有改变，下次启动时仍先使用原文件夹，其中保存的数据（包括尚未" +
              L"上传的答案）在它可用时才能看到。"});
    }
}

CDbManager::CDbManager(const std::wstring& dbPath) : m_dbPath(dbPath)
{
    std::vector<std::wstring> notices;
    {
        Utils::ScopedLock guard(m_lock);
        Open();
        notices = TakeNotices();
        if (m_opened) {
            LoadOptions(m_dayLower, m_dayUpper, m_saveIntervalMs);
            if (m_inMemory) {
                const bool givenBack = OpenJournal();
                StartSaveTimer();
                m_saver = std::make_unique<CStoreSaver>([this] { return SaveForSaver(); });
                // What the journal gave back goes into the file soon, and the journal is emptied.
                if (givenBack)
                    m_saver->Changed();
            }
            ResetSyncStates();
        }
    }
    Tell(notices);
}

CDbManager::~CDbManager()
{
    // Its save takes the lock: ended before anything else goes.
    m_saver.reset();
    StopSaveTimer();
    Close();
}

CDbManager::NoticeHandler CDbManager::SetNoticeHandler(NoticeHandler handler)
{
    std::lock_guard<std::mutex> guard(g_noticeLock);
    std::swap(g_noticeHandler, handler);
    return handler;
}

void CDbManager::QueueNotice(const std::wstring& text)
{
    m_notices.push_back(text);
}

std::vector<std::wstring> CDbManager::TakeNotices()
{
    return std::move(m_notices);
}

void CDbManager::Tell(const std::vector<std::wstring>& notices)
{
    NoticeHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_noticeLock);
        handler = g_noticeHandler;
    }
    for (const std::wstring& text : notices) {
        if (handler)
            handler(text);
        else
            MessageBoxW(nullptr, text.c_str(), kNoticeCaption, MB_OK | MB_ICONWARNING);
    }
}

void CDbManager::Open()
{
    // A database in whatever folder happens to be current is never what the teacher's data means.
    if (m_dbPath.empty() || PathIsRelativeW(m_dbPath.c_str())) {
        m_lastError = L"The data folder is not available; the local database was not opened.";
        return;
    }
    const std::string utf8Path = Utils::WideToUtf8(m_dbPath);
    auto file = std::make_unique<CppSQLite3DB>();
    if (!OpenFileConnection(*file, utf8Path))
        return;

    bool copied = false;
    auto memory = std::make_unique<CppSQLite3DB>();
    try {
        if (IsCurrentSchema(*file)) {
            memory->open(":memory:");
            copied = CopyDatabase(file.get(), memory.get());
            // A copy whose objects could not be made again still holds every row: it is used as it is.
            if (copied)
                RefreshSchemaObjects(*memory);
        } else {
            CreateFromScript(*memory, ":memory:");
            copied = MigrateDatabase(*memory, *file);
        }
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        copied = false;
    }

    if (copied) {
        m_db = std::move(memory);
        m_inMemory = true;
    } else {
        // Without a copy in memory the store works on the file itself, in the file's own schema.
        m_db = std::move(file);
        m_inMemory = false;
    }
    KeepTemporaryDataInMemory(*m_db);
    m_opened = true;
}

bool CDbManager::CreateFileFromScript(CppSQLite3DB& file, const std::string& utf8Path)
{
    std::wstring error;
    if (CreateFromScript(file, utf8Path, &error))
        return true;
    // Whatever was left of the new file is no database; the next start tries again.
    try {
        file.close();
        DeleteFileW(m_dbPath.c_str());
    } catch (const CppSQLite3Exception&) {
        // Still held open: the file stays, and the next start reads it as an empty database.
    }
    m_lastError = L"The local database could not be created: " + error;
    return false;
}

// Opens the data file, creating it from the script when there is none. A file that is not a sound
// database is set aside whole and a fresh one takes its place, so that the session's work is kept;
// a file that cannot be opened for another reason (held, no access) is left alone and the store
// stays closed.
bool CDbManager::OpenFileConnection(CppSQLite3DB& file, const std::string& utf8Path)
{
    if (!Utils::FileExists(m_dbPath))
        return CreateFileFromScript(file, utf8Path);
    try {
        file.open(utf8Path.c_str());
        CppSQLite3Query check = file.execQuery("PRAGMA quick_check;");
        const std::string verdict = check.eof() ? std::string() : check.getStringField(0);
        if (verdict != "ok") {
            check.finalize();
            return ReplaceDamagedFile(file, utf8Path, Utils::AnsiToWide(verdict));
        }
    } catch (const CppSQLite3Exception& error) {
        const int code = error.errorCode() & 0xFF;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            return ReplaceDamagedFile(file, utf8Path, Utils::AnsiToWide(error.errorMessage()));
        m_lastError = L"The local database " + m_dbPath + L" cannot be read (" +
            Utils::AnsiToWide(error.errorMessage()) + L"); it was left unchanged and not opened.";
        return false;
    }
    return true;
}

bool CDbManager::ReplaceDamagedFile(CppSQLite3DB& file, const std::string& utf8Path, const std::wstring& reason)
{
    std::wstring keptPath;
    try {
        file.close();
        keptPath = MoveDamagedFileAside(m_dbPath);
    } catch (const CppSQLite3Exception&) {
        // Still held open: it cannot be moved.
    }
    if (keptPath.empty()) {
        m_lastError = L"The local database " + m_dbPath + L" is damaged (" + reason +
            L") and could not be moved aside; it was left unchanged and not opened.";
        QueueNotice(L"本地数据库 " + m_dbPath + L" 已损坏，且无法移到一旁：本次课堂的数据无法保存。\n请关闭程序，" +
                    L"把这个文件移走后再启动。");
        return false;
    }
    if (!CreateFileFromScript(file, utf8Path)) {
        QueueNotice(L"本地数据库 " + m_dbPath + L" 已损坏，已原样保留为 " + keptPath +
                    L"；新的数据库无法建立，本次课堂的数据无法保存。");
        return false;
    }
    m_lastError = L"The local database " + m_dbPath + L" was damaged (" + reason + L"); it was kept as " + keptPath +
        L" and a new one was created.";
    QueueNotice(L"本地数据库 " + m_dbPath + L" 已损坏，已原样保留为 " + keptPath +
                L"。\n程序已新建一个数据库，本次课堂的数据保存在新数据库中；以前保存的课程和答案需要重新下载。");
    return true;
}

void CDbManager::StartSaveTimer()
{
    m_saveTimerId = SetTimer(nullptr, 0, static_cast<UINT>(m_saveIntervalMs), &CDbManager::OnSaveTimer);
    if (m_saveTimerId == 0)
        return;
    std::lock_guard<std::mutex> guard(g_timerLock);
    g_timerOwners[m_saveTimerId] = this;
}

void CDbManager::StopSaveTimer()
{
    if (m_saveTimerId == 0)
        return;
    KillTimer(nullptr, m_saveTimerId);
    std::lock_guard<std::mutex> guard(g_timerLock);
    g_timerOwners.erase(m_saveTimerId);
    m_saveTimerId = 0;
}

void CALLBACK CDbManager::OnSaveTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    std::vector<std::wstring> notices;
    {
        // Saving under the map's lock keeps the store alive until the save ends: its destructor must
        // take the same lock to forget the timer.
        std::lock_guard<std::mutex> guard(g_timerLock);
        auto found = g_timerOwners.find(id);
        if (found != g_timerOwners.end())
            found->second->SaveAndTakeNotices(kTickSaveBusyMs, false, notices);
    }
    // A message box runs a message loop that dispatches this timer again.
    Tell(notices);
}

bool CDbManager::SaveForSaver()
{
    std::vector<std::wstring> notices;
    const bool saved = SaveAndTakeNotices(kTickSaveBusyMs, false, notices);
    Tell(notices);
    return saved;
}

// The copy is taken under the store's lock, which a copy in memory holds for moments; the file is
// written from it without the lock, so that the classroom's answers and the windows never wait on the
// disk for a save.
bool CDbManager::SaveThroughCopy(int busyTimeoutMs, bool atExit)
{
    CppSQLite3DB copy;
    int mark = 0;
    {
        Utils::ScopedLock guard(m_lock);
        if (!m_opened || !m_inMemory || !m_db) {
            m_lastError = L"Not opened.";
            return false;
        }
        PurgeOldCourses(m_dayLower, m_dayUpper);
        WriteJournalMark();
        mark = m_journalNumber;
        try {
            copy.open(":memory:");
        } catch (const CppSQLite3Exception& error) {
            return RecordSave(false, Utils::AnsiToWide(error.errorMessage()), atExit);
        }
        if (!CopyDatabase(m_db.get(), &copy))
            return RecordSave(false, L"the copy in memory could not be taken", atExit);
    }
    std::wstring failure;
    const bool written = WriteFile(copy, busyTimeoutMs, failure);
    if (written)
        ForgetJournalUpTo(mark);
    Utils::ScopedLock guard(m_lock);
    return RecordSave(written, failure, atExit);
}

void CDbManager::NoteAnswersChanged()
{
    if (m_saver)
        m_saver->Changed();
}

bool CDbManager::IsOpened() const
{
    Utils::ScopedLock guard(m_lock);
    return m_opened;
}

bool CDbManager::IsInMemory() const
{
    Utils::ScopedLock guard(m_lock);
    return m_inMemory;
}

std::wstring CDbManager::GetLastErrorText() const
{
    Utils::ScopedLock guard(m_lock);
    return m_lastError;
}

bool CDbManager::CheckOpened()
{
    if (m_opened && m_db)
        return true;
    m_lastError = L"Not opened.";
    return false;
}

void CDbManager::SetError(const CppSQLite3Exception& error)
{
    m_lastError = Utils::AnsiToWide(error.errorMessage());
}

bool CDbManager::Save()
{
    std::vector<std::wstring> notices;
    const bool saved = SaveAndTakeNotices(kTickSaveBusyMs, false, notices);
    Tell(notices);
    return saved;
}

bool CDbManager::SaveAsAtExit()
{
    std::vector<std::wstring> notices;
    bool saved = false;
    {
        std::lock_guard<std::mutex> file(m_fileLock);
        Utils::ScopedLock guard(m_lock);
        saved = WriteAsAtExit();
        notices = TakeNotices();
    }
    Tell(notices);
    return saved;
}

bool CDbManager::WriteAsAtExit()
{
    SaveOptions(m_dayLower, m_dayUpper, m_saveIntervalMs);
    return m_inMemory && SaveToFile(kExitSaveBusyMs, true);
}

bool CDbManager::SaveAndTakeNotices(int busyTimeoutMs, bool atExit, std::vector<std::wstring>& notices)
{
    std::lock_guard<std::mutex> file(m_fileLock);
    const bool saved = SaveThroughCopy(busyTimeoutMs, atExit);
    Utils::ScopedLock guard(m_lock);
    notices = TakeNotices();
    return saved;
}

bool CDbManager::SaveToFile(int busyTimeoutMs, bool atExit)
{
    if (!m_opened || !m_inMemory || !m_db) {
        m_lastError = L"Not opened.";
        return false;
    }
    PurgeOldCourses(m_dayLower, m_dayUpper);
    WriteJournalMark();
    std::wstring failure;
    const bool written = WriteFile(*m_db, busyTimeoutMs, failure);
    if (written)
        ForgetJournalUpTo(m_journalNumber);
    return RecordSave(written, failure, atExit);
}

bool CDbManager::WriteFile(CppSQLite3DB& source, int busyTimeoutMs, std::wstring& failure) const
{
    try {
        CppSQLite3DB file;
        file.setBusyTimeout(busyTimeoutMs);
        file.open(Utils::WideToUtf8(m_dbPath).c_str());
        sqlite3_backup* backup = sqlite3_backup_init(file.getHandle(), "main", source.getHandle(), "main");
        if (backup == nullptr)
            throw CppSQLite3Exception(sqlite3_errcode(file.getHandle()), sqlite3_errmsg(file.getHandle()));
        // A held file makes the step give up (busy) without an error that finish would report.
        const int stepped = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        const int result = stepped != SQLITE_DONE ? stepped : finished;
        if (result != SQLITE_DONE && result != SQLITE_OK)
            throw CppSQLite3Exception(result, sqlite3_errstr(result));
        file.close();
    } catch (const CppSQLite3Exception& error) {
        failure = Utils::AnsiToWide(error.errorMessage());
        return false;
    }
    return true;
}

bool CDbManager::RecordSave(bool written, const std::wstring& reason, bool atExit)
{
    if (!written) {
        m_lastError = L"The local database " + m_dbPath + L" could not be saved: " + reason;
        // One notice per failure, until a save works again: the timer and the saver meet it at every try,
        // in words that may change from one try to the next.
        if (atExit) {
            QueueNotice(L"退出时未能把本次课堂的数据保存到 " + m_dbPath + L"：" + reason +
                        L"\n上次成功保存之后的答案没有写入文件。");
        } else if (m_toldSaveFailure.empty()) {
            m_saveFailureNotice = L"未能把课堂数据保存到 " + m_dbPath + L"：" + reason +
                L"\n数据仍在内存中，程序会定时再试；请在退出程序前排除这个问题（磁盘空间、文件夹权限或占用该文"
                L"件的程序）。";
            QueueNotice(m_saveFailureNotice);
        }
        m_toldSaveFailure = m_lastError;
        return false;
    }
    m_toldSaveFailure.clear();
    return true;
}

bool CDbManager::IsNoticeCurrent(const std::wstring& text) const
{
    Utils::ScopedLock guard(m_lock);
    if (text.empty() || text != m_saveFailureNotice)
        return true;
    return !m_toldSaveFailure.empty();
}

bool CDbManager::Close()
{
    std::vector<std::wstring> notices;
    bool closed = true;
    {
        std::lock_guard<std::mutex> file(m_fileLock);
        Utils::ScopedLock guard(m_lock);
        WriteAsAtExit();
        notices = TakeNotices();
        if (m_db) {
            try {
                m_db->close();
            } catch (const CppSQLite3Exception& error) {
                SetError(error);
                closed = false;
            }
        }
        if (closed)
            m_opened = false;
    }
    Tell(notices);
    return closed;
}

bool CDbManager::LoadOptions(int& dayLower, int& dayUpper, int& intervalMs)
{
    dayLower = 0;
    dayUpper = 0;
    intervalMs = 0;
    return RunOperation(false, [&] {
        bool read = false;
        try {
            CppSQLite3Query query = m_db->execQuery("SELECT * FROM option;");
            if (!query.eof()) {
                dayLower = query.getIntField(0, 0);
                dayUpper = query.getIntField(1, 0);
                intervalMs = query.getIntField(2, 0);
                read = true;
            }
        } catch (const CppSQLite3Exception& error) {
            // An unreadable option row still leaves the store its defaults.
            SetError(error);
        }
        if (dayLower == 0)
            dayLower = kDefaultDays;
        if (dayUpper == 0)
            dayUpper = kDefaultDays;
        if (intervalMs == 0)
            intervalMs = kDefaultSaveIntervalMs;
        return read;
    });
}

bool CDbManager::SaveOptions(int dayLower, int dayUpper, int intervalMs)
{
    return RunOperation(false, [&] {
        if (dayLower <= 0)
            dayLower = kDefaultDays;
        if (dayUpper <= 0)
            dayUpper = kDefaultDays;
        CppSQLite3Buffer sql;
        if (m_db->execScalar("SELECT COUNT(*) FROM option;") == 0) {
            m_db->execDML(sql.format("INSERT INTO option ([daylower],[dayupper],[save_interval]) VALUES (%d,%d,%d);",
                                     dayLower, dayUpper, intervalMs));
        } else {
            m_db->execDML(sql.format("UPDATE option SET [daylower]=(%d),[dayupper]=(%d),[save_interval]=(%d);",
                                     dayLower, dayUpper, intervalMs));
        }
        return true;
    });
}

bool CDbManager::PurgeOldCourses(int dayLower, int dayUpper)
{
    return RunOperation(false, [&] {
        Utils::DateTime lower = Utils::Now();
        Utils::DateTime upper = lower;
        Utils::AddDays(lower, -dayLower);
        Utils::AddDays(upper, dayUpper);
        const std::string lowerText = Utils::ToDayStartEpochString(lower);
        const std::string upperText = Utils::ToDayStartEpochString(upper);
        // A lesson of a class whose answers the web service does not hold yet stays until they are sent,
        // and so do the lesson on screen and the lessons held.
        CppSQLite3Buffer sql;
        const int purged =
            m_db->execDML((sql.format("DELETE FROM class WHERE CAST([date] AS INT) NOT BETWEEN (%s) AND (%s) "
                                      "AND NOT EXISTS (SELECT 1 FROM unsent_answer_sets WHERE [kcid]=class.[id] AND "
                                      "[bjid]=class.[bjid]) AND ",
                                      lowerText.c_str(), upperText.c_str()) +
                           NotALessonInUse() + ";")
                              .c_str());
        // A lesson's materials come with its lesson row and go with it. Those of a lesson that no row names
        // any more (its row purged while the lesson window still listed its day, and its materials fetched
        // again) would stay for good, with their exercises and answers: they go on the same terms.
        const int orphaned = m_db->execDML(
            (std::string("DELETE FROM class_attach WHERE NOT EXISTS (SELECT 1 FROM class WHERE [id]=class_attach.[id]) "
                         "AND NOT EXISTS (SELECT 1 FROM unsent_answer_sets WHERE [kcid]=class_attach.[id]) AND ") +
             NotALessonInUse() + ";")
                .c_str());
        if (purged > 0 || orphaned > 0)
            DropUnnamedResources();
        return true;
    });
}

void CDbManager::SetShownLesson(const std::string& lessonId)
{
    Utils::ScopedLock guard(m_lock);
    m_shownLesson = lessonId;
}

void CDbManager::HoldLesson(const std::string& lessonId)
{
    Utils::ScopedLock guard(m_lock);
    m_heldLessons.insert(lessonId);
}

void CDbManager::ReleaseLesson(const std::string& lessonId)
{
    Utils::ScopedLock guard(m_lock);
    const auto held = m_heldLessons.find(lessonId);
    if (held != m_heldLessons.end())
        m_heldLessons.erase(held);
}

std::string CDbManager::NotALessonInUse() const
{
    CppSQLite3Buffer sql;
    std::string kept = sql.format("%Q", m_shownLesson.c_str());
    for (const std::string& held : m_heldLessons)
        kept += std::string(",") + sql.format("%Q", held.c_str());
    // A row without an id names no lesson in use.
    return "([id] IS NULL OR [id] NOT IN (" + kept + "))";
}

bool CDbManager::DeleteClassStudents(const std::string& classId)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        m_db->execDML(sql.format("DELETE FROM student WHERE [classid]=(%Q);", classId.c_str()));
        return true;
    });
}

bool CDbManager::DeleteClassRes(const std::string& lessonId, const std::string& userId)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        if (m_db->execDML(sql.format("DELETE FROM class_attach WHERE [id]=(%Q) AND [uid]=(%Q);", lessonId.c_str(),
                                     userId.c_str())) > 0)
            DropUnnamedResources();
        return true;
    });
}
