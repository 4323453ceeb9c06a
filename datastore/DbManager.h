#pragma once

// The local store: "Olvix.db" in the data root, copied into an in-memory database at start-up and
// written back by a thread timer, within seconds of a change to answers (CStoreSaver) and at exit.
// What a classroom cannot get back (an answer told it was taken, an upload the web service took) is
// also written to the answer journal beside the file (CAnswerJournal) before its call returns, and
// applied again at the next start when the file does not hold it yet. Operations report failures as
// false (or an empty result) with the reason in GetLastErrorText(); four answer operations pass wrapper
// failures on to the caller.
//
// The store is called from the UI thread, the classroom server thread and worker threads on one
// connection, so every public operation and every save holds the store's one lock for its whole run.

#include "datastore/AnswerJournal.h"
#include "datastore/CppSQLite3.h"
#include "datastore/DbRecords.h"
#include "datastore/StoreSaver.h"
#include "foundation/CriticalSection.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct XtGroupInfo;

namespace Utils {
class CThreadRunCtrol;
}

// Full path of "Olvix.db" in the data root, creating the root (and remembering it) when needed;
// empty when there is no data root.
std::wstring GetDbFilePath();
// The same path, looked up without creating or writing anything.
std::wstring GetDbFilePathNoCreate();

class CDbManager {
public:
    // The schema version that the embedded script builds.
    static const char* const kSchemaVersion;
    // Where the script is embedded: resource type "SQL_SCRIPT", id 172.
    static const wchar_t* const kScriptResourceType;
    static const int kScriptResourceId = 172;

    // The process's store, created on first use on the data root's "Olvix.db" and destroyed at exit.
    static CDbManager* GetInstance();
    static CDbManager* GetInstanceLocked();

    // The process uses GetInstance; a store on a given file serves the installer switches and tools.
    // An empty or relative path leaves the store not opened.
    CDbManager();
    explicit CDbManager(const std::wstring& dbPath);
    ~CDbManager();

    CDbManager(const CDbManager&) = delete;
    CDbManager& operator=(const CDbManager&) = delete;

    // The caption of the store's notices: the product's own.
    static const wchar_t* const kNoticeCaption;
    // Tells the user about a failure that loses or endangers data. The default shows a message box with
    // kNoticeCaption on the calling thread; the program routes notices to its UI thread, tests record
    // them. It is never called with the store's lock held, and may be called on any thread (a failed
    // save of the saver's is told as it happens). An empty handler restores the default; the handler
    // it replaces is returned.
    using NoticeHandler = std::function<void(const std::wstring& text)>;
    static NoticeHandler SetNoticeHandler(NoticeHandler handler);
    // False for a notice of a save failure that a later save has mended: a notice shown late is dropped.
    bool IsNoticeCurrent(const std::wstring& text) const;

    bool IsOpened() const;
    bool IsInMemory() const;
    std::wstring GetLastErrorText() const;
    const std::wstring& GetDbPath() const { return m_dbPath; }

    // Purges old lessons, then writes the in-memory copy into the file. False (with the reason) when
    // the store does not work in memory or the file cannot be written; the copy in memory stays, and
    // the next save writes everything. A file that another program holds is waited for only briefly.
    bool Save();
    static void CALLBACK OnSaveTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
    // What the exit writes (the option row and the copy in memory), with the store left open: a log-off
    // or shut-down ends the process without its exit path.
    bool SaveAsAtExit();
    // Writes the option row, saves (waiting longer for a held file than Save does), closes the
    // connection. Later calls fail with "Not opened.".
    bool Close();

    // Database-file operations; they keep no state and report wrapper failures as false.
    static bool CreateFromScript(CppSQLite3DB& db, const std::string& fileName, std::wstring* error = nullptr);
    static void SetSchemaVersion(CppSQLite3DB& db);
    static bool IsCurrentSchema(CppSQLite3DB& db);
    static bool CopyDatabase(CppSQLite3DB* source, CppSQLite3DB* target);
    // Makes the triggers, indexes and views that differ from the script's again, tables untouched;
    // false (nothing changed) when that failed.
    static bool RefreshSchemaObjects(CppSQLite3DB& db);
    static bool MigrateDatabase(CppSQLite3DB& target, CppSQLite3DB& source);
    static std::vector<std::string> ListTables(CppSQLite3DB& db);
    static std::vector<std::string> GetColumnNames(CppSQLite3DB& db, const std::string& table);
    static bool CopyTable(CppSQLite3DB& target, CppSQLite3DB& source, const std::string& table);

