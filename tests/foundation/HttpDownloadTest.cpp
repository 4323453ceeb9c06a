/*
 * Runs real downloads against a local HTTP server and checks the result code, the file on disk and
 * the progress reports. ProgressRecorder is the meeting point: the download writes reports and
 * transfer state into it, while the test thread reads them and asks for pause, resume or cancel.
 * Tests that act during a transfer start it with StartDownload, wait for a midway report, make
 * their request and then collect the result from the future. Slow, stalled and dropped replies
 * bring about the timing each case needs. Most downloads finish with ExpectEnded, which checks the
 * state left behind.
 */
#include "foundation/HttpTransfer.h"
#include "foundation/StringUtils.h"
#include "tests/support/HttpBodyParsers.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using TestSupport::HttpReply;
using TestSupport::HttpRequest;
using TestSupport::HttpTestServer;
using TestSupport::TempFolder;

namespace {

// One OnProgress call. Percent is 0 at the start, 100 after success and -1 after a failure.
struct Report {
    std::string name;
    int percent;
    double total;
};

// Records every report; the test thread plays the owner window that asks for pause, resume, cancel.
class ProgressRecorder : public Utils::CProgressCallback {
public:
    void OnProgress(const std::string& name, int percent, double total) override
    {
        {
            // Reports arrive on the download's thread while the test thread reads them, so every
            // access to m_reports takes this lock.
            std::lock_guard<std::mutex> guard(m_lock);
            m_reports.push_back({name, percent, total});
        }
        // Notified after the lock is released, so the woken waiter can take it at once.
        m_changed.notify_all();
    }

    std::vector<Report> Reports() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Returns a copy, which stays valid while further reports come in.
        return m_reports;
    }

    // Waits until a report between 1 and 99 percent arrived.
    bool WaitForMidway(int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // Looks through the whole history, so a midway report that came before the call, or was
        // already followed by another, still counts. The wait gives up the lock, letting
        // OnProgress add reports, and returns false on timeout.
        return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            for (const Report& report : m_reports) {
                if (report.percent > 0 && report.percent < 100)
                    return true;
            }
            return false;
        });
    }

    size_t ReportCount() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_reports.size();
    }

    int LastPercent() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // -2 means no report at all, which keeps it apart from the -1 of a failed transfer.
        return m_reports.empty() ? -2 : m_reports.back().percent;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

// Bytes run 7, 38, 69 and so on, repeating after 256 because 31 is odd. Data that is lost, doubled
// or shifted therefore shows up in a comparison, unless the shift is a multiple of 256.
std::string Pattern(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return data;
}

// A body that takes about `seconds` to arrive.
HttpReply SlowReply(const std::string& body, double seconds)
{
    HttpReply reply = HttpReply::Text(200, body);
    reply.contentType = "application/octet-stream";
    reply.chunkSize = 4096;
    // The delay is the total time divided by the number of 4096-byte chunks. For 512 KiB in 3
    // seconds that is 3000 * 4096 / 524288 = 23 ms for each of 128 chunks, about 2.9 seconds. The
    // body must not be empty, as its size is the divisor.
    reply.chunkDelayMs = static_cast<int>(seconds * 1000 * 4096 / body.size());
    return reply;
}

// Runs the download on its own thread. The future's destructor waits for that thread, so declare
// the future after the recorder and the server: it is then destroyed first, even when a failed
// ASSERT leaves the test early.
std::future<int> StartDownload(const std::string& url, const std::string& path, Utils::CProgressCallback* progress,
                               long stallSeconds = Utils::kDownloadStallSeconds)
{
    // Captures by value because the strings passed in are often temporaries. Only the progress
    // pointer is shared, and its object must outlive the download.
    return std::async(std::launch::async,
                      [=] { return Utils::HttpDownloadFile("", url, path, progress, stallSeconds); });
}

// Polls state that changes without any notification, such as the recorder's atomic members. The
// condition is tested before the clock, so one that already holds succeeds whatever the timeout.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Call it only after the download has returned, since m_transferName is read here without a lock.
// The control value ends as ControlCancel after a success too, so it does not tell how the
// transfer ended; the last percent does.
void ExpectEnded(const ProgressRecorder& progress, int lastPercent)
{
    EXPECT_EQ(lastPercent, progress.LastPercent());
    EXPECT_EQ("", progress.m_transferName);
    EXPECT_EQ(1, progress.m_transferFinished.load());
    EXPECT_EQ(Utils::CProgressCallback::ControlCancel, progress.m_transferControl.load());
    EXPECT_EQ(0, progress.m_transferPaused.load());
    EXPECT_EQ(nullptr, progress.m_transferHandle);
}

} // namespace

