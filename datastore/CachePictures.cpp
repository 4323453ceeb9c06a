#include "datastore/CachePictures.h"

#include "datastore/CacheDownload.h"
#include "datastore/CacheFolders.h"
#include "datastore/CacheUrls.h"
#include "datastore/DbManager.h"
#include "datastore/FileTypes.h"
#include "datastore/SafeFileName.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/FileHash.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

#include <gdiplus.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// The file name an address names: its last path segment without query or fragment, percent escapes
// decoded, and the characters that would break a file address or a ";"-joined list replaced.
std::string PictureFileName(const std::string& url)
{
    std::string name = DecodePercentEscapes(FileNameFromPathA(url.substr(0, url.find_first_of("?#"))));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '%' || c == '#' || c == ';'; }, '_');
    return name;
}

std::string FileDigest(const std::wstring& path, bool identityHash)
{
    if (identityHash)
        return Utils::GetFileEtag(path);
    return Utils::GetFileMd5(path);
}

// A digest that could not be computed is a mismatch.
bool SameDigest(const std::string& computed, const std::string& expected)
{
    return !computed.empty() && _stricmp(computed.c_str(), expected.c_str()) == 0;
}

std::string LowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string FileAddress(const std::wstring& path, bool forHttpClients)
{
    return Utils::WideToUtf8(BuildFileUrl(path, forHttpClients ? GetFileServerUrlPrefix() : L"file:///"));
}

// Converts a downloaded picture to the cached PNG; when that fails the picture stays as it came and
// its own path is the one to show.
std::wstring SettlePicture(const std::wstring& downloaded, const std::wstring& target)
{
    if (ConvertImageFile(target, downloaded, L"png")) {
        DeleteFileW(downloaded.c_str());
        return target;
    }
    return downloaded;
}

// A download that is a picture (PNG, JPEG, GIF or BMP by its first bytes): a server's error text that
// came with a success code of the transfer is not.
bool IsPictureDownload(const std::wstring& path)
{
    if (!IsPlausibleDownload(path))
        return false;
    std::ifstream file(path.c_str(), std::ios::binary);
    char head[8] = {};
    file.read(head, sizeof(head));
    const std::string bytes(head, static_cast<size_t>(file.gcount()));
    return bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 || bytes.compare(0, 3, "\xFF\xD8\xFF") == 0 ||
        bytes.compare(0, 4, "GIF8") == 0 || bytes.compare(0, 2, "BM") == 0;
}

} // namespace

bool CCacheUtil::EnsureUserFace(const std::string& faceDigest, const std::string& faceUrl, bool useIdentityHash)
{
    if (!m_ok)
        return false;
    const std::wstring path = GetUserFacePath();
    ScopedCachePathGuard guard(path, nullptr);
    if (Utils::FileExists(path)) {
        if (SameDigest(FileDigest(path, useIdentityHash), faceDigest))
            return true;
        DeleteFileW(path.c_str());
    }
    return DownloadToFile(nullptr, Utils::Utf8ToWide(faceUrl), path, IsPlausibleDownload, kUserFaceDownloadSeconds);
}

bool CCacheUtil::EnsureStudentFace(CDbManager& store, const StudentInfo& previous, StudentInfo& student)
{
    std::string extension = GetUrlExtension(student.face);
    if (extension.empty())
        extension = ".jpg";
    const std::wstring path = GetStudentFacePath(student, student.classid, Utils::Utf8ToWide(extension));
    if (path.empty())
        return false;
    student.localurl = Utils::WideToUtf8(path);

    ScopedCachePathGuard guard(path, nullptr);
    const bool identityHash = LowerAscii(student.verification).find("qn") != std::string::npos;
    const bool cached = Utils::FileExists(path);
    if (cached) {
        if (!student.face_md5.empty()) {
            if (SameDigest(FileDigest(path, identityHash), student.face_md5)) {
                SaveStudentLocalUrl(store, student.classid, student, path);
                return true;
            }
        } else if (previous.face == student.face && !previous.localurl.empty()) {
            SaveStudentLocalUrl(store, student.classid, student, path);
            return true;
        }
    }
    // The new picture replaces the old one only once it has arrived whole; until then the student
    // keeps the picture cached before.
    if (!DownloadToFile(nullptr, Utils::Utf8ToWide(student.face), path, IsPictureDownload)) {
        if (cached)
            SaveStudentLocalUrl(store, student.classid, student, path);
        else
            student.localurl.clear();
        return false;
    }
    SaveStudentLocalUrl(store, student.classid, student, path);
    return true;
}

