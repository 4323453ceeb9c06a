/*
 * Turns a material record into one cache path, judges the file found there by its content and
 * size, and fetches it when it is wanted. The path helpers serve both the checks and the download,
 * so all of them look at the same place. EnsureMaterialCached ties the parts together: it loads
 * the record from the database, takes a guard on the path, checks the file, and gives
 * DownloadToFile a callback that applies the same check to what arrived. Failure reasons are noted
 * under the material id and forgotten after a successful download.
 */
#include "datastore/CachedFiles.h"

#include "datastore/CacheDownload.h"
#include "datastore/CacheFolders.h"
#include "datastore/DbManager.h"
#include "datastore/DownloadFailures.h"
#include "datastore/FileTypes.h"
#include "datastore/SafeFileName.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpProgress.h"
#include "foundation/StringUtils.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kHtmlProbeBytes = 1023;

// Why a material's download failed, as its row's tooltip tells the teacher.
const wchar_t kNoAddress[] = L"资料没有下载地址";
const wchar_t kTransferFailed[] = L"连不上资源服务器，或传输中断";
const wchar_t kNotTheMaterial[] = L"收到的文件不完整，或是服务器的错误页而不是这份资料";
const wchar_t kNotStored[] = L"无法把文件写进缓存文件夹";

// Tries every offset, so a byte order mark, blanks or a comment before the doctype do not hide it.
// Writing the bound as i + length, not as size minus length, keeps a head shorter than the 14
// characters from wrapping the unsigned subtraction.
bool ContainsDoctype(const std::string& head)
{
    static const char kDoctype[] = "<!doctype html";
    const size_t length = sizeof(kDoctype) - 1;
    for (size_t i = 0; i + length <= head.size(); ++i) {
        if (_strnicmp(head.c_str() + i, kDoctype, length) == 0)
            return true;
    }
    return false;
}

// Id and file name are both made safe before they become path parts. The folder is created here,
// so even a mere check of a file's state makes the material's folder.
std::wstring MaterialFilePath(const std::string& id, const std::wstring& fileName)
{
    const std::wstring base = MaterialFolder();
    if (base.empty())
        return std::wstring();
    const std::wstring folder = base + L'\\' + MakeSafeFileNameUtf8(id);
    if (!CreateCacheFolder(folder))
        return std::wstring();
    return folder + L'\\' + MakeSafeFileName(fileName);
}

bool LoadStoredMaterial(const std::string& materialId, SCInfo& material)
{
    return !materialId.empty() && CDbManager::GetInstance()->LoadMaterial(materialId, material);
}

} // namespace

std::wstring MaterialFileName(const std::wstring& title, const std::wstring& fileType)
{
    // The length test comes first because the pointer is moved back by the type's length. With
    // ".ppt", "Unit 1.PPT" stays as it is and "Unit 1.2" becomes "Unit 1.2.ppt"; an empty type
    // leaves the title alone.
    const bool endsWithType = title.size() >= fileType.size() &&
        _wcsicmp(title.c_str() + title.size() - fileType.size(), fileType.c_str()) == 0;
    return endsWithType ? title : title + fileType;
}

std::wstring GetMaterialCachePath(const SCInfo& material)
{
    return MaterialFilePath(material.id,
                            MaterialFileName(Utils::Utf8ToWide(material.title), Utils::Utf8ToWide(material.filetype)));
}

std::wstring GetCourseResCachePath(const CourseResInfo& res)
{
    // The lesson list may title a material otherwise than its own record does; the file is where the
    // download (which reads the material's record) puts it.
    SCInfo material;
    if (LoadStoredMaterial(res.zyid, material))
        return GetMaterialCachePath(material);
    return MaterialFilePath(res.zyid, MaterialFileName(res.title.c_str(), res.fileType.c_str()));
}

std::wstring GetMaterialDownloadUrl(const SCInfo& material)
{
    // No separators are added, so the three parts must bring their own slashes.
    // EnsureMaterialCached takes an empty result as "no address".
    return Utils::Utf8ToWide(material.serverpath + material.savepath + material.savename);
}

bool IsHtmlPage(const std::wstring& path)
{
    // Sharing both read and write lets the probe open a file that another handle is still reading
    // or writing, provided that handle shares reading.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be read counts as a page, which makes CheckCachedFile call it broken
    // rather than usable.
    if (file == INVALID_HANDLE_VALUE)
        return true;
    char buffer[kHtmlProbeBytes + 1] = {};
    DWORD read = 0;
    const BOOL ok = ReadFile(file, buffer, kHtmlProbeBytes, &read, nullptr);
    CloseHandle(file);
    if (!ok)
        return true;
    // The search ends at the first zero byte, so in a binary document often just a few bytes are
    // looked at. An empty file gives false here and is left to the size check.
    return ContainsDoctype(std::string(buffer, strnlen(buffer, read)));
}

