#pragma once

// A store on its own data file in a fresh temporary folder, on a fixed UTC+8 clock, with builders for
// the records the store keeps.

#include "datastore/DbManager.h"
#include "foundation/Clock.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace StoreTesting {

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