TEST(HttpDownloadTest, SpacesInTheUrlAreSentAsPercent20)
{
    TempFolder folder;
    HttpTestServer server;
    // The body repeats the request target, so the saved file also shows what the server was asked
    // for.
    server.SetHandler([](const HttpRequest& request) { return HttpReply::Text(200, "contents of " + request.target); });
    const std::wstring target = folder.File(L"下载 文件.txt");
    ProgressRecorder progress;
    progress.m_transferName = "res-42";

    const int result =
        Utils::HttpDownloadFile("", server.Url("/res dir/a b+c&d=%41.txt?x=1 2"), Utils::WideToAnsi(target), &progress);
    ASSERT_EQ(CURLE_OK, result);
    // Only the spaces change. The plus sign, the ampersand and the existing %41 go out as they
    // were, so text that is already coded is not coded twice.
    const std::string sent = "/res%20dir/a%20b+c&d=%41.txt?x=1%202";
    EXPECT_EQ(sent, server.LastRequest().target);
    EXPECT_EQ("contents of " + sent, TempFolder::Read(target));

    const auto reports = progress.Reports();
    // At least the start report and the final one; how many come between depends on timing.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ("res-42", reports.front().name);
    EXPECT_EQ(0, reports.front().percent);
    EXPECT_EQ("res-42", reports.back().name);
    EXPECT_EQ(100, reports.back().percent);
    EXPECT_EQ(target, progress.m_transferPath);
    EXPECT_EQ(1, progress.m_transferIsDownload);
    ExpectEnded(progress, 100);
}

TEST(HttpDownloadTest, ChineseUrlsReachTheServer)
{
    // The UTF-8 bytes are handed to libcurl unchanged; on the wire it percent-codes them itself.
    TempFolder folder;
    HttpTestServer server;
    // The target is decoded before it is compared, so the test does not depend on how the percent
    // codes are spelled. The null progress also shows that a download works without a callback.
    ASSERT_EQ(CURLE_OK,
              Utils::HttpDownloadFile("", server.Url("/资料 目录/课件.pptx"),
                                      Utils::WideToAnsi(folder.File(L"课件.pptx")), nullptr));
    EXPECT_EQ("/资料 目录/课件.pptx", TestSupport::DecodeFormComponent(server.LastRequest().target));
}

TEST(HttpDownloadTest, WidePathsReachNamesTheCodePageCannotSpell)
{
    TempFolder folder;
    HttpTestServer server;
    server.SetHandler([](const HttpRequest&) { return HttpReply::Text(200, "contents"); });
    // Mixes accented Latin, Korean and Chinese, so the file can be found only if the path stays
    // wide all the way.
    const std::wstring name = L"\x00E9l\x00E8ve \xD55C\xAE00 课件.txt";
    ProgressRecorder progress;
    ASSERT_EQ(CURLE_OK, Utils::HttpDownloadFile("", server.Url("/f"), folder.File(name), &progress));
    EXPECT_EQ("contents", TempFolder::Read(folder.File(name)));
    EXPECT_EQ(folder.File(name), progress.m_transferPath);
}