int CheckCachedFile(const std::string& expectedSize, const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return kCachedFileMissing;
    // This comes before the size check because an error page may well be larger than a fifth of a
    // small document.
    if (IsHtmlPage(path))
        return kCachedFileBroken;
    if (expectedSize.empty())
        return kCachedFileUsable;
    const long long size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // An expected size of "1000" gives 200: a file of 199 bytes is broken, one of 200 usable. Text
    // that is not a number reads as 0, and then no size is too small.
    const long long least = std::atoll(expectedSize.c_str()) / 5;
    return size < least ? kCachedFileBroken : kCachedFileUsable;
}

int GetMaterialFileState(const SCInfo& material)
{
    return CheckCachedFile(material.filesize, GetMaterialCachePath(material));
}

int GetMaterialCacheState(const std::string& materialId)
{
    SCInfo material;
    if (!LoadStoredMaterial(materialId, material))
        return kCachedFileMissing;
    return GetMaterialFileState(material);
}

int GetCourseResCacheState(const CourseResInfo& res)
{
    return CheckCachedFile(res.fileSize, GetCourseResCachePath(res));
}

bool IsMaterialCached(const std::string& materialId)
{
    SCInfo material;
    if (!LoadStoredMaterial(materialId, material))
        return false;
    const std::wstring path = GetMaterialCachePath(material);
    return !path.empty() && Utils::FileExists(path);
}

bool EnsureMaterialCached(const std::string& materialId, std::wstring& path, bool force,
                          Utils::CProgressCallback* progress)
{
    SCInfo material;
    if (!LoadStoredMaterial(materialId, material))
        return false;
    if (path.empty() || force)
        path = GetMaterialCachePath(material);
    if (path.empty())
        return false;

    ScopedCachePathGuard guard(path, progress);
    if (!guard.Held()) {
        // The wait for another thread's fetch was given up on a cancel, which this call has spent.
        if (progress)
            progress->m_transferName = materialId;
        EndDownload(progress, false);
        return false;
    }
    // The state is read after the guard is held, since another thread may have written the file
    // during the wait.
    const int state = CheckCachedFile(material.filesize, path);
    // Another thread has just fetched this very file: that was the download asked for.
    if (guard.Waited() && state == kCachedFileUsable) {
        // No transfer runs on this path, so the final 100 percent has to be reported here.
        if (progress)
            progress->OnProgress(materialId, 100, 0);
        return true;
    }
    if (state != kCachedFileMissing) {
        // Without force, an existing file settles the matter, so the code below is reached just
        // for a missing file or a forced download.
        if (!force)
            return state == kCachedFileUsable;
        if (state == kCachedFileBroken)
            DeleteFileW(path.c_str());
    }

    const std::wstring url = GetMaterialDownloadUrl(material);
    if (url.empty()) {
        NoteDownloadFailure(materialId, kNoAddress);
        return false;
    }
    if (progress)
        progress->m_transferName = materialId;
    const std::string expectedSize = material.filesize;
    // The reason is noted before the download's last report goes out: a transfer that ends without a
    // file never reaches the check, one that reaches it failed there or after it.
    NoteDownloadFailure(materialId, kTransferFailed);
    // The callback moves the noted reason along: before it runs the note says the transfer failed,
    // a bad file changes it to "not the material", and a good one to "not stored", which stays if
    // putting the file in place then fails. Success removes the note.
    const bool downloaded =
        DownloadToFile(progress, url, path, [&expectedSize, &materialId](const std::wstring& downloadedPath) {
            const bool usable = CheckCachedFile(expectedSize, downloadedPath) == kCachedFileUsable;
            NoteDownloadFailure(materialId, usable ? kNotStored : kNotTheMaterial);
            return usable;
        });
    if (downloaded)
        ForgetDownloadFailure(materialId);
    return downloaded;
}

bool IsCacheableFileType(const std::wstring& fileName)
{
    return !FileNameHasExt(kAudioExtGroup, fileName) && !FileNameHasExt(kVideoExtGroup, fileName) &&
        !FileNameHasExt(kNotPreCachedExtGroup, fileName);
}

bool IsFileLocked(const std::wstring& path)
{
    // Without this test a missing file would fail to open below and be reported as locked.
    if (!Utils::FileExists(path))
        return false;
    // Read sharing is left out on purpose of the test: a handle that has the file open for reading
    // makes this open fail, even if that handle shares everything. OPEN_EXISTING does not
    // truncate, so the probe leaves the contents alone.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    CloseHandle(file);
    return false;
}
