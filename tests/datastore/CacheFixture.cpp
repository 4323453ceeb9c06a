/*
 * Moves the per-user registry value that names the cache root to a temporary folder, and answers
 * the cache's downloads from replies held in memory. The constructor saves the old value and
 * installs the handler, SetUp switches the root and then builds the cache on it, and the
 * destructor undoes this in reverse. Tests register replies with Serve and rows with
 * StoreMaterial, whose address leads back to this server. Replies and request counts are shared
 * with the server's handler and are guarded by m_lock.
 */
#include "tests/datastore/CacheFixture.h"

#include "datastore/CacheUrls.h"
#include "datastore/CachedFiles.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "tests/datastore/DataRootScope.h"
#include "tests/support/PictureBytes.h"

#include <gdiplus.h>
#include <objidl.h>

#include <atomic>

namespace CacheTesting {

namespace {

const wchar_t kRootKey[] = L"software\\Olvix\\";
const wchar_t kRootValue[] = L"CacheRoot";

// False means there is no value to put back, which the destructor must tell apart from an empty
// one: it then deletes the value instead of writing it.
bool ReadRootValue(std::wstring& value)
{
    wchar_t buffer[2048] = {};
    // One character is held back from the size, so the zeroed last element ends the text in any
    // case.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, kRootKey, kRootValue, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return false;
    value = buffer;
    return true;
}

void WriteRootValue(const std::wstring& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRootKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // The size of a REG_SZ value is in bytes and includes the terminating null, hence the + 1.
    RegSetValueExW(key, kRootValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

} // namespace

// Looks for the file while the 100 report is being made, since a later look could find a file that
// was not there yet. For a name not registered through ExpectFile, fileExisted stays false.
void RecordingProgress::OnProgress(const std::string& name, int percent, double)
{
    std::lock_guard<std::mutex> guard(m_lock);
    bool existed = false;
    const auto file = m_files.find(name);
    if (percent == 100 && file != m_files.end())
        existed = Utils::FileExists(file->second);
    m_reports.push_back({name, percent, existed});
}

// Returns a copy, so the caller can walk it while further reports come in.
std::vector<RecordingProgress::Report> RecordingProgress::Reports() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reports;
}

std::vector<int> RecordingProgress::PercentsOf(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<int> percents;
    for (const Report& report : m_reports) {
        if (report.name == name)
            percents.push_back(report.percent);
    }
    return percents;
}

// Takes no lock itself: PercentsOf locks m_lock, and a std::mutex must not be locked twice by one
// thread.
bool RecordingProgress::Reached(const std::string& name, int percent) const
{
    for (int reported : PercentsOf(name)) {
        if (reported == percent)
            return true;
    }
    return false;
}

void RecordingProgress::ExpectFile(const std::string& name, const std::wstring& path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_files[name] = path;
}

// GDI+ must be running, as it is during a CacheTest. The largest colour values are 40 * 5 = 200
// and 60 * 3 = 180, so the casts to BYTE lose nothing.
std::string MakeImageBytes(const wchar_t* mimeType)
{
    Gdiplus::Bitmap bitmap(6, 4, PixelFormat24bppRGB);
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 4; ++y)
            bitmap.SetPixel(x, y, Gdiplus::Color(255, static_cast<BYTE>(40 * x), static_cast<BYTE>(60 * y), 90));
    }
    return TestSupport::EncodedBytes(bitmap, mimeType);
}

// A folder that is missing gives an empty list, just as an empty one does. The entries . and ..
// are directories and drop out with the subfolders.
std::vector<std::wstring> ListFiles(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data = {};
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

CacheTest::CacheTest()
{
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
    m_hadRoot = ReadRootValue(m_savedRoot);
    m_server.SetHandler([this](const TestSupport::HttpRequest& request) { return Answer(request); });
}

CacheTest::~CacheTest()
{
    // Must come first: the handler uses m_lock, m_replies and m_counts, which are declared after
    // m_server and so are destroyed before it.
    m_server.Stop();
    if (m_hadRoot)
        WriteRootValue(m_savedRoot);
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRootKey, kRootValue);
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

void CacheTest::SetUp()
{
    ASSERT_NE(0, m_server.Port());
    {
        // The process's store keeps its answer journal open in the root it is made in: it is made in a
        // root that outlives the tests, whichever test comes first, and never in this test's folder.
        StoreTesting::DataRootScope processStore;
        ASSERT_TRUE(processStore.Ok());
    }
    // Has to precede CCacheUtil, which creates its folders below the root that this value names.
    WriteRootValue(m_root.Path());
    m_cache = std::make_unique<CCacheUtil>("u1");
    ASSERT_TRUE(m_cache->IsOk());
    ASSERT_TRUE(Store().IsOpened());
}

void CacheTest::Serve(const std::string& path, const std::string& body)
{
    TestSupport::HttpReply reply = TestSupport::HttpReply::Text(200, body);
    reply.contentType = "application/octet-stream";
    Serve(path, reply);
}

// A second call for the same path replaces the reply but leaves the request count as it is.
void CacheTest::Serve(const std::string& path, const TestSupport::HttpReply& reply)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies[path] = reply;
}

size_t CacheTest::RequestsFor(const std::string& path) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto count = m_counts.find(path);
    return count == m_counts.end() ? 0 : count->second;
}

TestSupport::HttpReply CacheTest::Answer(const TestSupport::HttpRequest& request)
{
    // libcurl sends the bytes of a Chinese file name percent-encoded.
    const std::string path = DecodePercentEscapes(request.Path());
    std::lock_guard<std::mutex> guard(m_lock);
    // Counted before the lookup, so a request that ends in 404 counts too.
    ++m_counts[path];
    const auto reply = m_replies.find(path);
    if (reply == m_replies.end())
        return TestSupport::HttpReply::Text(404, "<!DOCTYPE html><html><body>404</body></html>");
    return reply->second;
}

SCInfo CacheTest::StoreMaterial(const std::string& id, const std::string& title, const std::string& fileType,
                                size_t size)
{
    // The store is shared by the whole process, so an id can come back in a later test while the
    // server's port has changed. The counter separates calls within a run; the third call at tick
    // 81234 gives "3-81234".
    static std::atomic<unsigned> version{0};
    SCInfo material;
    material.id = id;
    material.title = title;
    material.filetype = fileType;
    material.serverpath = m_server.Url("");
    material.savepath = "/sc/";
    material.savename = id;
    material.filesize = std::to_string(size);
    // A new update time makes the store write the row again, with this test's server address.
    material.update_time = std::to_string(++version) + "-" + std::to_string(GetTickCount());
    EXPECT_TRUE(Store().SaveMaterial(material)) << Utils::WideToUtf8(Store().GetLastErrorText());
    return material;
}

void CacheTest::StoreExercise(const XTInfo& xt)
{
    // A copy, because the update time is replaced and the caller's exercise must stay as it was.
    XTInfo stored = xt;
    static std::atomic<unsigned> version{0};
    stored.update_time = std::to_string(++version) + "-" + std::to_string(GetTickCount());
    EXPECT_TRUE(Store().SaveExercise(stored)) << Utils::WideToUtf8(Store().GetLastErrorText());
}

} // namespace CacheTesting
