#pragma once

// A store on its own data file in a fresh temporary folder, on a fixed UTC+8 clock, with builders for
// the records the store keeps.

#include "datastore/DbManager.h"
#include "foundation/Clock.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace StoreTesting {

// Records the store's notices to the user for the rest of a scope. Outside such a scope a notice fails
// the running test: no test expects one unasked, and a message box would stop the run.
class NoticeRecorder {
public:
    NoticeRecorder();
    ~NoticeRecorder();
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;

    std::vector<std::wstring> Notices() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_notices;
};

// 2024-03-15 10:30:00 on the program's clock.
Utils::DateTime FixedNow();
// Start of the day `days` from the fixed today, as the store keeps day keys.
std::string DayKey(int days);

// Opens the data file directly, bypassing the store.
std::unique_ptr<CppSQLite3DB> OpenRaw(const std::wstring& path);

class StoreTest : public ::testing::Test {
protected:
    StoreTest();

    void SetUp() override;

    void OpenStore();
    // Destroys the store, which saves the in-memory copy into the file.
    void CloseStore();
    void ReopenStore();
    // Closes the store, runs `sql` on the data file, and opens the store again on it.
    void ChangeFileAndReopen(const char* sql);
    int FileScalar(const char* sql);

    Utils::FixedNowScope m_now;
    TestSupport::TempFolder m_folder;
    std::wstring m_dbPath;
    std::unique_ptr<CDbManager> m_store;
};

std::shared_ptr<CourseInfo> MakeCourse(const std::string& id, const std::string& classId, const std::string& date,
                                       const std::string& teacherId);
std::shared_ptr<MaterialInfo> MakeEntry(const std::string& id, const std::string& lessonId, const std::string& zyid,
                                        const std::string& zyqf, const std::string& sort);
std::shared_ptr<SCInfo> MakeMaterial(const std::string& id, const std::string& updateTime);
std::shared_ptr<XTInfo> MakeExercise(const std::string& id, const std::string& updateTime, int optionCount);
AnswerInfo MakeAnswer(const std::string& uid, const std::string& xtid, const std::string& kcid,
                      const std::string& sksylx, const std::string& sxda);
std::shared_ptr<StudentInfo> MakeStudent(const std::string& uid, const std::string& classId, const std::string& card);

} // namespace StoreTesting
