/*
 * Works out where each cached item lies under one data root, creates the folders on the way and
 * guards the two functions that delete from it. Building a CCacheUtil runs Init, which obtains the
 * root and publishes it, with the two folders derived from it, to strings shared by the whole
 * process behind a mutex. The free path builders start from copies of those strings and pass a
 * failure along as an empty path, so callers test for empty instead of an error code. The deleting
 * functions normalise their paths before comparing them, because the containment test works on
 * text alone.
 */
#include "datastore/CacheFolders.h"

#include "datastore/DataRoot.h"
#include "datastore/SafeFileName.h"
#include "foundation/AppInfo.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <mutex>

// The extern declarations in the header give these const arrays external linkage; without them
// each would be private to this file. Changing a value strands what is already cached under the
// old name, and LooksLikeDataRoot recognises a root by the first two.
const wchar_t kMaterialFolderName[] = L"SC";
const wchar_t kExerciseFolderName[] = L"XT";
const wchar_t kExerciseImagesName[] = L"images";
const wchar_t kContentFolderName[] = L"content";
const wchar_t kXtGroupFolderName[] = L"XtGroup";
const wchar_t kLoginFolderName[] = L"Login";
const wchar_t kStudentFolderName[] = L"Student";
const wchar_t kPicCacheFolderName[] = L"PicCache";

namespace {

// Written at each sign-in (UI thread, sign-in dialog, student-picture thread) and read by the cache
// threads and the classroom server thread, so they are read and written under one lock.
struct FolderStrings {
    std::mutex lock;
    std::wstring dataRoot;
    // This and exerciseFolder are derived from dataRoot; Init replaces all three under one hold of
    // the lock.
    std::wstring materialFolder;
    std::wstring exerciseFolder;
};

// The function-local static is constructed on first use, so the mutex exists even for a caller
// that runs during static initialisation.
FolderStrings& Folders()
{
    static FolderStrings folders;
    return folders;
}

bool EndsWithSeparator(const std::wstring& path)
{
    return !path.empty() && (path.back() == L'\\' || path.back() == L'/');
}

// An empty folder stays empty: putting the separator before the name would otherwise give "\SC", a
// path at the root of the current drive. "D:\" and "SC" give "D:\SC", and "D:\Data" and "SC" give
// "D:\Data\SC".
std::wstring Join(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty())
        return std::wstring();
    return EndsWithSeparator(folder) ? folder + name : folder + L'\\' + name;
}

// `folder` created, or empty when it cannot be made or has no base.
std::wstring Created(const std::wstring& folder)
{
    return !folder.empty() && CreateCacheFolder(folder) ? folder : std::wstring();
}

// An absolute path with "." and ".." resolved and '/' turned into '\', without a final separator;
// empty for a relative path, a device or namespace path, or wildcards, none of which names a cache folder.
std::wstring NormalisedFolder(const std::wstring& path)
{
    if (path.empty() || path.find_first_of(L"*?") != std::wstring::npos)
        return std::wstring();
    std::wstring slashes = path;
    for (wchar_t& c : slashes) {
        if (c == L'/')
            c = L'\\';
    }
    // Runs after the slashes are turned, so "//./C:/x" is refused like its backslash form.
    if (slashes.compare(0, 4, L"\\\\?\\") == 0 || slashes.compare(0, 4, L"\\\\.\\") == 0 ||
        PathIsRelativeW(slashes.c_str()))
        return std::wstring();
    wchar_t full[MAX_PATH * 2] = {};
    const DWORD length = GetFullPathNameW(slashes.c_str(), MAX_PATH * 2, full, nullptr);
    // On success the length excludes the terminator; when the buffer is too small it is the size
    // needed, so a value at or above the capacity means that no path was written.
    if (length == 0 || length >= MAX_PATH * 2)
        return std::wstring();
    std::wstring result(full, length);
    while (EndsWithSeparator(result))
        result.pop_back();
    return result;
}

// `inner` is `outer` or lies below it (both normalised), ignoring case.
bool IsSameOrInside(const std::wstring& inner, const std::wstring& outer)
{
    if (outer.empty() || inner.size() < outer.size() ||
        CompareStringOrdinal(inner.c_str(), static_cast<int>(outer.size()), outer.c_str(),
                             static_cast<int>(outer.size()), TRUE) != CSTR_EQUAL)
        return false;
    // An equal prefix is not enough: "D:\Database" begins with the 7 characters of "D:\Data", but
    // the next one is 'b', so it lies outside; "D:\Data\SC" has a backslash there.
    return inner.size() == outer.size() || inner[outer.size()] == L'\\';
}

bool IsDriveRoot(const std::wstring& normalised)
{
    // "C:" once the separator is gone, or a UNC share "\\server\share".
    if (normalised.size() <= 2)
        return true;
    if (normalised.compare(0, 2, L"\\\\") != 0)
        return false;
    // In "\\srv\pics" the search finds the backslash at index 5 and none after it, so the path is
    // a share's root; "\\srv\pics\a" has another at index 10 and is not.
    const size_t share = normalised.find(L'\\', 2);
    return share == std::wstring::npos || normalised.find(L'\\', share + 1) == std::wstring::npos;
}

