#include "tests/support/ServiceFixture.h"

#include "datastore/DataRoot.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/OwnedMessage.h"
#include "webclient/WebClientMessages.h"

#include <functional>
#include <set>

using namespace ServiceTesting;

namespace {

const char kClass40[] = "7004";

// The student threads cache pictures under the data root and record them in the process's store: the
// registry's CacheRoot points at the test's folder while the test runs.
class StudentThreadsTest : public ServiceTest {
protected:
    StudentThreadsTest()
    {
        m_hadRoot = ReadCacheRootValue(m_savedRoot);
        // The process's store outlives this folder: its save at exit finds the folder gone, and a
        // message box then would hold the run.
        CDbManager::SetNoticeHandler([](const std::wstring&) {});
    }

    ~StudentThreadsTest() override
    {
        m_client.reset();
        if (m_window)
            DestroyWindow(m_window);
        if (m_hadRoot)
            WriteCacheRootValue(m_savedRoot);
    }

    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_TRUE(WriteCacheRootValue(m_root.Path()));
        // The workers use the process's store, as the program's do.
        m_client = std::make_unique<WebApiClient>(&m_user);
        m_client->SetRunModeFile(m_runModePath);
        SignInTeacher();
        m_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_window);
    }

    // Runs the student query for the class and waits for the window to hear of it; the class id it
    // heard, or "" when nothing came.
    std::string Refresh(const std::string& classid)
    {
        EXPECT_TRUE(m_client->StartStudentQuery(classid, m_window));
        return Heard(60000);
    }

    // The class id of the next UWM_CLASS_STUDENTS_UPDATED within the time, or "".
    std::string Heard(DWORD milliseconds)
    {
        const ULONGLONG deadline = GetTickCount64() + milliseconds;
        while (GetTickCount64() < deadline) {
            MSG msg;
            while (PeekMessageW(&msg, m_window, 0, 0, PM_REMOVE)) {
                if (msg.message == UWM_CLASS_STUDENTS_UPDATED)
                    return *Utils::TakeOwned<std::string>(msg.lParam);
                DispatchMessageW(&msg);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLPOSTMESSAGE);
        }
        return std::string();
    }

    // Picture requests of the class's students, by path.
    std::map<std::string, int> PictureRequests(const std::string& classid = kClass40)
    {
        const std::string folder = "/files/faces/" + classid;
        std::map<std::string, int> counts;
        const Json::Value requests = Requests("");
        for (const auto& request : requests) {
            const std::string path = request["path"].asString();
            if (path.compare(0, folder.size(), folder) == 0)
                ++counts[path];
        }
        return counts;
    }

    std::map<std::string, StudentInfo> Stored()
    {
        StudentList students;
        EXPECT_TRUE(CDbManager::GetInstance()->LoadStudents(kClass40, students, false));
        std::map<std::string, StudentInfo> byUid;
        for (const auto& s : students)
            byUid[s->uid] = *s;
        return byUid;
    }

    static bool WaitUntilTrue(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i)
            Sleep(20);
        return done();
    }

    static std::string Read(const std::string& utf8Path)
    {
        return TestSupport::TempFolder::Read(Utils::Utf8ToWide(utf8Path));
    }

    TestSupport::TempFolder m_root;
    std::wstring m_savedRoot;
    bool m_hadRoot = false;
    HWND m_window = nullptr;
};

} // namespace

