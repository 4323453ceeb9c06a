/*
 * Gives each store test its own data file, a fixed clock and ready-made records, and turns any
 * notice that no test is recording into a test failure. A test works through the open store, and
 * closes or reopens it to push data through the file. Raw access to that file shows what was saved
 * or plants changes for the next opening. The notice handler is shared by the whole process, so
 * the recorder takes it over and hands it back.
 */
#include "tests/datastore/StoreFixture.h"

#include "foundation/DateUtils.h"
#include "foundation/StringUtils.h"

namespace StoreTesting {

namespace {

// ADD_FAILURE marks the test as failed but lets it run on, so the store's call returns normally.
void FailOnNotice(const std::wstring& text)
{
    ADD_FAILURE() << "unexpected notice: " << Utils::WideToUtf8(text);
}

// Registered through a static initialiser, so it takes effect without a main of its own.
// GoogleTest owns the object and deletes it.
class UnexpectedNotices : public ::testing::Environment {
public:
    void SetUp() override { CDbManager::SetNoticeHandler(&FailOnNotice); }
    // The process's store is destroyed after the run, and saves into a data root that the singleton
    // test has removed; a message box then would hold the run.
    void TearDown() override
    {
        CDbManager::SetNoticeHandler([](const std::wstring&) {});
    }
};

::testing::Environment* const g_unexpectedNotices = ::testing::AddGlobalTestEnvironment(new UnexpectedNotices);

} // namespace

NoticeRecorder::NoticeRecorder()
{
    // The handler holds this object's address, so it must be replaced before the recorder goes.
    // The lock lets notices arrive on another thread while the test reads them.
    CDbManager::SetNoticeHandler([this](const std::wstring& text) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_notices.push_back(text);
    });
}

NoticeRecorder::~NoticeRecorder()
{
    // Puts back the failing handler, not whichever was set before, so recorders must not be
    // nested: the end of an inner one would stop the outer one recording.
    CDbManager::SetNoticeHandler(&FailOnNotice);
}

// Returns a copy made under the lock, so the caller can walk it while more notices arrive.
std::vector<std::wstring> NoticeRecorder::Notices() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notices;
}

Utils::DateTime FixedNow()
{
    return Utils::DateTime{2024, 3, 15, 10, 30, 0};
}

// Negative values give past days. The 10:30 of the fixed time is dropped, so DayKey(0) stands for
// midnight at the start of 2024-03-15.
std::string DayKey(int days)
{
    Utils::DateTime day = FixedNow();
    Utils::AddDays(day, days);
    return Utils::ToDayStartEpochString(day);
}

std::unique_ptr<CppSQLite3DB> OpenRaw(const std::wstring& path)
{
    auto db = std::make_unique<CppSQLite3DB>();
    db->open(Utils::WideToUtf8(path).c_str());
    return db;
}

// Members are destroyed in reverse order. m_store is declared last and so goes first, while the
// folder and the fixed clock its closing save may need still exist.
StoreTest::StoreTest() : m_now(FixedNow())
{
    m_dbPath = m_folder.File(L"Olvix.db");
}

// The store is opened here because a fatal ASSERT cannot be used in a constructor.
void StoreTest::SetUp()
{
    OpenStore();
    ASSERT_TRUE(m_store->IsOpened()) << Utils::WideToUtf8(m_store->GetLastErrorText());
}

// Close an open store first: the assignment builds the new store before it destroys the old one,
// so the new one would read the file before the old one had saved.
void StoreTest::OpenStore()
{
    m_store = std::make_unique<CDbManager>(m_dbPath);
}

void StoreTest::CloseStore()
{
    m_store.reset();
}

void StoreTest::ReopenStore()
{
    CloseStore();
    OpenStore();
}

void StoreTest::ChangeFileAndReopen(const char* sql)
{
    CloseStore();
    // The raw connection is a temporary that closes at the end of this statement, before the store
    // opens the file again.
    OpenRaw(m_dbPath)->execDML(sql);
    OpenStore();
    ASSERT_TRUE(m_store->IsOpened()) << Utils::WideToUtf8(m_store->GetLastErrorText());
}

// Reads the file and not the store's in-memory copy, so changes not yet saved do not show.
int StoreTest::FileScalar(const char* sql)
{
    return OpenRaw(m_dbPath)->execScalar(sql);
}

