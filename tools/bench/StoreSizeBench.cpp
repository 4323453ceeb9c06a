// What a lesson's resource list costs the local store against its length: the same list of N entries
// and of 4N entries (half materials, half exercises of four options each), each stored into an empty
// store, stored again as a second fetch of the lesson replaces it, and read back as the lesson window
// and the exercise cache read it. Then the same for a day of N and of 4N lessons, each with a list of
// one material and one exercise: the day's list, each lesson's list and the submission counts stored,
// read back as the lesson window reads them, and purged once the day is outside the window of days.
// Every entry and every lesson costs the same work on both sides, so a store whose cost follows the
// length shows a ratio near 4; one that looks each row up by walking its table shows near 16. Every
// figure is the median of several runs.

#include "datastore/DbManager.h"
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/StringUtils.h"

#include "tools/bench/BenchStore.h"
#include "tools/bench/BenchTiming.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kSmallEntries = 2000;
const int kLargeEntries = 4 * kSmallEntries;
const int kOptionsPerExercise = 4;
const int kRuns = 3;
const char kLesson[] = "7001";
const char kTeacher[] = "501";
const int kSmallDay = 1000;
const int kLargeDay = 4 * kSmallDay;
const int kDayEntries = 2;
const char kClass[] = "3101";
// The day's age: outside the window of days that the purge keeps (30 each side by default).
const int kDayAgeDays = 100;

// The reply of one lesson with `count` entries, as the web client hands it to the store.
struct Lesson {
    ClassResInfo record;
    SCInfoList materials;
    XTInfoList exercises;
};

// Lesson `lessonId` whose entries, materials and exercises are numbered from `firstId` on, so that the
// lessons of one day name resources of their own.
Lesson MakeLesson(int count, const std::string& lessonId = kLesson, int firstId = 0)
{
    Lesson lesson;
    lesson.record.id = lessonId;
    lesson.record.uid = kTeacher;
    lesson.record.title = "大课";
    lesson.record.update_time = "1710469800";
    for (int n = 0; n < count; ++n) {
        const int i = firstId + n;
        auto entry = std::make_shared<MaterialInfo>();
        entry->id = std::to_string(100000 + i);
        entry->kcid = lessonId;
        entry->ytlx = "1";
        entry->sort = std::to_string(n);
        if (n % 2 == 0) {
            entry->zyqf = "1";
            entry->zyid = std::to_string(200000 + i);
            entry->title = "讲义" + std::to_string(i);
            auto material = std::make_shared<SCInfo>();
            material->id = entry->zyid;
            material->title = entry->title;
            material->serverpath = "/files/" + entry->zyid + ".pptx";
            material->filetype = ".pptx";
            material->filesize = "204800";
            material->update_time = "1710469800";
            lesson.materials.push_back(material);
        } else {
            entry->zyqf = "2";
            entry->zyid = std::to_string(300000 + i);
            entry->tx = "danxt";
            entry->title = "练习" + std::to_string(i);
            auto exercise = std::make_shared<XTInfo>();
            exercise->id = entry->zyid;
            exercise->tg = "<p>题干 " + entry->zyid + "</p>";
            exercise->tx = "danxt";
            exercise->da = "A";
            exercise->update_time = "1710469800";
            exercise->title = entry->title;
            for (int k = 0; k < kOptionsPerExercise; ++k) {
                auto option = std::make_shared<XTOption>();
                option->id = entry->zyid + "0" + std::to_string(k);
                option->xx = std::string(1, static_cast<char>('A' + k));
                option->sort = std::to_string(k);
                exercise->options.push_back(option);
            }
            lesson.exercises.push_back(exercise);
        }
        lesson.record.groups["jksc"].push_back(entry);
    }
    return lesson;
}

struct Figures {
    double storeMs = 0;
    double againMs = 0;
    double readMs = 0;
};

Figures RunOnce(const std::wstring& path, const Lesson& lesson)
{
    Figures figures;
    const std::unique_ptr<CDbManager> opened = Bench::OpenFreshStore(path);
    if (!opened)
        return figures;
    CDbManager& store = *opened;
    Bench::Stopwatch watch;
    if (!store.ReplaceClassRes(lesson.record, lesson.materials, lesson.exercises))
        std::fprintf(stderr, "store failed: %s\n", Utils::WideToUtf8(store.GetLastErrorText()).c_str());
    figures.storeMs = watch.ElapsedMs();

    watch.Restart();
    store.ReplaceClassRes(lesson.record, lesson.materials, lesson.exercises);
    figures.againMs = watch.ElapsedMs();

    watch.Restart();
    ClassResInfo read;
    store.LoadClassRes(kLesson, kTeacher, read);
    size_t options = 0;
    for (const auto& exercise : lesson.exercises) {
        XTInfo loaded;
        store.LoadExercise(exercise->id, loaded);
        options += loaded.options.size();
    }
    figures.readMs = watch.ElapsedMs();

    const size_t entries = read.groups.empty() ? 0 : read.groups.begin()->second.size();
    if (entries != lesson.record.groups.at("jksc").size() || options != lesson.exercises.size() * kOptionsPerExercise)
        std::fprintf(stderr, "the store lost entries or options\n");
    return figures;
}

Figures Medians(const std::wstring& path, const Lesson& lesson)
{
    std::vector<double> store, again, read;
    for (int run = 0; run < kRuns; ++run) {
        const Figures figures = RunOnce(path, lesson);
        store.push_back(figures.storeMs);
        again.push_back(figures.againMs);
        read.push_back(figures.readMs);
    }
    return Figures{Bench::Median(store), Bench::Median(again), Bench::Median(read)};
}

