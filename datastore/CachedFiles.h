#pragma once

// Teaching materials in the cache: where each one's file lives, whether a cached file is usable, and
// the download of a material into its place.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <string>

namespace Utils {
class CProgressCallback;
}

// Results of CheckCachedFile.
enum CachedFileState {
    kCachedFileMissing = 0,
    kCachedFileUsable = 2,
    // An HTML page where a document belongs, or a file too small to be the whole document.
    kCachedFileBroken = 3,
};

// The one name a material's file has in the cache, for the download that writes it and for every
// window that looks for it: the whole title, dots and all, followed by the file type (".ppt") unless
// the title already ends with it in any letter case. Applied to its own result it changes nothing.
std::wstring MaterialFileName(const std::wstring& title, const std::wstring& fileType);
// SC\<id>\<MaterialFileName>, the folder created. Empty when the folder cannot be made.
std::wstring GetMaterialCachePath(const SCInfo& material);
// The same path for a workspace resource: its stored material's, or, for a material not stored, the
// path of its display name.
std::wstring GetCourseResCachePath(const CourseResInfo& res);
// serverpath + savepath + savename.
std::wstring GetMaterialDownloadUrl(const SCInfo& material);

// 0 when nothing is at the path; 3 for an HTML page, or a file smaller than a fifth of the expected
// size (decimal text; empty means unknown); 2 otherwise.
int CheckCachedFile(const std::string& expectedSize, const std::wstring& path);
// True when the file cannot be opened, or when its first 1023 bytes (up to a zero byte) hold
// "<!DOCTYPE html" in any letter case.
bool IsHtmlPage(const std::wstring& path);

int GetMaterialFileState(const SCInfo& material);
// The state of the stored material's file; 0 when the material is not stored.
int GetMaterialCacheState(const std::string& materialId);
int GetCourseResCacheState(const CourseResInfo& res);
// A file exists at the stored material's cache path (no check of its contents).
bool IsMaterialCached(const std::string& materialId);

// Makes sure the stored material is in the cache. `path` names the file to check (its cache path when
// empty or when forcing) and holds the cache path afterwards. Without `force` a file already there is
// judged as it is: true when it checks usable, false (and nothing downloaded) when broken. With `force`
// the material is downloaded again; the new file replaces the old one only once it checks usable, and
// a broken old file is removed in any case. Progress is reported under the material id.
bool EnsureMaterialCached(const std::string& materialId, std::wstring& path, bool force,
                          Utils::CProgressCallback* progress);

// False for the video and audio extensions and for ".flv", ".gif" and ".swf", which are played from the
// server rather than fetched ahead.
bool IsCacheableFileType(const std::wstring& fileName);

// The file exists and cannot be opened for writing (a viewer holds it).
bool IsFileLocked(const std::wstring& path);