TEST_F(StudentThreadsTest, PicturesAreFetchedOncePerDigest)
{
    ASSERT_EQ(kClass40, Refresh(kClass40));
    auto requests = PictureRequests();
    ASSERT_EQ(40u, requests.size());
    for (const auto& entry : requests)
        EXPECT_EQ(1, entry.second) << entry.first;
    auto stored = Stored();
    ASSERT_EQ(40u, stored.size());
    for (const auto& entry : stored) {
        ASSERT_FALSE(entry.second.localurl.empty()) << entry.first;
        EXPECT_TRUE(Utils::FileExists(Utils::Utf8ToWide(entry.second.localurl))) << entry.first;
    }

    // The same digests again: nothing is fetched.
    ASSERT_EQ(kClass40, Refresh(kClass40));
    EXPECT_EQ(requests, PictureRequests());

    // One student's picture changes: that one is fetched, and only once.
    const std::string uid = "7004003";
    const std::string path = stored.at(uid).localurl;
    const std::string before = Read(path);
    Control("face", {{"uid", uid}});
    ASSERT_EQ(kClass40, Refresh(kClass40));
    requests = PictureRequests();
    EXPECT_EQ(41u, requests.size());
    EXPECT_EQ(1, requests["/files/faces/7004003_r1.png"]);
    const std::string changed = Read(path);
    EXPECT_NE(before, changed);

    // A changed picture that cannot be fetched leaves the student the picture cached before.
    Control("face", {{"uid", uid}});
    Fault("/files/faces/7004003_r2.png", "error");
    ASSERT_EQ(kClass40, Refresh(kClass40));
    EXPECT_EQ(1, PictureRequests()["/files/faces/7004003_r2.png"]);
    EXPECT_EQ(changed, Read(path));
    EXPECT_EQ(path, Stored().at(uid).localurl);
}

// A client on a store of its own records the pictures beside the students it refreshed there.
TEST_F(StudentThreadsTest, PicturesAreRecordedInTheClientsStore)
{
    m_client = std::make_unique<WebApiClient>(&m_user, m_store.get());
    m_client->SetRunModeFile(m_runModePath);
    SignInTeacher();
    ASSERT_EQ(kClass40, Refresh(kClass40));
    StudentList students;
    ASSERT_TRUE(m_store->LoadStudents(kClass40, students, false));
    ASSERT_EQ(40u, students.size());
    for (const auto& student : students)
        EXPECT_FALSE(student->localurl.empty()) << student->uid;
}

TEST_F(StudentThreadsTest, FailedQueryTellsTheWindowAndKeepsTheStoredStudents)
{
    ASSERT_EQ(kClass40, Refresh(kClass40));
    const auto before = Stored();
    const size_t pictures = PictureRequests().size();
    Fault("/Class/students", "error", 1);
    EXPECT_EQ(kClass40, Refresh(kClass40));
    EXPECT_EQ(before.size(), Stored().size());
    EXPECT_EQ(pictures, PictureRequests().size());
}

TEST_F(StudentThreadsTest, ChoosingAnotherClassStopsThePicturesOfTheFirst)
{
    // The first pictures of the first class come slowly, so that the choice falls in their download.
    Fault("/files/faces/", "slow_file", 2, {{"delay", "1"}});
    ASSERT_TRUE(m_client->StartStudentQuery(kClass40, m_window));
    ASSERT_TRUE(WaitUntilTrue([&] { return !PictureRequests().empty(); }));
    EXPECT_EQ("7003", Refresh("7003"));
    EXPECT_EQ(52u, PictureRequests("7003").size());
    // The first class's picture run ends at its next check without telling the window.
    EXPECT_EQ("", Heard(2500));
    EXPECT_LT(PictureRequests().size(), 40u);
}

TEST_F(StudentThreadsTest, DestroyingTheClientWaitsForAQueryThatARestartGaveUpOn)
{
    // The first query's reply is slow, so that choosing another class cannot stop it within the
    // restart's wait and a new query thread takes over while the first still uses the client.
    Fault("/Class/students", "slow", 1, {{"delay", "2"}});
    ASSERT_TRUE(m_client->StartStudentQuery(kClass40, m_window));
    ASSERT_TRUE(WaitUntilTrue([&] { return Requests("/Class/students").size() == 1; }));
    ASSERT_TRUE(m_client->StartStudentQuery("7003", m_window));
    ASSERT_TRUE(WaitUntilTrue([&] { return Requests("/Class/students").size() == 2; }));
    const ULONGLONG started = GetTickCount64();
    m_client.reset();
    // The first query's reply came after its two seconds, while the client still stood.
    EXPECT_GE(GetTickCount64() - started, 1000u);
}