// A day of `count` lessons of one class, each with its list, as the lesson window fetches them.
struct Day {
    std::string date;
    CourseList courses;
    std::vector<Lesson> lists;
    std::map<std::string, std::string> submitCounts;
    std::vector<std::string> ids;
};

Day MakeDay(int count)
{
    Day day;
    Utils::DateTime date = Utils::Now();
    Utils::AddDays(date, -kDayAgeDays);
    day.date = Utils::ToDayStartEpochString(date);
    for (int n = 0; n < count; ++n) {
        auto course = std::make_shared<CourseInfo>();
        course->lx = "1";
        course->id = std::to_string(50000 + n);
        course->title = "第" + std::to_string(n) + "课";
        course->ksname = "第一节";
        course->xkid = "3";
        course->xkname = "数学";
        course->njid = "7";
        course->njname = "七年级";
        course->jieid = "101";
        course->jiename = "有理数";
        course->uid = kTeacher;
        course->schoolid = "s1";
        course->create_time = std::to_string(1700000000 + n);
        course->bjid = kClass;
        course->skrq = "2024-03-15";
        course->date = day.date;
        course->teacher_id = kTeacher;
        course->order = n;
        day.courses.push_back(course);
        day.lists.push_back(MakeLesson(kDayEntries, course->id, n * kDayEntries));
        day.submitCounts[course->id] = "3";
        day.ids.push_back(course->id);
    }
    return day;
}

struct DayFigures {
    double storeMs = 0;
    double readMs = 0;
    double purgeMs = 0;
};

DayFigures RunDayOnce(const std::wstring& path, const Day& day)
{
    DayFigures figures;
    const std::unique_ptr<CDbManager> opened = Bench::OpenFreshStore(path);
    if (!opened)
        return figures;
    CDbManager& store = *opened;
    Bench::Stopwatch watch;
    store.ReplaceCourses(kClass, kTeacher, day.date, day.courses);
    for (const Lesson& lesson : day.lists)
        store.ReplaceClassRes(lesson.record, lesson.materials, lesson.exercises);
    store.SaveSubmitCounts(kTeacher, day.submitCounts);
    figures.storeMs = watch.ElapsedMs();

    watch.Restart();
    CourseList courses;
    store.LoadCourses(kClass, kTeacher, day.date, courses);
    std::map<std::string, std::string> counts;
    store.LoadSubmitCounts(kTeacher, day.ids, counts);
    size_t entries = 0;
    for (const std::string& id : day.ids) {
        ClassResInfo read;
        store.LoadClassRes(id, kTeacher, read);
        for (const auto& group : read.groups)
            entries += group.second.size();
    }
    figures.readMs = watch.ElapsedMs();
    if (courses.size() != day.courses.size() || counts.size() != day.ids.size() ||
        entries != day.ids.size() * kDayEntries)
        std::fprintf(stderr, "the store lost lessons, counts or entries\n");

    watch.Restart();
    store.PurgeOldCourses(30, 30);
    figures.purgeMs = watch.ElapsedMs();
    ClassResInfo left;
    store.LoadClassRes(day.ids.back(), kTeacher, left);
    if (store.LoadCourses(kClass, kTeacher, day.date, courses) && (!courses.empty() || !left.groups.empty()))
        std::fprintf(stderr, "the purge left lessons or their lists\n");
    return figures;
}

DayFigures DayMedians(const std::wstring& path, const Day& day)
{
    std::vector<double> store, read, purge;
    for (int run = 0; run < kRuns; ++run) {
        const DayFigures figures = RunDayOnce(path, day);
        store.push_back(figures.storeMs);
        read.push_back(figures.readMs);
        purge.push_back(figures.purgeMs);
    }
    return DayFigures{Bench::Median(store), Bench::Median(read), Bench::Median(purge)};
}

struct Line {
    const char* name;
    double smallMs, largeMs;
};

void PrintLines(const std::vector<Line>& lines)
{
    std::printf("%-22s %12s %12s %10s\n", "", "N", "4N", "4N / N");
    for (const Line& line : lines) {
        std::printf("%-22s %9.1f ms %9.1f ms %9.2fx\n", line.name, line.smallMs, line.largeMs,
                    line.smallMs > 0 ? line.largeMs / line.smallMs : 0.0);
    }
}

} // namespace

int main()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"olvix_store_size_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\Olvix.db";

    const Lesson small = MakeLesson(kSmallEntries);
    const Lesson large = MakeLesson(kLargeEntries);
    const Figures n = Medians(path, small);
    const Figures n4 = Medians(path, large);

    std::printf("a lesson's resource list of N = %d and 4N = %d entries (half exercises of %d options); "
                "medians of %d runs\n",
                kSmallEntries, kLargeEntries, kOptionsPerExercise, kRuns);
    PrintLines({
        {"stored", n.storeMs, n4.storeMs},
        {"stored again", n.againMs, n4.againMs},
        {"read", n.readMs, n4.readMs},
    });

    const DayFigures day = DayMedians(path, MakeDay(kSmallDay));
    const DayFigures day4 = DayMedians(path, MakeDay(kLargeDay));
    std::printf("\na day of N = %d and 4N = %d lessons, each with a list of %d entries; medians of %d runs\n",
                kSmallDay, kLargeDay, kDayEntries, kRuns);
    PrintLines({
        {"stored", day.storeMs, day4.storeMs},
        {"read", day.readMs, day4.readMs},
        {"purged", day.purgeMs, day4.purgeMs},
    });
    std::printf("(linear in the length: 4x; a walk of the table per row: 16x)\n");

    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