// An error page is never the file asked for, whatever its body looks like: a gateway's default page
// has no DOCTYPE that a later check could spot.
TEST(HttpDownloadTest, ErrorStatusesFailTheDownloadAndRedirectsAreFollowed)
{
    TempFolder folder;
    HttpTestServer server;
    // Apart from the redirects and /final, the path itself names the status: /502 is answered with
    // 502.
    server.SetHandler([](const HttpRequest& request) {
        if (request.Path() == "/moved") {
            HttpReply reply = HttpReply::Text(302, "");
            reply.headers.emplace_back("Location", "/final");
            return reply;
        }
        if (request.Path() == "/final")
            return HttpReply::Text(200, "final body");
        // Redirects to a path that answers 404, so the first status is harmless and only the
        // second is an error.
        if (request.Path() == "/moved-away") {
            HttpReply reply = HttpReply::Text(301, "");
            reply.headers.emplace_back("Location", "/404");
            return reply;
        }
        const int status = std::atoi(request.Path().c_str() + 1);
        return HttpReply::Text(status, "Bad Gateway");
    });
    struct Case {
        const char* path;
        int result;
        const char* file;
        const char* why;
    };
    const Case cases[] = {
        {"/moved", CURLE_OK, "final body", "a redirect is followed to the file"},
        {"/399", CURLE_OK, "Bad Gateway", "below 400 is no error"},
        {"/400", CURLE_HTTP_RETURNED_ERROR, "", "the first error status"},
        {"/404", CURLE_HTTP_RETURNED_ERROR, "", "a missing file"},
        {"/502", CURLE_HTTP_RETURNED_ERROR, "", "a gateway's plain error page"},
        {"/moved-away", CURLE_HTTP_RETURNED_ERROR, "", "the status of the last hop counts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Every case writes to the same file, so leftovers would show: /399 leaves "Bad Gateway"
        // there, and /400 right after it must end with no contents.
        const std::wstring target = folder.File(L"download.bin");
        ProgressRecorder progress;
        EXPECT_EQ(c.result, Utils::HttpDownloadFile("", server.Url(c.path), target, &progress));
        EXPECT_EQ(c.file, TempFolder::Read(target));
        // A refused status ends like any other failure, with -1 as the last report.
        ExpectEnded(progress, c.result == CURLE_OK ? 100 : -1);
    }
}

TEST(HttpDownloadTest, ARedirectLoopFailsWithinTheBound)
{
    // Past 50 hops the server drops the connection, so that a client without a bound still ends.
    std::atomic<int> hops{0};
    TempFolder folder;
    HttpTestServer server;
    server.SetHandler([&hops](const HttpRequest& request) {
        // The counter is atomic because the handler cannot run on the test thread, which is
        // blocked inside the download.
        if (++hops > 50)
            return HttpReply::Drop();
        HttpReply reply = HttpReply::Text(302, "");
        // Two paths point at each other, so each hop leads to a different address than the one
        // before.
        reply.headers.emplace_back("Location", request.Path() == "/a" ? "/b" : "/a");
        return reply;
    });
    ProgressRecorder progress;
    EXPECT_EQ(CURLE_TOO_MANY_REDIRECTS,
              Utils::HttpDownloadFile("", server.Url("/a"), folder.File(L"loop.bin"), &progress));
    // Well below the server's own cut-off of 50, so it is the client's bound that ended the loop.
    EXPECT_EQ(11u, server.RequestCount()) << "the first request and 10 redirects";
    ExpectEnded(progress, -1);
}

TEST(HttpDownloadTest, TargetThatCannotBeOpenedFailsBeforeConnecting)
{
    TempFolder folder;
    HttpTestServer server;
    ProgressRecorder progress;
    progress.m_transferName = "res";
    // The folder does not exist, so the file cannot be created.
    const std::string path = Utils::WideToAnsi(folder.File(L"no-such-folder\\file.bin"));

    EXPECT_EQ(CURLE_WRITE_ERROR, Utils::HttpDownloadFile("", server.Url("/f"), path, &progress));
    // The target is opened before any network work, so a bad path costs no request.
    EXPECT_EQ(0u, server.ConnectionCount());
    const auto reports = progress.Reports();
    ASSERT_EQ(1u, reports.size()); // no start report, only the final failure
    EXPECT_EQ("res", reports[0].name);
    ExpectEnded(progress, -1);
}

TEST(HttpDownloadTest, CancelAbortsWithCode42)
{
    TempFolder folder;
    HttpTestServer server;
    const std::string body = Pattern(512 * 1024);
    server.SetHandler([&](const HttpRequest&) { return SlowReply(body, 3.0); });
    ProgressRecorder progress;
    progress.m_transferName = "res-7";
    const std::wstring target = folder.File(L"cancelled.bin");

    auto download = StartDownload(server.Url("/big"), Utils::WideToAnsi(target), &progress);
    // A midway report proves that data is flowing, so the cancel meets a running transfer and not
    // one that is starting or already done.
    ASSERT_TRUE(progress.WaitForMidway(10000));
    progress.RequestCancel();
    // The bounded wait makes an ignored cancel fail here instead of blocking in get().
    ASSERT_EQ(std::future_status::ready, download.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, download.get());
    ExpectEnded(progress, -1);
    EXPECT_EQ("res-7", progress.Reports().back().name);
    // The partly written file stays for the caller to delete.
    const std::string partial = TempFolder::Read(target);
    // Whatever reached the disk must be an unbroken beginning of the body, shorter than the whole.
    EXPECT_LT(partial.size(), body.size());
    EXPECT_EQ(body.substr(0, partial.size()), partial);
}

TEST(HttpDownloadTest, PauseHoldsTheConnectionAndResumeFinishesIt)
{
    TempFolder folder;
    HttpTestServer server;
    const std::string body = Pattern(768 * 1024);
    server.SetHandler([&](const HttpRequest&) { return SlowReply(body, 2.0); });
    ProgressRecorder progress;
    progress.m_transferName = "res-9";
    const std::wstring target = folder.File(L"paused.bin");

    // A stall limit shorter than the pause: a paused transfer is not a stalled one.
    auto download = StartDownload(server.Url("/big"), Utils::WideToAnsi(target), &progress, 1);
    ASSERT_TRUE(progress.WaitForMidway(10000));
    progress.RequestPause();
    // RequestPause only asks; m_transferPaused turns 1 once the transfer has acted on it.
    ASSERT_TRUE(WaitUntil([&] { return progress.m_transferPaused.load() == 1; }, 5000));
    // Lets reports already under way arrive before the percent and count are noted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int pausedPercent = progress.LastPercent();
    const size_t pausedReports = progress.ReportCount();
    // Twice the one-second stall limit. The whole body would take about 1.9 seconds, so a pause
    // that did not hold would also show as a finished download.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(pausedPercent, progress.LastPercent());
    EXPECT_LT(pausedPercent, 100);
    EXPECT_GT(progress.ReportCount(), pausedReports); // still reported while paused
    EXPECT_EQ(Utils::CProgressCallback::ControlPause, progress.m_transferControl.load());
    // A zero wait only asks whether the download is still running.
    EXPECT_EQ(std::future_status::timeout, download.wait_for(std::chrono::milliseconds(0)));

    progress.RequestResume();
    ASSERT_EQ(std::future_status::ready, download.wait_for(std::chrono::seconds(20)));
    EXPECT_EQ(CURLE_OK, download.get());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 768 KiB of binary data.
    EXPECT_TRUE(body == TempFolder::Read(target));
    // A single connection shows that the transfer was continued, not started again.
    EXPECT_EQ(1u, server.ConnectionCount());
    ExpectEnded(progress, 100);
}

TEST(HttpDownloadTest, ResumeWithoutPauseOnlyClearsTheRequest)
{
    TempFolder folder;
    HttpTestServer server;
    const std::string body = Pattern(256 * 1024);
    server.SetHandler([&](const HttpRequest&) { return SlowReply(body, 1.5); });
    ProgressRecorder progress;
    const std::wstring target = folder.File(L"resumed.bin");

    auto download = StartDownload(server.Url("/big"), Utils::WideToAnsi(target), &progress);
    ASSERT_TRUE(progress.WaitForMidway(10000));
    // Nothing is paused here, so the request has no work to do. It must still be cleared, and the
    // transfer must run on undisturbed.
    progress.RequestResume();
    EXPECT_TRUE(
        WaitUntil([&] { return progress.m_transferControl.load() != Utils::CProgressCallback::ControlResume; }, 5000));
    EXPECT_EQ(0, progress.m_transferPaused.load());
    ASSERT_EQ(std::future_status::ready, download.wait_for(std::chrono::seconds(20)));
    EXPECT_EQ(CURLE_OK, download.get());
    EXPECT_TRUE(body == TempFolder::Read(target));
}

// libcurl may still take in data while a transfer is paused (the file gets it once the transfer continues):
// a slow server's trickle never fills the connection's buffers, so a teacher who paused a download would
// see its percent run on. The reports hold the percent the pause began at and follow the transfer again
// once it continues.
TEST(HttpDownloadTest, APausedTransferReportsThePercentItPausedAt)
{
    // Calls the progress callback directly, without server or thread, because the amount libcurl
    // takes in during a pause cannot be controlled from outside.
    ProgressRecorder progress;
    progress.m_transferIsDownload = 1;
    struct Step {
        bool paused;
        std::int64_t received;
        int reported;
        const char* what;
    };
    // Percentages are of 600 bytes, rounded down: 64 gives 10 and 400 gives 66. The 385 bytes
    // received while paused would be 64 percent, but the report has to stay at 10.
    const Step steps[] = {
        {false, 64, 10, "running"},
        {true, 64, 10, "paused where it was"},
        {true, 385, 10, "paused while libcurl takes in more"},
        {false, 400, 66, "continued"},
    };
    for (const Step& step : steps) {
        // Set by hand in place of the pause handling of a real transfer.
        progress.m_transferPaused = step.paused ? 1 : 0;
        Utils::CurlProgress(&progress, 600, step.received, 0, 0);
        EXPECT_EQ(step.reported, progress.LastPercent()) << step.what;
    }
}

TEST(HttpDownloadTest, StalledDownloadTimesOut)
{
    TempFolder folder;
    HttpTestServer server;
    server.SetHandler([](const HttpRequest&) {
        HttpReply reply = HttpReply::Text(200, Pattern(100 * 1024));
        // The reply stops after 10 of its 100 KiB with the connection still open, so only the
        // stall limit of one second can end the download.
        reply.stallAfterBytes = 10 * 1024;
        return reply;
    });
    ProgressRecorder progress;
    const auto start = std::chrono::steady_clock::now();
    auto download = StartDownload(server.Url("/stall"), Utils::WideToAnsi(folder.File(L"stalled.bin")), &progress, 1);
    ASSERT_EQ(std::future_status::ready, download.wait_for(std::chrono::seconds(15)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, download.get());
    // libcurl judges the speed over its last five seconds, so a stall is seen that much later.
    EXPECT_GE(seconds, 1.0);
    // The upper bound leaves room for the speed window and a slow machine, yet stays below the 15
    // seconds waited above.
    EXPECT_LT(seconds, 11.0);
    ExpectEnded(progress, -1);
}

// A trickle fast enough never to count as stalled ends only at the caller's overall limit.
TEST(HttpDownloadTest, AnOverallLimitEndsATrickleThatIsNeverStalled)
{
    TempFolder folder;
    HttpTestServer server;
    server.SetHandler([](const HttpRequest&) {
        HttpReply reply = HttpReply::Text(200, Pattern(4096));
        // 4096 bytes in pieces of 64 make 64 chunks, two each second, so about 128 bytes arrive
        // per second for some 32 seconds.
        reply.chunkSize = 64;
        reply.chunkDelayMs = 500; // some thirty seconds in all
        return reply;
    });
    const auto start = std::chrono::steady_clock::now();
    // Started by hand because StartDownload has no parameter for the overall limit, here 2
    // seconds. Capturing by reference works since the future is destroyed before the server and
    // folder.
    auto download = std::async(std::launch::async, [&] {
        return Utils::HttpDownloadFile("", server.Url("/trickle"), folder.File(L"trickle.bin"), nullptr,
                                       Utils::kDownloadStallSeconds, 2);
    });
    ASSERT_EQ(std::future_status::ready, download.wait_for(std::chrono::seconds(15)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, download.get());
    // Slightly under the limit of 2 seconds to allow for timer rounding.
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 12.0);
}

TEST(HttpDownloadTest, CancelEndsAStalledDownload)
{
    TempFolder folder;
    HttpTestServer server;
    server.SetHandler([](const HttpRequest&) {
        HttpReply reply = HttpReply::Text(200, Pattern(100 * 1024));
        reply.stallAfterBytes = 10 * 1024;
        return reply;
    });
    ProgressRecorder progress;
    // Keeps the default stall limit, so that the cancel and not a short timeout ends the transfer.
    auto download = StartDownload(server.Url("/stall"), Utils::WideToAnsi(folder.File(L"stalled.bin")), &progress);
    // The 10 KiB that arrive are about 10 percent of the body, which counts as midway.
    ASSERT_TRUE(progress.WaitForMidway(10000));
    // By now the reply has gone quiet, so the cancel has to be noticed without any new data coming
    // in.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    progress.RequestCancel();
    ASSERT_EQ(std::future_status::ready, download.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, download.get());
    ExpectEnded(progress, -1);
}

TEST(HttpDownloadTest, DroppedConnectionFails)
{
    TempFolder folder;
    HttpTestServer server;
    // The server closes without sending a single byte, which libcurl reports as CURLE_GOT_NOTHING,
    // distinct from an error status or a timeout.
    server.SetHandler([](const HttpRequest&) { return HttpReply::Drop(); });
    ProgressRecorder progress;
    EXPECT_EQ(CURLE_GOT_NOTHING,
              Utils::HttpDownloadFile("", server.Url("/x"), Utils::WideToAnsi(folder.File(L"x.bin")), &progress));
    ExpectEnded(progress, -1);
}