// The root is the outer path here, the reverse of InsideSystemFolder: a root that is the parent of
// the user's profile is refused. A folder the shell cannot report is passed over.
bool HoldsSystemFolder(const std::wstring& root)
{
    static const int kFolders[] = {CSIDL_PERSONAL, CSIDL_DESKTOPDIRECTORY, CSIDL_PROFILE,
                                   CSIDL_WINDOWS,  CSIDL_SYSTEM,           CSIDL_PROGRAM_FILES,
                                   CSIDL_APPDATA,  CSIDL_LOCAL_APPDATA,    CSIDL_COMMON_APPDATA};
    for (int id : kFolders) {
        wchar_t folder[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, folder)) && folder[0] &&
            IsSameOrInside(NormalisedFolder(folder), root))
            return true;
    }
    return false;
}

// The root lies in (or is) the Windows folder or a Program Files folder, where no data root belongs.
bool InsideSystemFolder(const std::wstring& root)
{
    // Documents, the profile and AppData are not listed, so a root below one of them passes; only
    // a root that holds them is refused, by HoldsSystemFolder.
    static const int kFolders[] = {CSIDL_WINDOWS, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86};
    for (int id : kFolders) {
        wchar_t folder[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, folder)) && folder[0] &&
            IsSameOrInside(root, NormalisedFolder(folder)))
            return true;
    }
    return false;
}

// A data root that the program ever used holds its database file or one of the cache folders; a folder
// with neither is someone else's, whatever the registry says.
bool LooksLikeDataRoot(const std::wstring& root)
{
    return Utils::FileExists(root + L"\\Olvix.db") || Utils::DirectoryExists(Join(root, kMaterialFolderName)) ||
        Utils::DirectoryExists(Join(root, kExerciseFolderName));
}

// The results are file names on disk, so changing one leaves pages already cached unfound. The
// match is case-sensitive.
std::wstring TypePageName(const std::string& questionType)
{
    if (questionType == "danxt")
        return L"单选题";
    if (questionType == "duoxt")
        return L"多选题";
    if (questionType == "pdt")
        return L"判断题";
    if (questionType == "wendt")
        return L"问答题";
    return std::wstring();
}

} // namespace

// Returns a copy made under the lock, so a later sign-in cannot change the string a caller is
// using.
std::wstring CacheDataRoot()
{
    std::lock_guard<std::mutex> guard(Folders().lock);
    return Folders().dataRoot;
}

std::wstring MaterialFolder()
{
    std::lock_guard<std::mutex> guard(Folders().lock);
    return Folders().materialFolder;
}

std::wstring ExerciseFolder()
{
    std::lock_guard<std::mutex> guard(Folders().lock);
    return Folders().exerciseFolder;
}

bool CreateCacheFolder(const std::wstring& path)
{
    return EnsureFolder(path);
}

std::wstring GetUserFolder(const std::string& uid)
{
    return Join(CacheDataRoot(), MakeSafeFileNameUtf8(uid));
}

CCacheUtil::CCacheUtil(const std::string& uid) : m_uid(uid)
{
    Init();
}

void CCacheUtil::Init()
{
    // Cleared first, so that a repeated Init that finds no root leaves the face path getters
    // answering empty; the shared strings then keep their last values.
    m_ok = false;
    std::wstring root;
    if (!EnsureCacheRoot(root) || root.empty())
        return;
    {
        // The block must end before GetUserFolder and MaterialFolder are called: they take this
        // same non-recursive mutex and would deadlock. GetUserFolder also needs the new dataRoot
        // to be in place.
        std::lock_guard<std::mutex> guard(Folders().lock);
        Folders().dataRoot = root;
        // A root written with its final backslash gives "\\SC"; the file system reads it as one.
        Folders().materialFolder = root + L'\\' + kMaterialFolderName;
        Folders().exerciseFolder = root + L'\\' + kExerciseFolderName;
    }
    m_userFolder = GetUserFolder(m_uid);
    m_loginFolder = m_userFolder + L'\\' + kLoginFolderName;
    // The chain stops at the first failure, so later folders may not have been created when m_ok
    // is false.
    m_ok = CreateCacheFolder(m_userFolder) && CreateCacheFolder(MaterialFolder()) &&
        CreateCacheFolder(ExerciseFolder()) && CreateCacheFolder(m_loginFolder);
}

std::wstring CCacheUtil::GetUserFacePath() const
{
    return m_ok ? m_loginFolder + L"\\User.jpg" : std::wstring();
}

std::wstring CCacheUtil::GetStudentFacePath(const StudentInfo& student, const std::string& classId,
                                            const std::wstring& extension) const
{
    if (!m_ok)
        return std::wstring();
    const std::wstring folder =
        Created(m_userFolder + L'\\' + kStudentFolderName + L'\\' + MakeSafeFileNameUtf8(classId));
    // The extension is appended before the name is made safe, so it is covered too.
    return Join(folder, MakeSafeFileName(Utils::Utf8ToWide(student.uid) + extension));
}

