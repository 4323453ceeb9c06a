#pragma once

// The folders of the resource cache under the data root: materials, exercise pages and images, the
// signed-in user's picture, students' pictures and answer pictures, photos kept for projection. Every
// path component that comes from the service or from phones goes through MakeSafeFileName, so that no
// id, title or uploaded name can lead out of its folder. All paths are wide; text from the service and
// the store is UTF-8 and converted here.

#include "datastore/DbRecords.h"

#include <memory>
#include <string>

// Folder names below the data root, shared with the classroom server's "file" route, which serves
// only files below these folders.
extern const wchar_t kMaterialFolderName[]; // "SC": root\SC\<material id>\<file>
extern const wchar_t kExerciseFolderName[]; // "XT": root\XT\<exercise id>\...
extern const wchar_t kExerciseImagesName[]; // "images": root\XT\<exercise id>\images\<file>
extern const wchar_t kContentFolderName[]; // "content": root\XT\content\<id>.html
extern const wchar_t kXtGroupFolderName[]; // "XtGroup": root\XT\XtGroup\...
extern const wchar_t kLoginFolderName[]; // "Login": root\<uid>\Login\User.jpg
extern const wchar_t kStudentFolderName[]; // "Student": root\<uid>\Student\<class id>\...
extern const wchar_t kPicCacheFolderName[]; // "PicCache": root\<uid>\PicCache\<name>\...

// The process-wide folder strings, set by every CCacheUtil that finds a data root; empty before.
// The path builders below return an empty path while they are empty.
std::wstring CacheDataRoot();
std::wstring MaterialFolder(); // data root + "\SC"
std::wstring ExerciseFolder(); // data root + "\XT"

// Creates the folder with its parents; true when it exists afterwards.
bool CreateCacheFolder(const std::wstring& path);

// Data root, a backslash unless the root ends with one, then the (made safe) uid; empty without a root.
std::wstring GetUserFolder(const std::string& uid);

// The signed-in user's folder object: built at sign-in, it also sets the process-wide folder strings.
class CDbManager;

// The teacher's picture is a few kilobytes: this covers the 10 s connect time-out and a slow school line
// with room to spare. A service that trickles it slower than that leaves the default picture up rather
// than keep a worker and a connection for as long as the service likes.
constexpr long kUserFaceDownloadSeconds = 20;

class CCacheUtil {
public:
    explicit CCacheUtil(const std::string& uid);

    // Finds the data root, sets the folder strings and creates the user, material, exercise and login
    // folders; IsOk() only when all four exist.
    void Init();

    bool IsOk() const { return m_ok; }
    const std::string& GetUid() const { return m_uid; }
    const std::wstring& GetUserFolderPath() const { return m_userFolder; }
    const std::wstring& GetLoginFolder() const { return m_loginFolder; }

    // userFolder\Login\User.jpg; empty when not IsOk().
    std::wstring GetUserFacePath() const;
    // Keeps the cached picture when its digest (the file identity hash when `useIdentityHash`, else
    // MD5) equals `faceDigest` ignoring case; otherwise downloads `faceUrl` over it, giving up after
    // kUserFaceDownloadSeconds.
    bool EnsureUserFace(const std::string& faceDigest, const std::string& faceUrl, bool useIdentityHash);

    // userFolder\Student\<class id>\<student uid><extension>, the folder created; empty when not IsOk()
    // or the folder cannot be made.
    std::wstring GetStudentFacePath(const StudentInfo& student, const std::string& classId,
                                    const std::wstring& extension) const;
    // Keeps or refreshes a student's cached picture and records its path in the student's `localurl`
    // (in `student` and in `store`).
    bool EnsureStudentFace(CDbManager& store, const StudentInfo& previous, StudentInfo& student);

    std::wstring GetAnswerPictureFolder(const AnswerInfo& answer) const;

private:
    bool m_ok = false;
    std::string m_uid;
    std::wstring m_userFolder;
    std::wstring m_loginFolder;
};
using CacheUtilPtr = std::shared_ptr<CCacheUtil>;

// root\<uid>\Student\<bjid>\<student uid>\<xtid>\<sksylx><kcid><jieid>\ (created, final backslash);
// empty when it cannot be made.
std::wstring GetAnswerPictureFolder(const std::string& uid, const AnswerInfo& answer);

// Exercise files; each folder is created, and a folder that cannot be made gives an empty path.
std::wstring GetExerciseFolder(const XTInfo& xt); // XT\<id>\ with its final backslash
// XT\<id>\<type name>.html for "danxt", "duoxt", "pdt", "wendt"; empty for any other type.
std::wstring GetExercisePagePath(const XTInfo& xt);
std::wstring GetDescriptionPagePath(const XTInfo& xt);
std::wstring GetCorrectAnswerPagePath(const XTInfo& xt);
std::wstring GetExerciseImagePath(const XTInfo& xt, const std::string& utf8Name);
std::wstring GetContentPagePath(const std::string& utf8Id);
std::wstring GetXtGroupFolder(); // no final backslash

// root\<uid>\PicCache\<name>\ (created, final backslash); empty when it cannot be made.
std::wstring GetPicCacheFolder(const std::string& utf8Name, const std::string& uid);

// Deletes a folder tree that lies strictly inside the data root. Refuses an empty or relative path,
// wildcards, a drive's root, the data root itself and anything outside it.
bool DeleteCacheFolder(const std::wstring& path);
// Deletes the whole data root (the "-clearcache" switch): the only way the root itself is deleted.
// Refuses a root that is a drive's root; that is, or holds, one of the user's or the system's own
// folders (Documents, Desktop, the profile, Windows, Program Files, AppData) or the program's folder;
// that lies inside Windows or Program Files; or that holds neither "Olvix.db" nor a cache folder.
bool ClearWholeCache();
