// A stored day and one of its lessons shown offline through the controller: the day's change and the
// lesson's choice handled as the lesson window sends them, down to a recording lesson window. The
// baseline, measured in the same run on the same store, is the two store reads alone that the
// controller's way is built on: LoadCourses for the day and LoadClassRes for the lesson. A second figure
// is the class's students taken as a class choice takes them, each with a cached face picture, against the
// store's read of the same rows without pictures: what the faces cost the UI thread that takes them (their
// decoding on a worker, and when it ends, is shown beside it). Every figure is the median of several runs.

#include "datastore/DbManager.h"
#include "foundation/DateTime.h"
#include "shell/AppMessages.h"
#include "foundation/StringUtils.h"
#include "tests/shell/ControllerFakes.h"
#include "tests/support/PictureBytes.h"

#include "tools/bench/BenchTiming.h"

#include <windows.h>
#include <gdiplus.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const char kClass[] = "class1";
const char kTeacher[] = "t1";
const char kDay[] = "2024-03-15";
// A full school day of one class, and a lesson with a rich set of resources.
const int kLessonsPerDay = 8;
const int kMaterials = 12;
const int kExercises = 30;
const int kOptions = 4;
const int kGroups = 3;
const int kWarmUps = 3;
const int kRepeats = 50;
const int kRuns = 9;
// The goal: the controller's way costs at most this much more than the store's reads.
const double kGoalRatio = 1.5;
// A large class, each student with a cached face picture of the size phones upload.
const int kStudents = 60;
const int kFaceSide = 240;
const int kStudentRuns = 7;
// The faces' worker is waited for at most this long between runs.
const DWORD kFacesWaitMs = 60000;

// The controller without its sign-in dialog, with a recording lesson window.
class BenchController : public CMainWnd {
public:
    explicit BenchController(CDbManager* store) : CMainWnd(ControllerNeighbours(), store)
    {
        m_courseDlg = std::make_unique<ShellTest::FakeLessonWindow>();
    }

    ShellTest::FakeLessonWindow& Lesson() { return static_cast<ShellTest::FakeLessonWindow&>(*m_courseDlg); }

    bool TakeClassStudents() { return LoadClassStudents(); }

protected:
    void OnInitialUpdate() override { }
};

std::shared_ptr<CourseInfo> MakeLesson(int index, const std::string& dateKey)
{
    auto course = std::make_shared<CourseInfo>();
    course->id = "lesson" + std::to_string(index);
    course->lx = "0";
    course->title = "第" + std::to_string(index + 1) + "课";
    course->ksname = "第" + std::to_string(index + 1) + "节";
    course->xkname = "数学";
    course->njname = "七年级";
    course->jieid = "101";
    course->jiename = "有理数";
    course->uid = kTeacher;
    course->bjid = kClass;
    course->skrq = kDay;
    course->create_time = std::to_string(1710460000 + index);
    course->date = dateKey;
    course->teacher_id = kTeacher;
    course->order = index;
    return course;
}

std::shared_ptr<MaterialInfo> MakeEntry(const std::string& lessonId, const std::string& resourceId, bool material,
                                        int sort)
{
    auto entry = std::make_shared<MaterialInfo>();
    entry->id = "entry-" + resourceId;
    entry->kcid = lessonId;
    entry->zyid = resourceId;
    entry->ytlx = "1";
    entry->zyqf = material ? "1" : "2";
    entry->xsmc = "课件";
    entry->tx = material ? "ppt" : "danxt";
    entry->sort = std::to_string(sort);
    entry->title = "资源 " + resourceId;
    return entry;
}

// The lesson's record with its materials and exercises spread over the groups.
bool StoreLessonResources(CDbManager& store, const std::string& lessonId)
{
    ClassResInfo record;
    record.id = lessonId;
    record.uid = kTeacher;
    record.title = "第一课";
    record.content = "预习第二章";
    SCInfoList materials;
    XTInfoList exercises;
    for (int i = 0; i < kMaterials; ++i) {
        auto material = std::make_shared<SCInfo>();
        material->id = "m" + std::to_string(i);
        material->title = "课件 " + material->id;
        material->serverpath = "http://127.0.0.1/files/" + material->id + ".ppt";
        material->savepath = "/files/";
        material->savename = material->id + ".ppt";
        material->filetype = ".ppt";
        material->filesize = "1048576";
        material->update_time = "1";
        materials.push_back(material);
        record.groups["g" + std::to_string(i % kGroups)].push_back(MakeEntry(lessonId, material->id, true, i));
    }
    for (int i = 0; i < kExercises; ++i) {
        auto exercise = std::make_shared<XTInfo>();
        exercise->id = "x" + std::to_string(i);
        exercise->tg = "<p>第" + std::to_string(i + 1) + "题：1+1=?</p>";
        exercise->tx = "danxt";
        exercise->da = exercise->id + "-o1";
        exercise->dajx = "解析";
        exercise->title = "习题 " + exercise->id;
        exercise->update_time = "1";
        for (int o = 1; o <= kOptions; ++o) {
            auto option = std::make_shared<XTOption>();
            option->id = exercise->id + "-o" + std::to_string(o);
            option->xtid = exercise->id;
            option->xx = std::string(1, static_cast<char>('A' + o - 1));
            option->sort = std::to_string(o);
            exercise->options.push_back(option);
        }
        exercises.push_back(exercise);
        record.groups["g" + std::to_string(i % kGroups)].push_back(
            MakeEntry(lessonId, exercise->id, false, kMaterials + i));
    }
    return store.ReplaceClassRes(record, materials, exercises);
}

