// The students of each class the teacher opened.

#include "datastore/DbManager.h"

#include "datastore/DbRowReaders.h"
#include "datastore/ListedOnce.h"
#include "datastore/DbSavepoint.h"
#include "foundation/Event.h"
#include "foundation/PictureSize.h"
#include "foundation/StringUtils.h"

#include <windows.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

namespace {

std::mutex g_faceProviderLock;
CDbManager::DefaultFaceProvider g_faceProvider;

std::shared_ptr<Gdiplus::Image> DefaultFace()
{
    std::lock_guard<std::mutex> guard(g_faceProviderLock);
    return g_faceProvider ? g_faceProvider() : std::shared_ptr<Gdiplus::Image>();
}

// A student's picture is a small photo; a file beyond this is not one of ours.
constexpr LONGLONG kMaxFaceFileBytes = 16 * 1024 * 1024;

struct FileCloser {
    void operator()(HANDLE file) const { CloseHandle(file); }
};
using UniqueFile = std::unique_ptr<void, FileCloser>;

bool ReadFaceFile(const std::wstring& path, std::string& bytes)
{
    const HANDLE opened =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    const UniqueFile file(opened);
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > kMaxFaceFileBytes)
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    return ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
}

// The pixels of `decoded` copied into a bitmap of the same size that owns them. The pixels are copied
// row by row rather than drawn: drawing a picture through GDI+ costs far more than decoding it, and a class
// choice takes every student's picture at once.
std::shared_ptr<Gdiplus::Image> OwnedCopy(Gdiplus::Bitmap& decoded)
{
    const INT width = static_cast<INT>(decoded.GetWidth());
    const INT height = static_cast<INT>(decoded.GetHeight());
    auto own = std::make_shared<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    if (own->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData source = {};
    if (decoded.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &source) != Gdiplus::Ok)
        return nullptr;
    Gdiplus::BitmapData target = {};
    const bool locked =
        own->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &target) == Gdiplus::Ok;
    if (locked) {
        for (INT row = 0; row < height; ++row)
            std::memcpy(static_cast<BYTE*>(target.Scan0) + row * target.Stride,
                        static_cast<const BYTE*>(source.Scan0) + row * source.Stride, width * 4u);
        own->UnlockBits(&target);
    }
    decoded.UnlockBits(&source);
    return locked ? own : nullptr;
}