    // Option row and purge.
    bool LoadOptions(int& dayLower, int& dayUpper, int& intervalMs);
    bool SaveOptions(int dayLower, int dayUpper, int intervalMs);
    // Lessons outside the window of days go, with all that hangs off them, and so do the materials of
    // lessons that no lesson row names, except a lesson whose answers still wait to be sent, the lesson
    // the teacher has open (SetShownLesson, "" for none) and the lessons held (HoldLesson, each until
    // as many ReleaseLesson): each open tab's and an answering run's, which may be another lesson than the
    // one shown, and need the lesson's list and exercises (a run before its first answer keeps them).
    bool PurgeOldCourses(int dayLower, int dayUpper);
    void SetShownLesson(const std::string& lessonId);
    void HoldLesson(const std::string& lessonId);
    void ReleaseLesson(const std::string& lessonId);

    bool DeleteClassStudents(const std::string& classId);
    bool DeleteClassRes(const std::string& lessonId, const std::string& userId);

    // Users, schools, classes and saved accounts.
    bool FindUser(UserInfo& user, const std::string& account);
    bool LoadUser(UserInfo& user, const std::string& account);
    bool LoadCurrentUser(UserInfo& user);
    bool LoadSchools(const std::string& userId, SchoolList& schools);
    bool LoadSchoolClasses(const std::string& schoolId, const std::string& userId, ClassList& classes);
    bool SaveUser(const UserInfo& user);
    bool SaveSchools(const SchoolList& schools);
    bool SaveSchoolClasses(const ClassList& classes);
    bool LoadLoginLogs(LoginLogList& logs);
    bool SaveLoginLogs(const LoginLogList& logs);

    // Students.
    bool LoadStudents(const std::string& classId, StudentList& students, bool withPictures);
    // Each student's picture decoded from its cached file, the default face when it cannot be: tens of
    // milliseconds a picture, so a class's faces are decoded on a worker, outside the store's lock.
    static void LoadStudentFaces(const StudentList& students);
    std::string FindStudentByCardNumber(const std::string& classId, std::uint32_t cardNumber);
    std::string FindStudentByCard(const std::string& classId, const std::string& card);
    bool ReplaceStudents(const StudentList& students, const std::string& classId, Utils::CThreadRunCtrol* runCtrl);
    bool SetStudentLocalUrl(const std::string& classId, const std::string& uid, const std::string& path);
    // The picture given to students whose own picture cannot be loaded (the overlay's default avatar).
    using DefaultFaceProvider = std::function<std::shared_ptr<Gdiplus::Image>()>;
    static void SetDefaultFaceProvider(DefaultFaceProvider provider);

    // Courses and class resources.
    bool SaveCourses(const CourseList& courses);
    bool DeleteCourses(const std::string& classId, const std::string& teacherId, const std::string& date);
    // A day's lessons of a class replaced as one: the old ones stay when the new ones cannot be written.
    // A lesson the new list drops stays while its answers are not sent or it is in use (as the purge
    // keeps it).
    bool ReplaceCourses(const std::string& classId, const std::string& teacherId, const std::string& date,
                        const CourseList& courses);
    bool LoadCourses(const std::string& classId, const std::string& teacherId, const std::string& date,
                     CourseList& courses);
    bool SaveClassRes(const ClassResInfo& record);
    bool LoadClassRes(const std::string& lessonId, const std::string& lessonUid, ClassResInfo& record);
    // Replaces a lesson's resource list with a fetched one, its materials and exercises first, as one
    // unit: when the list cannot be written the stored list stays as it was. Exercises that stay in the
    // lesson keep their stored answers.
    bool ReplaceClassRes(const ClassResInfo& record, const SCInfoList& materials, const XTInfoList& exercises);
    // These three pass wrapper failures on to their caller.
    bool GetMaterialFile(const std::string& materialId, std::string& serverpath, std::string& savepath,
                         std::string& savename, std::string& filetype, std::string& filesize);
    std::string GetSubmitCount(const std::string& lessonId, const std::string& lessonUid);
    bool SetSubmitCount(const std::string& lessonId, const std::string& lessonUid, const std::string& count);
    bool SaveSubmitCounts(const std::string& lessonUid, const std::map<std::string, std::string>& counts);
    bool LoadSubmitCounts(const std::string& lessonUid, const std::vector<std::string>& lessonIds,
                          std::map<std::string, std::string>& counts);