std::wstring CCacheUtil::GetAnswerPictureFolder(const AnswerInfo& answer) const
{
    // The "::" is needed: inside the class the plain name finds this one-argument member and hides
    // the free function.
    return ::GetAnswerPictureFolder(m_uid, answer);
}

std::wstring GetAnswerPictureFolder(const std::string& uid, const AnswerInfo& answer)
{
    const std::wstring userFolder = GetUserFolder(uid);
    // Without this test the concatenation below would start with a backslash and create folders at
    // the root of the current drive.
    if (userFolder.empty())
        return std::wstring();
    const std::wstring folder = userFolder + L'\\' + kStudentFolderName + L'\\' + MakeSafeFileNameUtf8(answer.bjid) +
        L'\\' + MakeSafeFileNameUtf8(answer.uid) + L'\\' + MakeSafeFileNameUtf8(answer.xtid) + L'\\' +
        MakeSafeFileNameUtf8(answer.sksylx + answer.kcid + answer.jieid);
    // The final backslash lets callers append a file name directly, as DownloadAnswerPictures
    // does.
    return Created(folder).empty() ? std::wstring() : folder + L'\\';
}

std::wstring GetExerciseFolder(const XTInfo& xt)
{
    const std::wstring folder = Created(Join(ExerciseFolder(), MakeSafeFileNameUtf8(xt.id)));
    return folder.empty() ? folder : folder + L'\\';
}

std::wstring GetExercisePagePath(const XTInfo& xt)
{
    const std::wstring name = TypePageName(xt.tx);
    // Tested before GetExerciseFolder, so an unknown type creates no folder.
    if (name.empty())
        return std::wstring();
    const std::wstring folder = GetExerciseFolder(xt);
    return folder.empty() ? folder : folder + name + L".html";
}

// Asking for the path already creates the exercise folder; the page itself need not exist.
std::wstring GetDescriptionPagePath(const XTInfo& xt)
{
    const std::wstring folder = GetExerciseFolder(xt);
    return folder.empty() ? folder : folder + L"Description.html";
}

std::wstring GetCorrectAnswerPagePath(const XTInfo& xt)
{
    const std::wstring folder = GetExerciseFolder(xt);
    return folder.empty() ? folder : folder + L"CorrectAnswer.html";
}

std::wstring GetExerciseImagePath(const XTInfo& xt, const std::string& utf8Name)
{
    const std::wstring folder = GetExerciseFolder(xt);
    if (folder.empty())
        return folder;
    // The folder already ends with a backslash, so the name is appended directly; if creation
    // fails, Join passes the empty path on.
    return Join(Created(folder + kExerciseImagesName), MakeSafeFileNameUtf8(utf8Name));
}

std::wstring GetContentPagePath(const std::string& utf8Id)
{
    const std::wstring folder = Created(Join(ExerciseFolder(), kContentFolderName));
    return Join(folder, MakeSafeFileName(Utils::Utf8ToWide(utf8Id) + L".html"));
}

std::wstring GetXtGroupFolder()
{
    return Created(Join(ExerciseFolder(), kXtGroupFolderName));
}

std::wstring GetPicCacheFolder(const std::string& utf8Name, const std::string& uid)
{
    const std::wstring userFolder = GetUserFolder(uid);
    if (userFolder.empty())
        return userFolder;
    const std::wstring folder =
        Created(userFolder + L'\\' + kPicCacheFolderName + L'\\' + MakeSafeFileNameUtf8(utf8Name));
    return folder.empty() ? folder : folder + L'\\';
}

bool DeleteCacheFolder(const std::wstring& path)
{
    std::wstring root = CacheDataRoot();
    // Covers a call made before any Init has published a root.
    if (root.empty())
        root = QueryCacheRoot();
    const std::wstring target = NormalisedFolder(path);
    const std::wstring normalisedRoot = NormalisedFolder(root);
    // IsSameOrInside accepts equal paths, so the length test is what protects the root itself.
    // With root "D:\Data", "D:\Data\XT\.." normalises to the root and is refused,
    // "D:\Data\XT\..\..\Other" becomes "D:\Other" and fails the containment test, and
    // "D:\Data\XT\5" passes.
    if (target.empty() || normalisedRoot.empty() || IsDriveRoot(target) || target.size() <= normalisedRoot.size() ||
        !IsSameOrInside(target, normalisedRoot))
        return false;
    // Deletes the normalised path, the one that was checked, not the caller's spelling.
    return DeleteFolderTree(target);
}

bool ClearWholeCache()
{
    const std::wstring root = NormalisedFolder(QueryCacheRoot());
    // Location alone does not suffice: "D:\Photos" may pass every path test and is still refused
    // by LooksLikeDataRoot when it holds none of the markers.
    if (root.empty() || IsDriveRoot(root) || HoldsSystemFolder(root) || InsideSystemFolder(root) ||
        IsSameOrInside(NormalisedFolder(Utils::GetAppFolder()), root) || !LooksLikeDataRoot(root))
        return false;
    return DeleteFolderTree(root);
}
