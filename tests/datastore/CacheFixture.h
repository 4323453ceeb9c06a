#pragma once

// A resource cache on a fresh data root: the registry's CacheRoot points at a temporary folder for the
// length of a test (and is put back afterwards), the user's cache folders exist, GDI+ runs, and a local
// HTTP server serves the files a test gives it, counting the requests of each path.
//
// The cache reads the process's own store (CDbManager::GetInstance). The store's singleton test must be
// the first to create it; the test files that use this fixture are named to sort before the store's
// tests, which with this toolchain's reverse order of static registration makes them run after it.

#include "datastore/CacheFolders.h"
#include "datastore/DbManager.h"
#include "foundation/HttpProgress.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace CacheTesting {

// Records every progress report (thread-safe), and whether the file it names existed when 100 came.
class RecordingProgress : public Utils::CProgressCallback {
public:
    struct Report {
        std::string name;
        int percent;
        bool fileExisted;
    };

    void OnProgress(const std::string& name, int percent, double total) override;

    std::vector<Report> Reports() const;
    // The reports of one item, in order.
    std::vector<int> PercentsOf(const std::string& name) const;
    bool Reached(const std::string& name, int percent) const;
    // The file that the next 100 report of `name` must find in place.
    void ExpectFile(const std::string& name, const std::wstring& path);

private:
    mutable std::mutex m_lock;
    std::vector<Report> m_reports;
    std::map<std::string, std::wstring> m_files;
};

// Tiny picture files made with GDI+.
std::string MakeImageBytes(const wchar_t* mimeType);

// Files of a folder, names only (temporary download files included).
std::vector<std::wstring> ListFiles(const std::wstring& folder);

class CacheTest : public ::testing::Test {
protected:
    CacheTest();
    ~CacheTest() override;

    void SetUp() override;

    // Serves `body` at `path` with status 200 (or the given reply).
    void Serve(const std::string& path, const std::string& body);
    void Serve(const std::string& path, const TestSupport::HttpReply& reply);
    size_t RequestsFor(const std::string& path) const;

    // A material stored under `id`, downloaded from this test's server at "/sc/<id>".
    SCInfo StoreMaterial(const std::string& id, const std::string& title, const std::string& fileType, size_t size);
    // The exercise stored under its id, with its options.
    void StoreExercise(const XTInfo& xt);

    CDbManager& Store() { return *CDbManager::GetInstance(); }

    TestSupport::TempFolder m_root;
    TestSupport::HttpTestServer m_server;
    std::unique_ptr<CCacheUtil> m_cache;

private:
    TestSupport::HttpReply Answer(const TestSupport::HttpRequest& request);

    bool m_hadRoot = false;
    std::wstring m_savedRoot;
    ULONG_PTR m_gdiplusToken = 0;
    mutable std::mutex m_lock;
    std::map<std::string, TestSupport::HttpReply> m_replies;
    std::map<std::string, size_t> m_counts;
};

} // namespace CacheTesting