std::wstring FaceFile(const std::wstring& folder, int index)
{
    return folder + L"\\face" + std::to_wstring(index) + L".jpg";
}

// A photo-like face per student (a gradient, so the encoder has real work), stored as the student
// pictures' download leaves it: a file per student and its path in the student's row.
bool StoreStudentsWithFaces(CDbManager& store, const std::wstring& folder)
{
    StudentList students;
    for (int i = 0; i < kStudents; ++i) {
        auto student = std::make_shared<StudentInfo>();
        student->uid = "s" + std::to_string(i);
        student->username = "student" + std::to_string(i);
        student->realname = "学生" + std::to_string(i);
        student->card = std::to_string(1000 + i);
        student->classid = kClass;
        students.push_back(student);
    }
    if (!store.ReplaceStudents(students, kClass, nullptr))
        return false;
    for (int i = 0; i < kStudents; ++i) {
        Gdiplus::Bitmap face(kFaceSide, kFaceSide, PixelFormat24bppRGB);
        for (int y = 0; y < kFaceSide; ++y) {
            for (int x = 0; x < kFaceSide; ++x)
                face.SetPixel(x, y, Gdiplus::Color(static_cast<BYTE>(x + i), static_cast<BYTE>(y), 128));
        }
        const std::string bytes = TestSupport::EncodedBytes(face, L"image/jpeg");
        HANDLE file = CreateFileW(FaceFile(folder, i).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        const bool saved = file != INVALID_HANDLE_VALUE &&
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (bytes.empty() || !saved ||
            !store.SetStudentLocalUrl(kClass, students[i]->uid, Utils::WideToUtf8(FaceFile(folder, i))))
            return false;
    }
    return true;
}

int RunStudents(CDbManager& store, const std::wstring& folder)
{
    if (!StoreStudentsWithFaces(store, folder)) {
        std::printf("could not store the class's students: %ls\n", store.GetLastErrorText().c_str());
        return 1;
    }
    BenchController controller(&store);
    controller.SetCurClassId(kClass);
    size_t read = 0;
    const auto throughController = [&] { controller.TakeClassStudents(); };
    const auto storeAlone = [&] {
        StudentList students;
        store.LoadStudents(kClass, students, false);
        read = students.size();
    };
    throughController();
    storeAlone();
    if (!controller.TakeClassStudents() || read != static_cast<size_t>(kStudents)) {
        std::printf("the class's students were not taken: %zu read\n", read);
        return 1;
    }
    // The faces are decoded on a worker after the students are taken: each run waits for it, untimed but for
    // the figure of its own, so that no decoding overlaps the next run of either way.
    const auto facesDecoded = [&] { return controller.GetWebClient().WaitForWorkers(kFacesWaitMs); };
    if (!facesDecoded()) {
        std::printf("the class's faces were not decoded within %lu ms\n", kFacesWaitMs);
        return 1;
    }
    std::vector<double> controllerMs, facesMs, storeMs;
    for (int run = 0; run < kStudentRuns; ++run) {
        Bench::Stopwatch watch;
        controllerMs.push_back(Bench::MedianMs(1, throughController));
        if (!facesDecoded()) {
            std::printf("the class's faces were not decoded within %lu ms\n", kFacesWaitMs);
            return 1;
        }
        facesMs.push_back(watch.ElapsedMs());
        storeMs.push_back(Bench::MedianMs(1, storeAlone));
    }
    const double onUiThread = Bench::Median(controllerMs);
    const double alone = Bench::Median(storeMs);
    std::printf("A class of %d students, each with a %dx%d JPEG face, taken as a class choice takes them, median "
                "of %d runs:\n",
                kStudents, kFaceSide, kFaceSide, kStudentRuns);
    std::printf("  through the controller (UI thread) %8.3f ms\n", onUiThread);
    std::printf("  LoadStudents without pictures      %8.3f ms\n", alone);
    std::printf("  ratio                              %8.2fx\n", alone > 0 ? onUiThread / alone : 0);
    std::printf("  faces decoded (worker), after      %8.3f ms\n", Bench::Median(facesMs));
    return 0;
}

std::wstring MakeWorkFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"olvix_navigation_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void RemoveWorkFolder(const std::wstring& folder)
{
    for (const wchar_t* name : {L"\\Olvix.db", L"\\Olvix.db-journal"})
        DeleteFileW((folder + name).c_str());
    for (int i = 0; i < kStudents; ++i)
        DeleteFileW(FaceFile(folder, i).c_str());
    RemoveDirectoryW(folder.c_str());
}

int Run(CDbManager& store)
{
    BenchController controller(&store);
    Utils::DateTime day{2024, 3, 15, 8, 0, 0};
    controller.SetCurDate(day);
    controller.m_teacher.uid = kTeacher;
    controller.SetCurClassId(kClass);
    const std::string dateKey = controller.GetDateKey();
    CourseList day1;
    for (int i = 0; i < kLessonsPerDay; ++i)
        day1.push_back(MakeLesson(i, dateKey));
    const std::shared_ptr<CourseInfo> lesson = day1.front();
    if (!store.ReplaceCourses(kClass, kTeacher, dateKey, day1) || !StoreLessonResources(store, lesson->id)) {
        std::printf("could not store the day: %ls\n", store.GetLastErrorText().c_str());
        return 1;
    }

    const auto throughController = [&] {
        for (int i = 0; i < kRepeats; ++i) {
            controller.Lesson().calls.clear();
            controller.OnMessage(UWM_COURSE_DATE_CHANGED, 0, 0);
            controller.OnMessage(UWM_COURSE_SELECTED, 0,
                                 reinterpret_cast<LPARAM>(new std::shared_ptr<CourseInfo>(lesson)));
        }
    };
    size_t shownCourses = 0;
    size_t shownResources = 0;
    const auto storeAlone = [&] {
        for (int i = 0; i < kRepeats; ++i) {
            CourseList courses;
            store.LoadCourses(kClass, kTeacher, dateKey, courses);
            ClassResInfo resources;
            store.LoadClassRes(lesson->id, kTeacher, resources);
            shownCourses = courses.size();
            shownResources = 0;
            for (const auto& group : resources.groups)
                shownResources += group.second.size();
        }
    };
    for (int i = 0; i < kWarmUps; ++i) {
        throughController();
        storeAlone();
    }
    const std::string expected = "course shown " + lesson->id + " " + lesson->id;
    bool shown = false;
    for (const std::string& call : controller.Lesson().calls)
        shown = shown || call == expected;
    if (!shown || shownCourses != static_cast<size_t>(kLessonsPerDay) ||
        shownResources != static_cast<size_t>(kMaterials + kExercises)) {
        std::printf("the day or the lesson was not shown: %zu lessons, %zu resources\n", shownCourses, shownResources);
        return 1;
    }

    // Interleaved, so that both ways meet the same machine load.
    std::vector<double> controllerMs, storeMs;
    for (int run = 0; run < kRuns; ++run) {
        controllerMs.push_back(Bench::MedianMs(1, throughController) / kRepeats);
        storeMs.push_back(Bench::MedianMs(1, storeAlone) / kRepeats);
    }
    const double viaController = Bench::Median(controllerMs);
    const double alone = Bench::Median(storeMs);
    const double ratio = alone > 0 ? viaController / alone : 0;
    std::printf("A stored day (%d lessons) and a lesson (%d materials, %d exercises) shown offline, median of %d "
                "runs of %d:\n",
                kLessonsPerDay, kMaterials, kExercises, kRuns, kRepeats);
    std::printf("  through the controller           %8.3f ms\n", viaController);
    std::printf("  LoadCourses + LoadClassRes alone %8.3f ms\n", alone);
    std::printf("  ratio                            %8.2fx (goal: within %.1fx)\n", ratio, kGoalRatio);
    return 0;
}

} // namespace

int main()
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR gdiplus = 0;
    Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr);
    const std::wstring folder = MakeWorkFolder();
    int result;
    {
        CDbManager store(folder + L"\\Olvix.db");
        if (!store.IsOpened()) {
            std::printf("the store did not open in %ls\n", folder.c_str());
            return 1;
        }
        result = Run(store);
        if (result == 0)
            result = RunStudents(store, folder);
    }
    RemoveWorkFolder(folder);
    Gdiplus::GdiplusShutdown(gdiplus);
    return result;
}