bool SaveStudentLocalUrl(CDbManager& store, const std::string& classId, const StudentInfo& student,
                         const std::wstring& path)
{
    return store.SetStudentLocalUrl(classId, student.uid, Utils::WideToUtf8(path));
}

void DownloadAnswerPictures(const std::string& uid, AnswerInfo& answer)
{
    std::vector<std::string> urls;
    ExtractUrls(answer.sxda, urls);
    if (urls.empty())
        return;
    const std::wstring folder = GetAnswerPictureFolder(uid, answer);
    if (folder.empty())
        return;
    std::string list;
    for (const std::string& url : urls) {
        const std::string name = PictureFileName(url);
        std::string entry = url;
        if (!name.empty()) {
            const std::wstring path = folder + MakeSafeFileNameUtf8(name);
            ScopedCachePathGuard guard(path, nullptr);
            if (Utils::FileExists(path) || DownloadToFile(nullptr, Utils::Utf8ToWide(url), path, IsPlausibleDownload))
                entry = Utils::WideToUtf8(path);
        }
        list += entry + ';';
    }
    list.pop_back();
    answer.sxda = list;
}

bool CacheImageUrl(const std::string& imageUrl, std::string& localUrl, const XTInfo& xt, bool forHttpClients,
                   Utils::CProgressCallback* progress)
{
    if (imageUrl.empty() || !FileNameHasExtUtf8(kImageExtGroup, GetUrlExtension(imageUrl)))
        return false;
    const std::string name = PictureFileName(imageUrl);
    if (name.empty())
        return false;
    const std::wstring downloadPath = GetExerciseImagePath(xt, name);
    if (downloadPath.empty())
        return false;
    std::wstring target = downloadPath;
    if (!HasExtension(target, L".png") && !ChangeExtension(L".png", target))
        target += L".png";

    ScopedCachePathGuard guard(target, progress);
    if (!guard.Held())
        return false;
    if (Utils::FileExists(target)) {
        localUrl = FileAddress(target, forHttpClients);
        return true;
    }
    // A picture kept as it came because its conversion failed before: try once more.
    if (target != downloadPath && Utils::FileExists(downloadPath)) {
        localUrl = FileAddress(SettlePicture(downloadPath, target), forHttpClients);
        return true;
    }
    if (!DownloadToFile(progress, Utils::Utf8ToWide(imageUrl), downloadPath, IsPlausibleDownload))
        return false;
    const std::wstring shown = target == downloadPath ? target : SettlePicture(downloadPath, target);
    localUrl = FileAddress(shown, forHttpClients);
    return true;
}

int GetEncoderClsid(const std::wstring& mimeType, CLSID* clsid)
{
    UINT count = 0;
    UINT size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return -1;
    std::vector<unsigned char> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok)
        return -1;
    for (UINT i = 0; i < count; ++i) {
        if (encoders[i].MimeType && _wcsicmp(encoders[i].MimeType, mimeType.c_str()) == 0) {
            if (clsid)
                *clsid = encoders[i].Clsid;
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool ConvertImageFile(const std::wstring& target, const std::wstring& source, const std::wstring& format)
{
    std::wstring kind = format.empty() ? Utils::GetFileExtension(target, false) : format;
    if (_wcsicmp(kind.c_str(), L"jpg") == 0)
        kind = L"jpeg";
    CLSID encoder = {};
    if (kind.empty() || GetEncoderClsid(L"image/" + kind, &encoder) < 0)
        return false;

    if (!Utils::IsDecodablePictureFile(source.c_str()))
        return false;
    const std::wstring temporary = target + L".converting";
    bool saved = false;
    {
        // The image holds its file open until it is destroyed.
        std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromFile(source.c_str()));
        saved = image && image->GetLastStatus() == Gdiplus::Ok &&
            image->Save(temporary.c_str(), &encoder, nullptr) == Gdiplus::Ok;
    }
    if (saved && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}
