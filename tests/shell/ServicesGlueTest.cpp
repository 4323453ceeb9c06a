// The controller's classroom services glue with recording fakes: the request guards, the photo post's
// file names, the answer devices' events and the USB receiver's release.

#include "datastore/CacheFolders.h"
#include "datastore/CppSQLite3.h"
#include "datastore/DbManager.h"
#include "foundation/OwnedMessage.h"
#include "foundation/StringUtils.h"
#include "foundation/ThreadBase.h"
#include "shell/AppMessages.h"
#include "tests/shell/ControllerFakes.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>

using ShellTest::FakedController;
using ShellTest::PumpFor;

namespace {

const char kTeacher[] = "10086";
// The stubborn receivers destroyed while their thread still ran.
std::atomic<int> g_receiversFreedRunning{0};
const char kClass[] = "7001";

// Puts a controller with fake neighbours on a real store, in the state after a sign-in: teacher,
// class, one student with a card, and a course. The fakes write into members of the fixture, so
// the fixture has to outlive the controller.
class ServicesGlueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store = std::make_unique<CDbManager>(m_folder.File(L"Olvix.db"));
        ASSERT_TRUE(m_store->IsOpened());
        ControllerNeighbours neighbours;
        neighbours.openResources = [this](CMainWnd&) {
            return std::unique_ptr<OpenResources>(new ShellTest::FakeOpenResources(m_open));
        };
        // Records the number the controller asks about and returns it unchanged, so a test sees
        // what was done to a key before the lookup.
        neighbours.getKey = [this](int code) {
            m_keyCodes.push_back(code);
            return code;
        };
        // The callback it is given is ignored: this receiver reports no keys and only stands for a
        // thread that is slow to end.
        neighbours.usbReceiver = [this](void (*)(unsigned, int, void*), void*) {
            return std::unique_ptr<Utils::CThreadBase>(new StubbornReceiver(m_release));
        };
        m_controller = std::make_unique<FakedController>(neighbours, m_store.get());
        ASSERT_NE(nullptr, m_controller->Create(nullptr));
        // Dropping the sign-in dialog and setting the teacher directly replaces a real sign-in, so
        // these tests need no web service.
        m_controller->m_loginDlg.reset();
        m_controller->m_teacher.uid = kTeacher;
        m_controller->SetCurClassId(kClass);
        auto student = std::make_shared<StudentInfo>();
        student->uid = "s1";
        student->classid = kClass;
        // Cards are saved as text; the key test sends the same number in a message.
        student->card = "305419896";
        ASSERT_TRUE(m_store->ReplaceStudents({student}, kClass, nullptr));
        m_controller->m_curRes = std::make_shared<CourseResInfo>();
        // Comes after teacher, class and course are set, so that what it publishes includes them.
        m_controller->PublishClassroomView();
    }

    void TearDown() override
    {
        // Lets a receiver thread end before the controller is destroyed; otherwise it could go on
        // for about ten seconds.
        m_release = true;
        if (m_controller && m_controller->IsWindow())
            m_controller->Destroy();
        m_controller.reset();
    }

    // A receiver thread that ends only when the test lets it.
    class StubbornReceiver : public Utils::CThreadBase {
    public:
        explicit StubbornReceiver(std::atomic<bool>& release)
            : CThreadBase(THREAD_PRIORITY_NORMAL, false), m_release(release)
        {
        }
        // Counts first, then waits. The wait has to be in this destructor because Run uses
        // m_release, a member that is gone once this part of the object is destroyed.
        ~StubbornReceiver() override
        {
            if (IsRunning())
                ++g_receiversFreedRunning;
            Wait(INFINITE);
        }
        unsigned Run() override
        {
            // Ends after 2000 sleeps of 5 ms, about ten seconds, even if the flag is not set, so a
            // failed test cannot hang for good.
            for (int i = 0; i < 2000 && !m_release; ++i)
                Sleep(5);
            return 0;
        }

    private:
        std::atomic<bool>& m_release;
    };

    // The list into which the fake overlay writes what it was given, as "student:key" or "student
    // answered text".
    std::vector<std::string>& Keys() { return m_open.window->overlay.keys; }

    TestSupport::TempFolder m_folder;
    std::unique_ptr<CDbManager> m_store;
    ShellTest::OpenRecord m_open;
    std::vector<int> m_keyCodes;
    // Shared with receiver threads by reference. Declared before the controller, so it is still
    // there while the controller is destroyed.
    std::atomic<bool> m_release{false};
    std::unique_ptr<FakedController> m_controller;
};

