// The answer journal: what making an answer last costs before its "1" goes out. Two figures each, in the
// same run on the same folder:
// - the journal's write alone: answers a second written one at a time (each caller waits for its own
//   write) and written by a class of 60 callers at once (callers that arrive during a write share the
//   next one);
// - the store's call for a taken answer (SaveTakenAnswer: the copy in memory, the set's state and the
//   journal) against the same answer stored in memory alone (SaveAnswer and the set's state, as the call
//   did before the journal), one at a time and 60 at once; the ratio is the journal's share.
// Every figure is the median of several runs.

#include "datastore/AnswerJournal.h"
#include "datastore/DbManager.h"

#include "tools/bench/BenchTiming.h"

#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kClass = 60;
const int kRounds = 10;
const int kRuns = 7;

AnswerInfo MakeAnswer(int student, int round)
{
    AnswerInfo answer;
    answer.uid = "student" + std::to_string(student);
    answer.xtid = "exercise" + std::to_string(round);
    answer.bjid = "class1";
    answer.sxda = "ABD";
    answer.xtlx = "duoxt";
    answer.sksylx = "1";
    answer.jieid = "101";
    answer.kcid = "lesson1";
    answer.date = "1710469800";
    answer.realname = "学生" + std::to_string(student);
    answer.start_time = "1710469700";
    return answer;
}

std::wstring MakeWorkFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"olvix_journal_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The folder's files (the stores, their journals and what SQLite left beside them), then the folder.
void RemoveWorkFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// Milliseconds for kRounds rounds of a class's answers: each round's `kClass` calls made one after
// another on one thread, or all at once, by a thread a student made before the clock starts and let go
// together at each round.
double RoundsMs(bool atOnce, const std::function<void(int student, int round)>& answer)
{
    if (!atOnce) {
        Bench::Stopwatch watch;
        for (int round = 0; round < kRounds; ++round) {
            for (int student = 0; student < kClass; ++student)
                answer(student, round);
        }
        return watch.ElapsedMs();
    }
    std::mutex lock;
    std::condition_variable changed;
    int round = -1;
    int answered = 0;
    std::vector<std::thread> students;
    for (int student = 0; student < kClass; ++student) {
        students.emplace_back([&, student] {
            for (int mine = 0; mine < kRounds; ++mine) {
                {
                    std::unique_lock<std::mutex> guard(lock);
                    changed.wait(guard, [&] { return round >= mine; });
                }
                answer(student, mine);
                std::lock_guard<std::mutex> guard(lock);
                ++answered;
                changed.notify_all();
            }
        });
    }
    double ms = 0;
    for (int next = 0; next < kRounds; ++next) {
        Bench::Stopwatch watch;
        std::unique_lock<std::mutex> guard(lock);
        round = next;
        changed.notify_all();
        changed.wait(guard, [&] { return answered == kClass * (next + 1); });
        ms += watch.ElapsedMs();
    }
    for (std::thread& thread : students)
        thread.join();
    return ms;
}

double AnswersPerSecond(double ms)
{
    return ms > 0 ? kClass * kRounds * 1000.0 / ms : 0;
}

struct Pair {
    double journalMs;
    double memoryMs;
};

double JournalAloneMs(const std::wstring& folder, bool atOnce, int run)
{
    const std::wstring path = folder + L"\\alone" + std::to_wstring(run) + (atOnce ? L"g" : L"s") + L".answers";
    CAnswerJournal journal(path);
    std::mutex numbering;
    int number = 0;
    return RoundsMs(atOnce, [&](int student, int round) {
        JournalRecord record;
        record.answers.push_back(MakeAnswer(student, round));
        {
            // Numbered and added in one step, as the store does under its lock.
            std::lock_guard<std::mutex> guard(numbering);
            record.number = ++number;
            journal.Add(record);
        }
        journal.MakeDurable(record.number);
    });
}

Pair StoreMs(const std::wstring& folder, bool atOnce, int run)
{
    Pair figures{};
    const std::wstring path = folder + L"\\store" + std::to_wstring(run) + (atOnce ? L"g" : L"s") + L".db";
    {
        CDbManager store(path);
        figures.journalMs =
            RoundsMs(atOnce, [&](int student, int round) { store.SaveTakenAnswer(MakeAnswer(student, round)); });
    }
    {
        CDbManager store(path + L"-memory");
        figures.memoryMs = RoundsMs(atOnce, [&](int student, int round) {
            const AnswerInfo answer = MakeAnswer(student, round);
            store.SaveAnswer(answer, true);
            XtAnswerState state;
            state.xtid = answer.xtid;
            state.bjid = answer.bjid;
            state.kcid = answer.kcid;
            state.sksylx = answer.sksylx;
            state.status = "1";
            store.SaveAnswerUploadState(state, true);
        });
    }
    return figures;
}

} // namespace

int main()
{
    const std::wstring folder = MakeWorkFolder();
    std::printf("answer journal: %d rounds of a class of %d, median of %d runs\n\n", kRounds, kClass, kRuns);

    for (const bool atOnce : {false, true}) {
        std::vector<double> alone;
        std::vector<double> journal;
        std::vector<double> memory;
        for (int run = 0; run < kRuns; ++run) {
            alone.push_back(JournalAloneMs(folder, atOnce, run));
            const Pair store = StoreMs(folder, atOnce, run);
            journal.push_back(store.journalMs);
            memory.push_back(store.memoryMs);
        }
        const double aloneMs = Bench::Median(alone);
        const double journalMs = Bench::Median(journal);
        const double memoryMs = Bench::Median(memory);
        const double perAnswer = 1000.0 / (kClass * kRounds);
        std::printf("%s\n", atOnce ? "60 callers at once" : "one caller after another");
        std::printf("  journal write alone          %9.0f answers/s\n", AnswersPerSecond(aloneMs));
        std::printf("  taken answer, with journal   %9.0f answers/s  %7.1f us each\n", AnswersPerSecond(journalMs),
                    journalMs * perAnswer);
        std::printf("  same answer in memory alone  %9.0f answers/s  %7.1f us each\n", AnswersPerSecond(memoryMs),
                    memoryMs * perAnswer);
        std::printf("  with journal / memory alone  %9.2f\n\n", memoryMs > 0 ? journalMs / memoryMs : 0);
    }
    RemoveWorkFolder(folder);
    return 0;
}
