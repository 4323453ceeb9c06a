#pragma once

// Pictures in the cache: exercise images (always kept as PNG), students' answer pictures, and the image
// re-encoding they need. The user's and the students' own pictures are CCacheUtil's (CacheFolders.h).

#include "datastore/DbRecords.h"

#include <windows.h>

#include <string>

class CDbManager;

namespace Utils {
class CProgressCallback;
class CTransferStop;
}

// Records the cached picture's path as the student's `localurl` in `store`.
bool SaveStudentLocalUrl(CDbManager& store, const std::string& classId, const StudentInfo& student,
                         const std::wstring& path);

// Downloads the pictures that an open-question answer's `sxda` names into the answer-picture folder and
// rewrites `sxda` as the ";"-joined local paths. A picture that cannot be downloaded keeps its web
// address in the list, so that it is never replaced by the path of a file that does not exist. Once
// `stop` (may be null) says so, the download in flight is given up and no further one starts.
void DownloadAnswerPictures(const std::string& uid, AnswerInfo& answer, Utils::CTransferStop* stop = nullptr);

// Caches an exercise image (".bmp", ".jpeg", ".png" or ".jpg") as XT\<id>\images\<name>.png and gives its
// address in `localUrl` (UTF-8): "file:///..." for the page viewer, the classroom server's "file" address
// for HTTP clients. A picture that cannot be converted stays as downloaded and the address names it.
// False, with the caller keeping the web address, for an address that is not such an image or has no
// file name, or when the download fails. An image already cached costs no download. A progress object
// lets the caller cancel the download.
bool CacheImageUrl(const std::string& imageUrl, std::string& localUrl, const XTInfo& xt, bool forHttpClients,
                   Utils::CProgressCallback* progress = nullptr);

// Re-encodes `source` into `target` with GDI+ in `format` ("png", "jpeg", ...; from the target's
// extension when empty, "jpg" read as "jpeg"). The target appears only once the whole image is
// written; false when the source cannot be read, no encoder fits or the saving fails.
bool ConvertImageFile(const std::wstring& target, const std::wstring& source, const std::wstring& format);

// Index of the GDI+ encoder whose MIME type equals `mimeType` (ignoring case), its class id in `clsid`;
// -1 when there is none or the encoder list cannot be read.
int GetEncoderClsid(const std::wstring& mimeType, CLSID* clsid);