    // Materials and exercises.
    bool SaveMaterials(const SCInfoList& materials);
    bool SaveMaterial(const SCInfo& material);
    bool LoadMaterial(const std::string& materialId, SCInfo& material);
    bool SaveExercises(const XTInfoList& exercises);
    bool SaveExercise(const XTInfo& exercise);
    bool LoadExercise(const std::string& exerciseId, XTInfo& exercise);
    // Passes wrapper failures on to its caller.
    std::string GetOptionTextsByIds(const std::string& optionIds, const std::string& exerciseId);

    // Answers and answer upload states. SaveAnswer, SetAnswerFlag, SetAnswerMarked and
    // LoadUnmarkedOpenAnswers record a wrapper failure and then throw it on to their caller.
    bool LoadStudentAnswer(AnswerInfo& answer);
    bool DeleteAnswers(const AnswerInfo& key);
    bool DeleteAnswersByIds(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                            const std::string& sksylx);
    bool DeleteAnswersOfExercises(const std::string& xtids, const std::string& bjid, const std::string& kcid,
                                  const std::string& sksylx);
    bool SaveAnswer(const AnswerInfo& answer, bool replace);
    // An answer that a phone, card, device or poll was told was taken: stored (replacing the student's
    // earlier one unless `replace` is false) and its set marked not yet sent ("1"), as one unit, and on
    // the disk (the journal, or the file) when it returns true, so that a killed program keeps it and
    // its resend finds it. False when it could not be made to last: the caller must not say it was
    // taken. Raises wrapper failures as SaveAnswer does.
    bool SaveTakenAnswer(const AnswerInfo& answer, bool replace = true);
    // The answers the web service holds for the set of `set` (its four keys and question type) replace
    // the stored set as one unit, and a choice set is recorded as sent. A set the service does not hold
    // all of yet keeps what is stored: the service's copy is older. False, the set unchanged, when the
    // store failed.
    bool ReplaceFetchedAnswerSet(const AnswerInfo& set, const AnswerList& answers);
    bool LoadAnswersByIds(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                          const std::string& sksylx, AnswerList& answers);
    bool LoadAnswers(const AnswerInfo& key, AnswerList& answers);
    bool LoadAnswersForState(const XtAnswerState& state, AnswerList& answers);
    bool LoadStudentAnswersForResources(const StudentInfo& student,
                                        const std::vector<std::weak_ptr<XtGroupInfo>>& entries, AnswerList& answers);
    int CountAnswers(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                     const std::string& sksylx);
    bool CountCorrectAnswers(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                             const std::string& sksylx, int& correct, int& total);
    bool CountFlaggedAnswers(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                             const std::string& sksylx, int& flagged, int& total);
    bool SetAnswerFlag(const AnswerInfo& answer);
    // Records an open-question answer's pictures as uploaded, from the answer as it was posted: false,
    // and nothing written, when its row is gone or holds a newer answer (other pictures or time). On
    // the disk before it returns, as MarkAnswerSetSent.
    bool SetAnswerMarked(const AnswerInfo& answer);
    bool LoadUnmarkedOpenAnswers(AnswerList& answers);
    bool LoadAnswerUploadStates(XtAnswerStateList& states);
    bool GetOptionTextsInAnswer(std::string& letters, const std::string& xtid, const std::string& optionIds);
    bool HasStudentAnswer(const std::string& uid, const std::string& xtid, const std::string& bjid,
                          const std::string& kcid, const std::string& sksylx);
    bool SaveAnswerUploadState(const XtAnswerState& state, bool replace);
    // Records a posted answer set as sent (state "2", dated `date`) only while the store still holds the
    // set as it was posted: the same students, each with the letters and times sent. A set that changed
    // meanwhile (a later run) stays pending. The mark is on the disk before it returns, so that a killed
    // program does not send the set again. False only when the store failed.
    bool MarkAnswerSetSent(const AnswerList& posted, const std::string& date);