std::shared_ptr<CourseInfo> MakeCourse(const std::string& id, const std::string& classId, const std::string& date,
                                       const std::string& teacherId)
{
    auto course = std::make_shared<CourseInfo>();
    course->lx = "0";
    course->id = id;
    course->title = "第一课 'quoted'";
    course->ksname = "第一节";
    course->xkid = "3";
    course->xkname = "数学";
    course->njid = "7";
    course->njname = "七年级";
    course->jieid = "101";
    course->jiename = "有理数";
    // Differs from teacher_id, so a test can tell the two apart.
    course->uid = "author-" + id;
    course->schoolid = "s1";
    course->create_time = "1700000000";
    course->bjid = classId;
    course->skrq = "2024-03-15";
    course->finish_time = "2024-03-15 11:00:00";
    course->date = date;
    course->teacher_id = teacherId;
    course->order = 0;
    return course;
}

std::shared_ptr<MaterialInfo> MakeEntry(const std::string& id, const std::string& lessonId, const std::string& zyid,
                                        const std::string& zyqf, const std::string& sort)
{
    auto entry = std::make_shared<MaterialInfo>();
    entry->id = id;
    entry->kcid = lessonId;
    entry->zyid = zyid;
    entry->ytlx = "1";
    entry->zyqf = zyqf;
    entry->xsmc = "课件";
    // Follows zyqf: "1" gives "ppt", and anything else gives "danxt".
    entry->tx = zyqf == "1" ? "ppt" : "danxt";
    entry->sort = sort;
    entry->title = "资源 " + id;
    return entry;
}

// The paths and names are built from the id: "m1" is saved as "m1.ppt".
std::shared_ptr<SCInfo> MakeMaterial(const std::string& id, const std::string& updateTime)
{
    auto material = std::make_shared<SCInfo>();
    material->id = id;
    material->title = "课件 " + id;
    material->serverpath = "http://example.invalid/files/" + id + ".ppt";
    material->savepath = "/files/";
    material->savename = id + ".ppt";
    material->filetype = ".ppt";
    material->filesize = "1024";
    material->xkid = "3";
    material->njid = "7";
    material->bbid = "1";
    material->jieid = "101";
    material->update_time = updateTime;
    return material;
}

std::shared_ptr<XTInfo> MakeExercise(const std::string& id, const std::string& updateTime, int optionCount)
{
    auto exercise = std::make_shared<XTInfo>();
    exercise->id = id;
    exercise->tg = "<p>1+1=?</p>";
    exercise->tx = "danxt";
    exercise->njid = "7";
    // Names the first option built below, so it refers to an existing option only when optionCount
    // is at least 1.
    exercise->da = id + "-o1";
    exercise->dajx = "解析";
    exercise->bbid = "1";
    exercise->sxcid = "2";
    exercise->dyid = "3";
    exercise->jieid = "101";
    exercise->uid = "t1";
    exercise->update_time = updateTime;
    exercise->title = "习题 " + id;
    // Options count from 1 and are lettered from A: for exercise "x1", i = 2 gives id "x1-o2",
    // letter "B" and sort "2".
    for (int i = 1; i <= optionCount; ++i) {
        auto option = std::make_shared<XTOption>();
        option->id = id + "-o" + std::to_string(i);
        option->xtid = id;
        option->xx = std::string(1, static_cast<char>('A' + i - 1));
        option->sort = std::to_string(i);
        exercise->options.push_back(option);
    }
    return exercise;
}

AnswerInfo MakeAnswer(const std::string& uid, const std::string& xtid, const std::string& kcid,
                      const std::string& sksylx, const std::string& sxda)
{
    AnswerInfo answer;
    answer.uid = uid;
    answer.xtid = xtid;
    answer.bjid = "c1";
    answer.sxda = sxda;
    answer.xtlx = "danxt";
    answer.sksylx = sksylx;
    answer.jieid = "101";
    answer.kcid = kcid;
    answer.is_true = "1";
    // In epoch seconds this is the fixed 10:30 at UTC+8; start_time is 100 seconds earlier.
    answer.date = "1710469800";
    answer.realname = "学生 " + uid;
    answer.start_time = "1710469700";
    return answer;
}

// The uid is worked into the names and the face address, so students stay distinct; the card is
// whatever the caller passes.
std::shared_ptr<StudentInfo> MakeStudent(const std::string& uid, const std::string& classId, const std::string& card)
{
    auto student = std::make_shared<StudentInfo>();
    student->uid = uid;
    student->username = "user" + uid;
    student->realname = "张三" + uid;
    student->classid = classId;
    student->gradeid = "7";
    student->xd = "2";
    student->card = card;
    student->face = "http://example.invalid/" + uid + ".png";
    student->face_md5 = "abc";
    student->verification = "1";
    return student;
}

} // namespace StoreTesting
