#include "tests/datastore/CacheFixture.h"

#include "datastore/CacheDownload.h"
#include "datastore/CachedFiles.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

using CacheTesting::CacheTest;
using CacheTesting::ListFiles;
using CacheTesting::RecordingProgress;

std::string Document(size_t size)
{
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

TEST_F(CacheTest, CheckTellsUsableFilesFromPagesAndTruncatedFiles)
{
    const std::string page = "<!DOCTYPE html><html><body>error</body></html>";
    struct Case {
        const char* what;
        std::string contents;
        const char* expectedSize;
        int expected;
    };
    const Case cases[] = {
        {"right size", Document(1000), "1000", kCachedFileUsable},
        {"page of the right size", page + Document(1000 - page.size()), "1000", kCachedFileBroken},
        {"page in lower case", "<!doctype html><p>x</p>" + Document(500), "500", kCachedFileBroken},
        {"one byte below a fifth", Document(199), "1000", kCachedFileBroken},
        {"exactly a fifth", Document(200), "1000", kCachedFileUsable},
        {"size not a number", Document(1), "many", kCachedFileUsable},
        {"size unknown", Document(1), "", kCachedFileUsable},
        {"marker after a zero byte", std::string("abc") + '\0' + page, "", kCachedFileUsable},
        {"marker after byte 1023", Document(1023) + page, "", kCachedFileUsable},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_root.Write(L"f.bin", c.contents));
        EXPECT_EQ(c.expected, CheckCachedFile(c.expectedSize, m_root.File(L"f.bin"))) << c.what;
    }
    EXPECT_EQ(kCachedFileMissing, CheckCachedFile("10", m_root.File(L"none.bin")));
    EXPECT_EQ(kCachedFileMissing, CheckCachedFile("10", L""));
}

// The download names a material's file from the material row, the lesson window looks for it from its
// resource record: both reach the same file, whatever dots the title holds.
TEST_F(CacheTest, MaterialPathsAndTheirFileTypes)
{
    const struct {
        const wchar_t* title;
        const wchar_t* fileType;
        const wchar_t* fileName;
    } cases[] = {
        {L"1.2 有理数", L".ppt", L"1.2 有理数.ppt"},
        {L"课件.ppt", L".ppt", L"课件.ppt"},
        {L"课件.PPT", L".ppt", L"课件.PPT"},
        {L"讲义.ppt", L".pptx", L"讲义.ppt.pptx"},
        {L"lesson.one.pptx", L".ppt", L"lesson.one.pptx.ppt"},
        {L"a.ppt.bak", L".ppt", L"a.ppt.bak.ppt"},
        {L"ppt", L".ppt", L"ppt.ppt"},
        {L"第一课", L".pdf", L"第一课.pdf"},
        {L"说明", L"", L"说明"},
    };
    for (const auto& c : cases) {
        const std::wstring expected = m_root.Path() + L"\\SC\\m1\\" + c.fileName;
        SCInfo material;
        material.id = "m1";
        material.title = Utils::WideToUtf8(c.title);
        material.filetype = Utils::WideToUtf8(c.fileType);
        EXPECT_EQ(expected, GetMaterialCachePath(material)) << c.title << L" " << c.fileType;

        CourseResInfo res;
        res.zyid = "m1";
        res.title = Utils::Utf8ToWide(MakeResDisplayName(material.title, material.filetype)).c_str();
        res.fileType = c.fileType;
        EXPECT_EQ(expected, GetCourseResCachePath(res)) << c.title << L" " << c.fileType;
    }
    EXPECT_TRUE(Utils::DirectoryExists(m_root.Path() + L"\\SC\\m1"));

    SCInfo material;
    material.serverpath = "http://h";
    material.savepath = "/files/";
    material.savename = "文件.ppt";
    EXPECT_EQ(L"http://h/files/文件.ppt", GetMaterialDownloadUrl(material));
}