// GDI+ keeps the file or stream that an image was decoded from for as long as the image lives, and a
// picture on show would then keep the picture cache from renaming a newer one over it. The picture is
// read into memory, decoded there, and copied into a bitmap of its own that depends on neither.
std::shared_ptr<Gdiplus::Image> LoadPictureFile(const std::wstring& path)
{
    std::string bytes;
    if (!ReadFaceFile(path, bytes) ||
        !Utils::IsDecodablePicture(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
        return nullptr;
    // A JPEG cut short shows the rows it holds once it is given the end marker it lacks.
    if (Utils::LacksJpegEndMarker(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
        bytes.append(std::begin(Utils::kJpegEndMarker), std::end(Utils::kJpegEndMarker));
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    if (!stream)
        return nullptr;
    std::shared_ptr<Gdiplus::Image> copy;
    {
        Gdiplus::Bitmap decoded(stream);
        if (decoded.GetLastStatus() == Gdiplus::Ok && decoded.GetWidth() > 0 && decoded.GetHeight() > 0)
            copy = OwnedCopy(decoded);
    }
    stream->Release();
    return copy;
}

// The student's cached picture, or the shared default when it is missing or no image.
std::shared_ptr<Gdiplus::Image> LoadFace(const std::string& localUrl)
{
    if (!localUrl.empty()) {
        if (auto image = LoadPictureFile(Utils::Utf8ToWide(localUrl)))
            return image;
    }
    return DefaultFace();
}

// The columns written from a student's record; `localurl` is written only with the picture's path. The
// first ones are read back: a loaded student's class is the one asked for, and `verification` is not read.
const TextColumn<StudentInfo> kStudentColumns[] = {
    {"uid", &StudentInfo::uid},
    {"username", &StudentInfo::username},
    {"realname", &StudentInfo::realname},
    {"gradeid", &StudentInfo::gradeid},
    {"xd", &StudentInfo::xd},
    {"card", &StudentInfo::card},
    {"face", &StudentInfo::face},
    {"face_md5", &StudentInfo::face_md5},
    {"classid", &StudentInfo::classid},
    {"verification", &StudentInfo::verification},
};
const std::size_t kStudentColumnsReadBack = 8;

} // namespace

void CDbManager::SetDefaultFaceProvider(DefaultFaceProvider provider)
{
    std::lock_guard<std::mutex> guard(g_faceProviderLock);
    g_faceProvider = std::move(provider);
}

bool CDbManager::LoadStudents(const std::string& classId, StudentList& students, bool withPictures)
{
    students.clear();
    const bool loaded = RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        const int count =
            m_db->execScalar(sql.format("SELECT COUNT(*) FROM student WHERE [classid]=(%Q);", classId.c_str()));
        students.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
        CppSQLite3Query query =
            m_db->execQuery(sql.format("SELECT * FROM student WHERE [classid]=(%Q);", classId.c_str()));
        for (; !query.eof(); query.nextRow()) {
            auto student = std::make_shared<StudentInfo>();
            ReadNamedColumns(query, *student, kStudentColumns, kStudentColumnsReadBack);
            student->classid = classId;
            student->localurl = query.getStringField("localurl");
            students.push_back(student);
        }
        return true;
    });
    if (!loaded)
        return false;
    // Pictures are decoded after the store's lock is released: other threads need not wait for files.
    if (withPictures)
        LoadStudentFaces(students);
    return true;
}

void CDbManager::LoadStudentFaces(const StudentList& students)
{
    for (const auto& student : students) {
        if (student)
            student->face_image = LoadFace(student->localurl);
    }
}

std::string CDbManager::FindStudentByCardNumber(const std::string& classId, std::uint32_t cardNumber)
{
    return RunOperation(std::string(), [&] {
        CppSQLite3Buffer sql;
        CppSQLite3Query query = m_db->execQuery(sql.format(
            "SELECT [uid] FROM student WHERE [classid]=(%Q) AND [card]=(%u)  LIMIT 1;", classId.c_str(), cardNumber));
        return query.eof() ? std::string() : std::string(query.getStringField(0));
    });
}

std::string CDbManager::FindStudentByCard(const std::string& classId, const std::string& card)
{
    return RunOperation(std::string(), [&] {
        CppSQLite3Buffer sql;
        CppSQLite3Query query = m_db->execQuery(sql.format(
            "SELECT [uid] FROM student WHERE [classid]=(%Q) AND [card]=(%Q)  LIMIT 1;", classId.c_str(), card.c_str()));
        return query.eof() ? std::string() : std::string(query.getStringField(0));
    });
}

// The class's list is replaced as one unit: a failure or a stop part-way leaves the old list. A
// worker paused part-way gives the store back while it waits and starts the replacement again when
// it is continued.
bool CDbManager::ReplaceStudents(const StudentList& students, const std::string& classId,
                                 Utils::CThreadRunCtrol* runCtrl)
{
    for (;;) {
        const StudentsWrite written =
            RunOperation(StudentsWrite::Failed, [&] { return WriteStudents(students, classId, runCtrl); });
        if (written != StudentsWrite::Paused)
            return written == StudentsWrite::Done;
        runCtrl->RunEvent().Wait(INFINITE);
        if (runCtrl->GetState() == Utils::kRunStateStop)
            return false;
    }
}

CDbManager::StudentsWrite CDbManager::WriteStudents(const StudentList& students, const std::string& classId,
                                                    Utils::CThreadRunCtrol* runCtrl)
{
    DbSavepoint savepoint(*m_db, "replace_students");
    CppSQLite3Buffer sql;
    m_db->execDML(sql.format("DELETE FROM student WHERE [classid]=(%Q);", classId.c_str()));
    const std::string columns = ColumnNames(kStudentColumns);
    // A student the list names twice is one student.
    for (const auto* listed : ListedOnce(students, &StudentInfo::uid)) {
        if (runCtrl != nullptr) {
            const int state = runCtrl->GetState();
            if (state == Utils::kRunStatePause)
                return StudentsWrite::Paused;
            if (state == Utils::kRunStateStop)
                return StudentsWrite::Failed;
        }
        m_db->execDML(sql.format("INSERT INTO student (%s) VALUES (%s);", columns.c_str(),
                                 ColumnValues(**listed, kStudentColumns).c_str()));
    }
    savepoint.Commit();
    return StudentsWrite::Done;
}

bool CDbManager::SetStudentLocalUrl(const std::string& classId, const std::string& uid, const std::string& path)
{
    return RunOperation(false, [&] {
        CppSQLite3Buffer sql;
        std::string stored;
        {
            CppSQLite3Query query =
                m_db->execQuery(sql.format("SELECT localurl FROM student WHERE [classid]=(%Q) AND [uid]=(%Q) LIMIT 1;",
                                           classId.c_str(), uid.c_str()));
            if (!query.eof())
                stored = query.getStringField(0);
        }
        if (stored == path)
            return false;
        m_db->execDML(sql.format("UPDATE student SET [localurl]=(%Q) WHERE [classid]=(%Q) AND [uid]=(%Q);",
                                 path.c_str(), classId.c_str(), uid.c_str()));
        return true;
    });
}