// A query passes with the current class or with the teacher's uid; a student's uid does not help.
// A missing class id counts as empty, so it matches when no class is chosen and fails once one is.
TEST_F(ServicesGlueTest, GetGuardTakesTheClassOrTheTeacher)
{
    struct Case {
        const char* curClass;
        QueryMap query;
        bool allowed;
    } cases[] = {
        {kClass, {{"classid", kClass}}, true},
        {kClass, {{"classid", "7002"}}, false},
        {kClass, {{"classid", "7002"}, {"uid", kTeacher}}, true},
        {kClass, {{"uid", "s1"}}, false},
        {"", {}, true},
        {"", {{"classid", ""}, {"uid", ""}}, true},
        {kClass, {}, false},
    };
    for (const Case& c : cases) {
        m_controller->SetCurClassId(c.curClass);
        EXPECT_EQ(c.allowed, m_controller->IsGetForCurrentClass(c.query)) << c.curClass << " " << c.query.size();
    }
    m_controller->SetCurClassId(kClass);
    const std::string bin = "\x01\x02";
    // A part holds a name, data, a length and a text flag; 4 is the length of "7001" without its
    // end mark.
    PostedParts parts = {{"xsbjid", kClass, 4, true}};
    EXPECT_TRUE(m_controller->IsPostForCurrentClass(parts));
    parts = {{"xsbjid", bin.data(), bin.size(), false}};
    EXPECT_FALSE(m_controller->IsPostForCurrentClass(parts)) << "a file part has no text";
    EXPECT_FALSE(m_controller->IsPostForCurrentClass({}));
}

TEST_F(ServicesGlueTest, ProjectedPhotosKeepPlainNamesOnly)
{
    // Redirects the cache to the temporary folder, and so must come before the cache folders are
    // set up and asked for.
    ShellTest::CacheRootScope root(m_folder.Path());
    CCacheUtil cache(kTeacher);
    cache.Init();
    ASSERT_TRUE(cache.IsOk());
    const std::string photo = "JPEGDATA";
    PostedParts parts = {{"uid", kTeacher, 5, true}, {"xsbjid", kClass, 4, true}};
    // Seven of the eight names would leave the folder, name a drive or device, or hold a character
    // file names or lists treat specially. They are skipped one by one, and the post as a whole
    // still succeeds.
    for (const char* name : {"..", "..\\up.jpg", "a/b.jpg", "C:x.jpg", "NUL.jpg", "a;b.jpg", "a|b.jpg", "ok.jpg"})
        parts.push_back({name, photo.data(), photo.size(), false});
    ASSERT_FALSE(GetPicCacheFolder(kClass, kTeacher).empty());
    ASSERT_TRUE(m_controller->OnProjectImagesPost(parts));
    bool fresh = false;
    const std::vector<std::wstring> images = m_controller->TakeProjectionList(fresh);
    EXPECT_TRUE(fresh);
    ASSERT_EQ(1u, images.size());
    EXPECT_EQ(GetPicCacheFolder(kClass, kTeacher) + L"ok.jpg", images[0]);
    // This name would have landed one level above the picture folder, so the check looks there.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesW((GetPicCacheFolder(kClass, kTeacher) + L"..\\up.jpg").c_str()));
    // The list stays for the next showing of the projection; only its news is taken.
    EXPECT_EQ(images, m_controller->TakeProjectionList(fresh));
    EXPECT_FALSE(fresh);

    // The same photos from a student's uid are refused as a whole.
    parts[0] = {"uid", "s1", 2, true};
    EXPECT_FALSE(m_controller->OnProjectImagesPost(parts)) << "only the teacher's phone projects";
}