// A material downloads into its folder under its Chinese title, reporting progress under its id; the
// last report comes when the file is in place. Asked again, it is found cached.
TEST_F(CacheTest, MaterialDownloadsOnceWithProgress)
{
    const std::string body = Document(300000);
    const SCInfo material = StoreMaterial("m-dl", "第一课 课件", ".pptx", body.size());
    TestSupport::HttpReply reply = TestSupport::HttpReply::Text(200, body);
    reply.chunkSize = 65536;
    reply.chunkDelayMs = 20;
    Serve("/sc/m-dl", reply);

    RecordingProgress progress;
    const std::wstring expectedPath = m_root.Path() + L"\\SC\\m-dl\\第一课 课件.pptx";
    progress.ExpectFile("m-dl", expectedPath);
    std::wstring path;
    ASSERT_TRUE(EnsureMaterialCached("m-dl", path, false, &progress));
    EXPECT_EQ(expectedPath, path);
    EXPECT_EQ(body, TestSupport::TempFolder::Read(path));
    EXPECT_EQ(kCachedFileUsable, GetMaterialCacheState("m-dl"));
    EXPECT_TRUE(IsMaterialCached("m-dl"));

    const std::vector<int> percents = progress.PercentsOf("m-dl");
    ASSERT_GE(percents.size(), 2u);
    EXPECT_EQ(0, percents.front());
    EXPECT_EQ(100, percents.back());
    EXPECT_EQ(1, std::count(percents.begin(), percents.end(), 100)) << "100 is the last report only";
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(progress.Reports().back().fileExisted);
    EXPECT_TRUE(progress.m_transferName.empty());

    std::wstring again;
    EXPECT_TRUE(EnsureMaterialCached("m-dl", again, false, &progress));
    EXPECT_EQ(path, again);
    EXPECT_EQ(1u, RequestsFor("/sc/m-dl"));
    EXPECT_EQ(std::vector<std::wstring>{L"第一课 课件.pptx"}, ListFiles(FolderOf(path)));
}

// The download writes through a narrow path; a folder whose name the ANSI code page cannot hold is
// reached through its short name, and the file still gets its full wide name.
TEST_F(CacheTest, NamesOutsideTheCodePageStillDownload)
{
    const std::string id = "m-\xe0\xa4\x95"; // Devanagari KA: in no Chinese code page
    const std::string title = "\xe0\xa4\xaa\xe0\xa4\xbe\xe0\xa4\xa0 课";
    StoreMaterial(id, title, ".pdf", 3000);
    Serve("/sc/" + id, Document(3000));
    std::wstring path;
    ASSERT_TRUE(EnsureMaterialCached(id, path, false, nullptr));
    EXPECT_EQ(m_root.Path() + L"\\SC\\" + Utils::Utf8ToWide(id) + L"\\" + Utils::Utf8ToWide(title) + L".pdf", path);
    EXPECT_EQ(Document(3000), TestSupport::TempFolder::Read(path));
}

// None of these replies may leave a file that later counts as cached, nor a temporary file.
TEST_F(CacheTest, FailedDownloadsLeaveNothingBehind)
{
    struct Case {
        const char* what;
        TestSupport::HttpReply reply;
    };
    const Case cases[] = {
        {"reply far below the size", TestSupport::HttpReply::Text(200, Document(100))},
        {"service error page", TestSupport::HttpReply::Text(200, "<!DOCTYPE html><html>" + Document(6000) + "</html>")},
        {"missing file", TestSupport::HttpReply::Text(404, "<!DOCTYPE html><html>not found</html>")},
        {"dropped connection", TestSupport::HttpReply::Drop()},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "m-fail" + std::to_string(++n);
        StoreMaterial(id, "讲义", ".pdf", 5000);
        Serve("/sc/" + id, c.reply);
        RecordingProgress progress;
        std::wstring path;
        EXPECT_FALSE(EnsureMaterialCached(id, path, false, &progress)) << c.what;
        EXPECT_EQ(-1, progress.PercentsOf(id).back()) << c.what;
        EXPECT_EQ(kCachedFileMissing, GetMaterialCacheState(id)) << c.what;
        EXPECT_TRUE(ListFiles(FolderOf(path)).empty()) << c.what;

        // The next try, with the file now served, succeeds.
        Serve("/sc/" + id, Document(5000));
        std::wstring retry;
        EXPECT_TRUE(EnsureMaterialCached(id, retry, false, &progress)) << c.what;
        EXPECT_EQ(kCachedFileUsable, GetMaterialCacheState(id)) << c.what;
    }
}

