// What a lesson's resource list costs the local store against its length: the same list of N entries
// and of 4N entries (half materials, half exercises of four options each), each stored into an empty
// store, stored again as a second fetch of the lesson replaces it, and read back as the lesson window
// and the exercise cache read it. Every entry costs the same work on both sides, so a store whose cost
// follows the list's length shows a ratio near 4; one that looks each row up by walking its table
// shows near 16. Every figure is the median of several runs.

#include "datastore/DbManager.h"
#include "foundation/StringUtils.h"

#include "tools/bench/BenchStore.h"
#include "tools/bench/BenchTiming.h"

#include <windows.h>

#include <cstdio>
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

// The reply of one lesson with `count` entries, as the web client hands it to the store.
struct Lesson {
    ClassResInfo record;
    SCInfoList materials;
    XTInfoList exercises;
};

Lesson MakeLesson(int count)
{
    Lesson lesson;
    lesson.record.id = kLesson;
    lesson.record.uid = kTeacher;
    lesson.record.title = "大课";
    lesson.record.update_time = "1710469800";
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_shared<MaterialInfo>();
        entry->id = std::to_string(100000 + i);
        entry->kcid = kLesson;
        entry->ytlx = "1";
        entry->sort = std::to_string(i);
        if (i % 2 == 0) {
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
    std::printf("%-22s %12s %12s %10s\n", "", "N", "4N", "4N / N");
    struct Line {
        const char* name;
        double smallMs, largeMs;
    } lines[] = {
        {"stored", n.storeMs, n4.storeMs},
        {"stored again", n.againMs, n4.againMs},
        {"read", n.readMs, n4.readMs},
    };
    for (const Line& line : lines) {
        std::printf("%-22s %9.1f ms %9.1f ms %9.2fx\n", line.name, line.smallMs, line.largeMs,
                    line.smallMs > 0 ? line.largeMs / line.smallMs : 0.0);
    }
    std::printf("(linear in the list's length: 4x; a walk of the table per row: 16x)\n");

    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