    // Class settings and pending uploads.
    bool LoadClassSettings(const std::string& classId, ClassSettings& settings);
    bool SaveClassSettings(const ClassSettings& settings, const std::string& classId);
    bool SaveProjectedImage(const ImgUploadInfo& image);
    bool SetProjectedImageStatus(const std::string& uid, const std::string& classId, const std::string& file,
                                 int status);
    bool LoadPendingProjectedImages(const std::string& uid, const std::string& classId, ImgUploadList& images);
    bool DeleteUploadedProjectedImages();
    bool AddRaceRandomRecord(const RaceRandomInfo& record);
    bool LoadRaceRandomRecords(RaceRandomList& records);
    bool DeleteRaceRandomRecord(const RaceRandomInfo& record);

    // Synchronisation states: -1 query running, 0 to be fetched, 1 fetched during this run.
    int GetCourseListSyncState(const std::string& uid, const std::string& classId, const std::string& date);
    bool SetCourseListSyncState(const std::string& uid, const std::string& classId, const std::string& date, int state);
    int GetClassResSyncState(const std::string& uid, const std::string& classId, const std::string& kcid,
                             const std::string& date);
    bool SetClassResSyncState(const std::string& uid, const std::string& classId, const std::string& kcid,
                              const std::string& date, int state);
    bool ResetSyncStates();

private:
    // How long a save waits for another program's lock on the data file. The timer's save runs on
    // the UI thread under the store's lock and tries again at its next tick; the exit save is the
    // session's last chance, but the program must still end.
    static const int kTickSaveBusyMs = 250;
    static const int kExitSaveBusyMs = 10000;

    void Open();
    bool OpenFileConnection(CppSQLite3DB& file, const std::string& utf8Path);
    bool CreateFileFromScript(CppSQLite3DB& file, const std::string& utf8Path);
    // Moves a damaged data file (and its journal) aside and builds a fresh one in its place.
    bool ReplaceDamagedFile(CppSQLite3DB& file, const std::string& utf8Path, const std::wstring& reason);
    // The name the file was kept under, or empty when it could not be moved.
    static std::wstring MoveDamagedFileAside(const std::wstring& path);
    // Saves under the lock and hands back the notices it queued, to be told once the lock is left.
    bool SaveAndTakeNotices(int busyTimeoutMs, bool atExit, std::vector<std::wstring>& notices);
    bool SaveToFile(int busyTimeoutMs, bool atExit);
    // The option row and, working in memory, the file; both locks held.
    bool WriteAsAtExit();
    // A save from a copy taken under the lock, the file written outside it; m_fileLock held, not m_lock.
    bool SaveThroughCopy(int busyTimeoutMs, bool atExit);
    // Writes `source` whole into the data file; false with the reason when that failed.
    bool WriteFile(CppSQLite3DB& source, int busyTimeoutMs, std::wstring& failure) const;
    // Keeps a save's outcome: the last error and, once per failure, a notice.
    bool RecordSave(bool written, const std::wstring& reason, bool atExit);
    void QueueNotice(const std::wstring& text);
    std::vector<std::wstring> TakeNotices();
    static void Tell(const std::vector<std::wstring>& notices);
    void StartSaveTimer();
    void StopSaveTimer();
    // The saver thread's save, its notices told at once; false when the file was not written.
    bool SaveForSaver();
    // Answers or their upload states changed: the saver writes them into the file within its bound.
    void NoteAnswersChanged();
    // True when the web service does not hold all of the set yet (throws the wrapper's failures).
    bool IsAnswerSetUnsent(const AnswerInfo& set);

    // The journal's side of the store. Opens it and applies the records the file does not hold yet;
    // true when there were any.
    bool OpenJournal();
    // A record of what was just applied, numbered and queued; its number, 0 without a journal. Under
    // the store's lock.
    int Journal(JournalRecord::Kind kind, std::vector<AnswerInfo> answers, const std::string& date, bool replace);
    // Waits until the record is on the disk: in the journal, or else in a save of the whole file. Never
    // with the store's lock held.
    bool MakeDurable(int number);
    // What a record changed, applied to the copy in memory (at its call and when replayed); throws
    // the wrapper's failures.
    bool ApplyTakenAnswer(const AnswerInfo& answer, bool replace, const std::string& day);
    void ApplySentMark(const std::vector<AnswerInfo>& posted, const std::string& date);
    bool ApplyPicturesSent(const AnswerInfo& answer);
    void ApplyRecord(const JournalRecord& record);
    // The number of the last record the copy in memory holds, written into it before a copy is saved.
    void WriteJournalMark();
    // A save that wrote a copy holding every record up to `mark`: the journal forgets them.
    void ForgetJournalUpTo(int mark);
    void TellJournalFailure(const std::wstring& reason);