TEST_F(CacheTest, BrokenFileWithoutForceIsReportedNotFetched)
{
    const SCInfo material = StoreMaterial("m-broken", "讲义", ".pdf", 5000);
    Serve("/sc/m-broken", Document(5000));
    const std::wstring path = GetMaterialCachePath(material);
    const std::string oldPage = "<!DOCTYPE html><html>old error page</html>";
    ASSERT_TRUE(m_root.Write(L"SC\\m-broken\\讲义.pdf", oldPage));

    std::wstring given;
    EXPECT_FALSE(EnsureMaterialCached("m-broken", given, false, nullptr));
    EXPECT_EQ(0u, RequestsFor("/sc/m-broken"));
    EXPECT_EQ(oldPage, TestSupport::TempFolder::Read(path));

    EXPECT_TRUE(EnsureMaterialCached("m-broken", given, true, nullptr));
    EXPECT_EQ(1u, RequestsFor("/sc/m-broken"));
    EXPECT_EQ(Document(5000), TestSupport::TempFolder::Read(path));
}

// Forcing replaces a usable file only with a download that passed its check.
TEST_F(CacheTest, ForcedRefreshKeepsAGoodFileWhenTheDownloadFails)
{
    const SCInfo material = StoreMaterial("m-keep", "讲义", ".pdf", 5000);
    const std::wstring path = GetMaterialCachePath(material);
    ASSERT_TRUE(m_root.Write(L"SC\\m-keep\\讲义.pdf", Document(5000)));
    Serve("/sc/m-keep", TestSupport::HttpReply::Drop());

    std::wstring given;
    EXPECT_FALSE(EnsureMaterialCached("m-keep", given, true, nullptr));
    EXPECT_EQ(Document(5000), TestSupport::TempFolder::Read(path));
    EXPECT_EQ(std::vector<std::wstring>{L"讲义.pdf"}, ListFiles(FolderOf(path)));
}

// The lesson list may title a material otherwise than its own record; its row still finds the file
// that the download wrote, and sees it as cached.
TEST_F(CacheTest, ARowTitledOtherwiseFindsTheDownloadedFile)
{
    const SCInfo material = StoreMaterial("m-titled", "讲义150", ".pdf", 5000);
    Serve("/sc/m-titled", Document(5000));
    std::wstring path;
    ASSERT_TRUE(EnsureMaterialCached("m-titled", path, false, nullptr));
    CourseResInfo row;
    row.zyid = "m-titled";
    row.title = L"讲义.pdf";
    row.fileType = L".pdf";
    row.fileSize = "5000";
    EXPECT_EQ(GetMaterialCachePath(material), GetCourseResCachePath(row));
    EXPECT_EQ(kCachedFileUsable, GetCourseResCacheState(row));
}

TEST_F(CacheTest, CancelBeforeTheStartFetchesNothing)
{
    StoreMaterial("m-cancel", "讲义", ".pdf", 5000);
    Serve("/sc/m-cancel", Document(5000));
    RecordingProgress progress;
    progress.RequestCancel();
    std::wstring path;
    EXPECT_FALSE(EnsureMaterialCached("m-cancel", path, false, &progress));
    EXPECT_EQ(0u, RequestsFor("/sc/m-cancel"));
    EXPECT_EQ(-1, progress.PercentsOf("m-cancel").back());

    // The refused download spent the cancel: the next one on the same object goes ahead.
    EXPECT_EQ(1, progress.m_transferFinished.load());
    EXPECT_TRUE(EnsureMaterialCached("m-cancel", path, false, &progress));
    EXPECT_EQ(1u, RequestsFor("/sc/m-cancel"));
}