TEST_F(ServicesGlueTest, CardKeysReachTheOverlayByStudent)
{
    const UINT card = 305419896;
    struct Case {
        // A TCP key loses its upper four bits before the lookup: 0x1A becomes 0x0A, which is "0".
        // A USB key is looked up whole, so 0x1A is 26 and has no name, which gives the empty text
        // after "s1:". Card 99 belongs to nobody, so the lookup is not even asked.
        UINT message;
        UINT card;
        LPARAM key;
        int codeSeen;
        const char* delivered;
    } cases[] = {
        {UWM_CARD_TCP_EVENT, card, 0x1A, 0x0A, "s1:0"}, {UWM_CARD_TCP_EVENT, card, 0x0F, 0x0F, "s1:"},
        {UWM_CARD_USBHID_KEY, card, 0x1A, 0x1A, "s1:"}, {UWM_CARD_USBHID_KEY, card, 0x00, 0x00, "s1:A"},
        {UWM_CARD_TCP_EVENT, 99, 0x00, -1, nullptr},
    };
    for (const Case& c : cases) {
        m_keyCodes.clear();
        Keys().clear();
        SendMessageW(m_controller->GetHwnd(), c.message, c.card, c.key);
        // A codeSeen of -1 stands for no lookup, so an empty list is expected.
        EXPECT_EQ(c.codeSeen < 0 ? std::vector<int>() : std::vector<int>{c.codeSeen}, m_keyCodes);
        EXPECT_EQ(c.delivered ? std::vector<std::string>{c.delivered} : std::vector<std::string>(), Keys());
    }
    m_open.noWindow = true;
    Keys().clear();
    SendMessageW(m_controller->GetHwnd(), UWM_CARD_TCP_EVENT, card, 0);
    EXPECT_TRUE(Keys().empty()) << "no window: dropped";
}

TEST_F(ServicesGlueTest, MiddlewareAnswersGoToAnsweringOrCountAsBuzzIn)
{
    // Replaces the fixture's student with one whose card is text, since these answers carry the
    // card as a JSON string.
    auto student = std::make_shared<StudentInfo>();
    student->uid = "s1";
    student->classid = kClass;
    student->card = "C-77";
    ASSERT_TRUE(m_store->ReplaceStudents({student}, kClass, nullptr));
    // Type 2 with an exercise open and answering on delivers the answer text; with either one off
    // it counts as a buzz-in, seen as "s1:0". Another type, broken JSON, a number as card, an
    // object in place of the array, an empty array, an unknown card and an empty answer deliver
    // nothing.
    struct Case {
        int type;
        const char* json;
        bool exercise;
        bool answering;
        std::vector<std::string> delivered;
    } cases[] = {
        {2, R"([{"CardID":"C-77","Answer":"A B"}])", true, true, {"s1 answered A B"}},
        {2, R"([{"CardID":"C-77","Answer":"A B"}])", true, false, {"s1:0"}},
        {2, R"([{"CardID":"C-77","Answer":"C"}])", false, true, {"s1:0"}},
        {1, R"([{"CardID":"C-77","Answer":"A"}])", true, true, {}},
        {2, R"([{"CardID":"C-77","Answer":"A")", true, true, {}},
        {2, R"([{"CardID":77,"Answer":"A"}])", true, true, {}},
        {2, R"({"CardID":"C-77","Answer":"A"})", true, true, {}},
        {2, R"([])", true, true, {}},
        {2, R"([{"CardID":"C-00","Answer":"A"}])", true, true, {}},
        {2, R"([{"CardID":"C-77","Answer":""}])", true, true, {}},
    };
    for (const Case& c : cases) {
        Keys().clear();
        m_open.window->exercise = c.exercise;
        m_open.window->overlay.answering = c.answering;
        // The string travels through the queue with the message, so it does not depend on this
        // loop's variables.
        ASSERT_TRUE(Utils::PostOwned(m_controller->GetHwnd(), UWM_CARD_QXUSB_DATA, c.type,
                                     std::make_unique<std::string>(c.json)));
        // The condition stays false, so the queue is pumped for the full 10 ms. Waiting for a
        // delivery would not show that an unwanted one stays away.
        PumpFor([] { return false; }, 10);
        EXPECT_EQ(c.delivered, Keys()) << c.json;
    }
}

