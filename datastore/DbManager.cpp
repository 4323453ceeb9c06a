#include "datastore/DbManager.h"

#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

#include <shlwapi.h>

#include <map>
#include <mutex>

const char* const CDbManager::kSchemaVersion = "1028";
const wchar_t* const CDbManager::kScriptResourceType = L"SQL_SCRIPT";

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
}

CDbManager::CDbManager(const std::wstring& dbPath) : m_dbPath(dbPath)
{
    Utils::ScopedLock guard(m_lock);
    Open();
    if (!m_opened)
        return;
    LoadOptions(m_dayLower, m_dayUpper, m_saveIntervalMs);
    if (m_inMemory)
        StartSaveTimer();
    ResetSyncStates();
}

CDbManager::~CDbManager()
{
    StopSaveTimer();
    Close();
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
    m_opened = true;
}

// Opens the data file, creating it from the script when there is none. A file that is not a sound
// database is left exactly as it is and the store stays closed: the first save would replace it.
bool CDbManager::OpenFileConnection(CppSQLite3DB& file, const std::string& utf8Path)
{
    if (!Utils::FileExists(m_dbPath)) {
        std::wstring error;
        if (!CreateFromScript(file, utf8Path, &error)) {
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
        return true;
    }
    try {
        file.open(utf8Path.c_str());
        CppSQLite3Query check = file.execQuery("PRAGMA quick_check;");
        const std::string verdict = check.eof() ? std::string() : check.getStringField(0);
        if (verdict != "ok") {
            m_lastError = L"The local database " + m_dbPath + L" is damaged (" + Utils::AnsiToWide(verdict) +
                L"); it was left unchanged and not opened.";
            return false;
        }
    } catch (const CppSQLite3Exception& error) {
        m_lastError = L"The local database " + m_dbPath + L" cannot be read (" +
            Utils::AnsiToWide(error.errorMessage()) + L"); it was left unchanged and not opened.";
        return false;
    }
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
    // Saving under the map's lock keeps the store alive until the save ends: its destructor must take
    // the same lock to forget the timer.
    std::lock_guard<std::mutex> guard(g_timerLock);
    auto found = g_timerOwners.find(id);
    if (found != g_timerOwners.end())
        found->second->Save();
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
    Utils::ScopedLock guard(m_lock);
    if (!m_opened || !m_inMemory || !m_db) {
        m_lastError = L"Not opened.";
        return false;
    }
    PurgeOldCourses(m_dayLower, m_dayUpper);
    try {
        CppSQLite3DB file;
        file.open(Utils::WideToUtf8(m_dbPath).c_str());
        sqlite3_backup* backup = sqlite3_backup_init(file.getHandle(), "main", m_db->getHandle(), "main");
        if (backup == nullptr)
            throw CppSQLite3Exception(sqlite3_errcode(file.getHandle()), sqlite3_errmsg(file.getHandle()));
        sqlite3_backup_step(backup, -1);
        const int result = sqlite3_backup_finish(backup);
        if (result != SQLITE_OK)
            throw CppSQLite3Exception(result, sqlite3_errmsg(file.getHandle()));
        file.close();
    } catch (const CppSQLite3Exception& error) {
        m_lastError = L"The local database could not be saved: " + Utils::AnsiToWide(error.errorMessage());
        return false;
    }
    return true;
}

bool CDbManager::Close()
{
    Utils::ScopedLock guard(m_lock);
    SaveOptions(m_dayLower, m_dayUpper, m_saveIntervalMs);
    if (m_inMemory)
        Save();
    if (m_db) {
        try {
            m_db->close();
        } catch (const CppSQLite3Exception& error) {
            SetError(error);
            return false;
        }
    }
    m_opened = false;
    return true;
}

bool CDbManager::LoadOptions(int& dayLower, int& dayUpper, int& intervalMs)
{
    Utils::ScopedLock guard(m_lock);
    dayLower = 0;
    dayUpper = 0;
    intervalMs = 0;
    if (!CheckOpened())
        return false;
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
        SetError(error);
    }
    if (dayLower == 0)
        dayLower = kDefaultDays;
    if (dayUpper == 0)
        dayUpper = kDefaultDays;
    if (intervalMs == 0)
        intervalMs = kDefaultSaveIntervalMs;
    return read;
}

bool CDbManager::SaveOptions(int dayLower, int dayUpper, int intervalMs)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    if (dayLower <= 0)
        dayLower = kDefaultDays;
    if (dayUpper <= 0)
        dayUpper = kDefaultDays;
    try {
        CppSQLite3Buffer sql;
        if (m_db->execScalar("SELECT COUNT(*) FROM option;") == 0) {
            m_db->execDML(sql.format("INSERT INTO option ([daylower],[dayupper],[save_interval]) VALUES (%d,%d,%d);",
                                     dayLower, dayUpper, intervalMs));
        } else {
            m_db->execDML(sql.format("UPDATE option SET [daylower]=(%d),[dayupper]=(%d),[save_interval]=(%d);",
                                     dayLower, dayUpper, intervalMs));
        }
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::PurgeOldCourses(int dayLower, int dayUpper)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    Utils::DateTime lower = Utils::Now();
    Utils::DateTime upper = lower;
    Utils::AddDays(lower, -dayLower);
    Utils::AddDays(upper, dayUpper);
    const std::string lowerText = Utils::ToDayStartEpochString(lower);
    const std::string upperText = Utils::ToDayStartEpochString(upper);
    try {
        CppSQLite3Buffer sql;
        m_db->execDML(sql.format("DELETE FROM class WHERE CAST([date] AS INT) NOT BETWEEN (%s) AND (%s); ",
                                 lowerText.c_str(), upperText.c_str()));
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::DeleteClassStudents(const std::string& classId)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        m_db->execDML(sql.format("DELETE FROM student WHERE [classid]=(%Q);", classId.c_str()));
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDbManager::DeleteClassRes(const std::string& lessonId, const std::string& userId)
{
    Utils::ScopedLock guard(m_lock);
    if (!CheckOpened())
        return false;
    try {
        CppSQLite3Buffer sql;
        m_db->execDML(
            sql.format("DELETE FROM class_attach WHERE [id]=(%Q) AND [uid]=(%Q);", lessonId.c_str(), userId.c_str()));
    } catch (const CppSQLite3Exception& error) {
        SetError(error);
        return false;
    }
    return true;
}