    // Sets "Not opened." and returns false when there is no working connection.
    bool CheckOpened();
    void SetError(const CppSQLite3Exception& error);

    // What the frame does with a wrapper failure of an operation's body: keep its text as the last
    // error and return the failure value; keep it and raise it again (the answer operations whose
    // callers handle it); or only pass it on (the look-ups that other operations run inside theirs).
    enum class WrapperFailure { Kept, KeptAndRaised, Passed };

    // The frame of a public operation: the store's lock for its whole run, the "Not opened." check,
    // and a wrapper failure handled as `onFailure` says. The body's result, or `failure` when the store
    // is not opened or the body failed.
    template<WrapperFailure onFailure = WrapperFailure::Kept, class Result, class Body>
    Result RunOperation(Result failure, Body&& body)
    {
        Utils::ScopedLock guard(m_lock);
        if (!CheckOpened())
            return failure;
        if constexpr (onFailure == WrapperFailure::Passed) {
            return body();
        } else {
            try {
                return body();
            } catch (const CppSQLite3Exception& error) {
                SetError(error);
                if constexpr (onFailure == WrapperFailure::KeptAndRaised)
                    throw;
                return failure;
            }
        }
    }

    void InsertSchool(const SchoolInfo& school, const std::string& userId);
    void WriteSchools(const std::string& userId, const SchoolList& schools);
    bool WriteSchoolClasses(const std::string& userId, const std::string& schoolId, const ClassList& classes);
    void InsertClass(const ClassInfo& cls, const std::string& userId, const std::string& schoolId);
    void SaveLoginLog(const Login_Log& log);
    enum class StudentsWrite { Done, Paused, Failed };
    // Throws the wrapper's failures; a pause or stop leaves the class's list as it was.
    StudentsWrite WriteStudents(const StudentList& students, const std::string& classId,
                                Utils::CThreadRunCtrol* runCtrl);
    void InsertCourse(const CourseInfo& course);
    void WriteClassRes(const ClassResInfo& record);
    void InsertClassResources(const ClassResInfo& record);
    void InsertClassResource(const MaterialInfo& entry, const std::string& groupKey);
    void ReplaceExerciseOptions(const XTInfo& exercise);
    // Every operation that deletes a lesson's entries ends with this: an entry that goes takes along
    // only what it named itself (the schema's trigger), and what no entry names any more otherwise,
    // an exercise kept for answers that were sent since, goes here once per operation.
    void DropUnnamedResources();
    // The SQL condition that a row's lesson id, [id], is none in use: shown or held, which neither the
    // purge nor a fetched list takes.
    std::string NotALessonInUse() const;
    int CountAnswerSet(const std::string& xtid, const std::string& bjid, const std::string& kcid,
                       const std::string& sksylx, const char* column, int& matching);

    // Held by every public operation and by Save; re-entrant, since operations call one another.
    mutable Utils::CriticalSection m_lock;
    // Held by every write of the data file, taken before m_lock: writes reach the file in the order of
    // the copies they write, so a slower older copy never follows a newer one.
    std::mutex m_fileLock;
    std::wstring m_dbPath;
    std::unique_ptr<CppSQLite3DB> m_db;
    std::wstring m_lastError;
    bool m_opened = false;
    bool m_inMemory = false;
    int m_dayLower = 0;
    int m_dayUpper = 0;
    UINT_PTR m_saveTimerId = 0;
    int m_saveIntervalMs = 0;
    std::string m_shownLesson;
    std::multiset<std::string> m_heldLessons;
    // The save failure the user was last told of; cleared by a save that works.
    std::wstring m_toldSaveFailure;
    // The notice that told it, which IsNoticeCurrent drops once the failure is over.
    std::wstring m_saveFailureNotice;
    // The journal failure the user was last told of; cleared by a write that works.
    std::wstring m_toldJournalFailure;
    std::vector<std::wstring> m_notices;
    // Made once the store works in memory; it outlives the saver, whose saves forget its records.
    std::unique_ptr<CAnswerJournal> m_journal;
    // The number of the last record applied to the copy in memory.
    int m_journalNumber = 0;
    // Last member: made once the store works in memory, ended first.
    std::unique_ptr<CStoreSaver> m_saver;
};