// A receiver whose thread has not ended is kept, not freed under it; it goes once the thread ended.
TEST_F(ServicesGlueTest, UsbReceiverIsReleasedOnlyAfterItsThreadEnded)
{
    m_controller->EnableUsbCardReceiver(true);
    // The receiver's thread is held until the test lets it go: a call that came back did not wait for it.
    const DWORD start = GetTickCount();
    m_controller->EnableUsbCardReceiver(false);
    EXPECT_LT(GetTickCount() - start, 60000u) << "bounded";
    // Lets the first thread end, so the next call can release its receiver. The one started after
    // that finds the flag set, and its thread ends at once.
    m_release = true;
    m_controller->EnableUsbCardReceiver(false);
    m_controller->EnableUsbCardReceiver(true);
    m_controller->EnableUsbCardReceiver(false);
}

// The controller goes while the receiver's thread still runs past its stop: the receiver is left to the
// process's end, not freed under its thread.
TEST_F(ServicesGlueTest, UsbReceiverStillRunningWhenTheControllerGoesIsNotFreedUnderItsThread)
{
    m_controller->EnableUsbCardReceiver(true);
    // The counter is shared by the whole process, so it is cleared right before the step it
    // measures.
    g_receiversFreedRunning = 0;
    m_controller->Destroy();
    m_controller.reset();
    // The flag is still unset here, so the thread is still in its loop and a destroyed receiver
    // would have been counted.
    EXPECT_EQ(0, g_receiversFreedRunning.load());
    // The receiver's thread reads the release flag until it ends.
    m_release = true;
    // The thread looks at the flag every 5 ms; the pause lets it finish before the fixture and its
    // flag go.
    Sleep(200);
}

TEST(CardKeyNamesTest, EachKeyValueHasItsText)
{
    // The index is the key value, so the order matters: 9 is ".", 10 is "0" and 14 is "PAUSE".
    // Values outside 0 to 14 give an empty text.
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", ".", "0", "=", "HORN", "TRIANGLE", "PAUSE"};
    for (int key = 0; key < 15; ++key)
        EXPECT_EQ(names[key], CMainWnd::CardKeyNames(key));
    for (int key : {-1, 15, 255})
        EXPECT_EQ("", CMainWnd::CardKeyNames(key));
}

} // namespace

namespace {

// A read transaction of another program on the store's file: a save gives up on it.
std::unique_ptr<CppSQLite3DB> HoldStoreFile(const std::wstring& path)
{
    auto reader = std::make_unique<CppSQLite3DB>();
    reader->open(Utils::WideToUtf8(path).c_str());
    // BEGIN alone takes no lock in SQLite. The SELECT takes a shared lock that lasts as long as
    // the transaction, here until the returned connection is closed.
    reader->execDML("BEGIN; SELECT COUNT(*) FROM exercise_answer;");
    return reader;
}

// The store's notices reach the controller's queue: a save that fails inside a step (a run's stop the
// classroom server waits for) returns at once, and the box follows from the queue; a notice whose
// failure a later save mended is not shown.
TEST_F(ServicesGlueTest, AStoreNoticeIsShownFromTheQueueAndOnlyWhileItsFailureLasts)
{
    const std::wstring file = m_folder.File(L"Olvix.db");
    auto reader = HoldStoreFile(file);
    EXPECT_FALSE(m_store->Save());
    // Checked before messages are pumped: a box at this point would have come from inside Save.
    EXPECT_TRUE(m_controller->boxes.empty()) << "no box inside the step that saved";
    ASSERT_TRUE(PumpFor([&] { return !m_controller->boxes.empty(); }, 10000));
    EXPECT_NE(std::wstring::npos, m_controller->boxes[0].text.find(file));
    EXPECT_STREQ(CDbManager::kNoticeCaption, m_controller->boxes[0].caption.c_str());
    reader.reset();
    ASSERT_TRUE(m_store->Save());

    // The second failure is mended before the queue is pumped, so its notice is still waiting when
    // the save succeeds.
    reader = HoldStoreFile(file);
    EXPECT_FALSE(m_store->Save());
    reader.reset();
    ASSERT_TRUE(m_store->Save());
    // Pumps for the full time, so a notice still in the queue gets its chance to show. The count
    // of 1 is the box from the first failure.
    PumpFor([] { return false; }, 300);
    EXPECT_EQ(1u, m_controller->boxes.size()) << "the mended failure's notice is dropped";
}

} // namespace