// A download cancelled while it runs ends the caller's progress object as any finished transfer does
// (finished, control at cancel, not paused), so the next download on that object is made.
TEST_F(CacheTest, CancelledDownloadLeavesTheProgressObjectReadyForTheNext)
{
    StoreMaterial("m-cut", "讲义", ".pdf", 100000);
    TestSupport::HttpReply stalled = TestSupport::HttpReply::Text(200, Document(100000));
    stalled.stallAfterBytes = 20000;
    Serve("/sc/m-cut", stalled);
    StoreMaterial("m-next", "练习", ".pdf", 5000);
    Serve("/sc/m-next", Document(5000));

    RecordingProgress progress;
    bool cutResult = true;
    std::thread download([&] {
        std::wstring path;
        cutResult = EnsureMaterialCached("m-cut", path, false, &progress);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!progress.Reached("m-cut", 0) && std::chrono::steady_clock::now() < deadline)
        Sleep(10);
    progress.RequestCancel();
    download.join();
    EXPECT_FALSE(cutResult);
    EXPECT_EQ(-1, progress.PercentsOf("m-cut").back());
    EXPECT_EQ(1, progress.m_transferFinished.load());
    EXPECT_EQ(Utils::CProgressCallback::ControlCancel, progress.m_transferControl.load());
    EXPECT_EQ(0, progress.m_transferPaused.load());

    std::wstring path;
    EXPECT_TRUE(EnsureMaterialCached("m-next", path, false, &progress));
    EXPECT_EQ(1u, RequestsFor("/sc/m-next"));
    EXPECT_EQ(100, progress.PercentsOf("m-next").back());
}

// A pause asked of the caller's progress object holds the download and shows on that object (the row
// menu reads "继续" from it); a resume clears it and lets the download finish.
TEST_F(CacheTest, APausedDownloadSaysSoOnTheCallersProgressObject)
{
    StoreMaterial("m-hold", "讲义", ".pdf", 100000);
    TestSupport::HttpReply slow = TestSupport::HttpReply::Text(200, Document(100000));
    slow.chunkSize = 2000;
    slow.chunkDelayMs = 100; // some five seconds
    Serve("/sc/m-hold", slow);

    RecordingProgress progress;
    bool cached = false;
    std::thread download([&] {
        std::wstring path;
        cached = EnsureMaterialCached("m-hold", path, false, &progress);
    });
    const auto waitFor = [](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            Sleep(10);
        return condition();
    };
    EXPECT_TRUE(waitFor([&] { return progress.Reached("m-hold", 0); }));
    progress.RequestPause();
    EXPECT_TRUE(waitFor([&] { return progress.m_transferPaused.load() == 1; }));
    progress.RequestResume();
    EXPECT_TRUE(waitFor([&] { return progress.m_transferPaused.load() == 0; }));
    download.join();
    EXPECT_TRUE(cached);
    EXPECT_EQ(100, progress.PercentsOf("m-hold").back());
}

// A cancel given while a download waits for another thread's fetch of the same file is spent on that
// wait: the waiting call fails, and the next download on the same progress object is made.
TEST_F(CacheTest, CancelledWaitLeavesTheProgressObjectReadyForTheNext)
{
    StoreMaterial("m-held", "讲义", ".pdf", 100000);
    TestSupport::HttpReply stalled = TestSupport::HttpReply::Text(200, Document(100000));
    stalled.stallAfterBytes = 20000;
    Serve("/sc/m-held", stalled);
    StoreMaterial("m-after", "练习", ".pdf", 5000);
    Serve("/sc/m-after", Document(5000));

    RecordingProgress fetching;
    std::thread holder([&] {
        std::wstring path;
        EnsureMaterialCached("m-held", path, false, &fetching);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fetching.Reached("m-held", 0) && std::chrono::steady_clock::now() < deadline)
        Sleep(10);

    RecordingProgress waiting;
    waiting.RequestCancel();
    std::wstring path;
    EXPECT_FALSE(EnsureMaterialCached("m-held", path, false, &waiting));
    EXPECT_EQ(std::vector<int>{-1}, waiting.PercentsOf("m-held"));
    path.clear();
    EXPECT_TRUE(EnsureMaterialCached("m-after", path, false, &waiting));
    EXPECT_EQ(1u, RequestsFor("/sc/m-after"));

    fetching.RequestCancel();
    holder.join();
    EXPECT_EQ(1u, RequestsFor("/sc/m-held"));
}

TEST_F(CacheTest, UnknownMaterialIsNotCached)
{
    std::wstring path;
    EXPECT_FALSE(EnsureMaterialCached("no-such-material", path, false, nullptr));
    EXPECT_FALSE(IsMaterialCached("no-such-material"));
    EXPECT_EQ(kCachedFileMissing, GetMaterialCacheState("no-such-material"));
}

TEST_F(CacheTest, LockedFilesAreTold)
{
    ASSERT_TRUE(m_root.Write(L"open.ppt", "x"));
    const std::wstring path = m_root.File(L"open.ppt");
    EXPECT_FALSE(IsFileLocked(path));
    EXPECT_FALSE(IsFileLocked(m_root.File(L"none.ppt")));
    const HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_TRUE(IsFileLocked(path));
    CloseHandle(held);
}

} // namespace
