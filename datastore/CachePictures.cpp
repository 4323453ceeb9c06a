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
#include <cstdint>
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

// Windows compares file names ignoring case.
bool SameFileName(const std::string& a, const std::string& b)
{
    const std::wstring wideA = Utils::Utf8ToWide(a);
    const std::wstring wideB = Utils::Utf8ToWide(b);
    return CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

// The name of the file a picture ends up in: an exercise image is kept as PNG.
std::string SettledName(const std::string& name, bool asPng)
{
    if (!asPng)
        return name;
    std::wstring settled = Utils::Utf8ToWide(name);
    if (!HasExtension(settled, L".png") && !ChangeExtension(L".png", settled))
        settled += L".png";
    return Utils::WideToUtf8(settled);
}

// The cache name of the picture at `url` among the pictures at `siblings` that share its folder: the
// address's file name, as caches have always named it, while no other address there names a file of
// that name; otherwise a short hash of the address goes before the extension ("1.png" becomes
// "1-9c0e5a2b.png"), so that "/stem/1.png" and "/analysis/1.png" stay two pictures.
std::string PictureCacheName(const std::string& url, const std::vector<std::string>& siblings, bool asPng)
{
    const std::string name = PictureFileName(url);
    if (name.empty())
        return name;
    const std::string settled = SettledName(name, asPng);
    const bool shared = std::any_of(siblings.begin(), siblings.end(), [&](const std::string& sibling) {
        return sibling != url && SameFileName(SettledName(PictureFileName(sibling), asPng), settled);
    });
    if (!shared)
        return name;
    std::uint32_t hash = 2166136261u; // FNV-1a: stable from run to run
    for (const unsigned char c : url) {
        hash ^= c;
        hash *= 16777619u;
    }
    const std::string mark = Utils::FormatString("-%08x", static_cast<unsigned>(hash));
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name + mark : name.substr(0, dot) + mark + name.substr(dot);
}

bool IsCacheableImageAddress(const std::string& url)
{
    return !url.empty() && FileNameHasExtUtf8(kImageExtGroup, GetUrlExtension(url));
}

// The addresses of the pictures that an exercise's texts and options may show: they share one folder.
std::vector<std::string> ExerciseImageAddresses(const XTInfo& xt)
{
    std::vector<std::string> urls;
    const auto add = [&urls](const std::string& url) {
        if (IsCacheableImageAddress(url))
            urls.push_back(url);
    };
    for (const std::string* text : {&xt.tg, &xt.dastr, &xt.dajx}) {
        size_t start = 0;
        size_t end = 0;
        for (size_t from = 0; FindNextUrl(*text, from, start, end); from = end)
            add(text->substr(start, end - start));
    }
    for (const auto& option : xt.options) {
        if (option)
            add(option->xxtpdz);
    }
    return urls;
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
    return DownloadToFile(nullptr, Utils::Utf8ToWide(faceUrl), path, IsPictureDownload, kUserFaceDownloadSeconds);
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

void DownloadAnswerPictures(const std::string& uid, AnswerInfo& answer, Utils::CTransferStop* stop)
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
        const std::string name = PictureCacheName(url, urls, false);
        std::string entry = url;
        if (!name.empty() && !(stop && stop->Stopped())) {
            const std::wstring path = folder + MakeSafeFileNameUtf8(name);
            ScopedCachePathGuard guard(path, nullptr);
            if (Utils::FileExists(path) || DownloadToFile(stop, Utils::Utf8ToWide(url), path, IsPictureDownload))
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
    if (!IsCacheableImageAddress(imageUrl))
        return false;
    const std::string name = PictureCacheName(imageUrl, ExerciseImageAddresses(xt), true);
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
    if (!DownloadToFile(progress, Utils::Utf8ToWide(imageUrl), downloadPath, IsPictureDownload))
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
