// The windows a teacher waits for, from their making to their last part drawn, each against a plain
// dialog of the same rows made, shown and drawn alike in the same run: the settings dialog with the
// classes' rows (a name, four address boxes and a port box each), and the lesson window with a day's
// cards and a lesson's resource rows. Each is timed the first time in the process (the teacher's first
// opening, with every picture and font still to load) and as the median of later openings; the two ways
// take turns, so that both meet the same machine load. A window counts as drawn once neither it nor any
// of its visible children waits for WM_PAINT, and, for the settings, once its page is shown.
//
// Usage: windows_bench [lesson|settings]   (beside the program's Skins folder, with a display); with a
//        name, only that window, so that its first opening is the first of the process

#include "tools/bench/BenchLessons.h"
#include "tools/bench/BenchPaint.h"
#include "tools/bench/BenchTiming.h"

#include "datastore/DbManager.h"
#include "shell/ConfigDlg.h"
#include "skin/ThemeManager.h"
#include "tests/support/TempFolder.h"
#include "workspace/CourseDlg.h"
#include "workspace/ResInfoPane.h"

#include <windows.h>

#include <commctrl.h>
#include <gdiplus.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRuns = 7;
// Far above either window under a loaded Wine; a window not drawn by then is reported as a failure.
const double kDrawnLimitMs = 30000;
const int kSettingsClasses[] = {2, 20};
const int kLessonsOfDay = 8;
const int kLessonRows = 42;
// Goals: the lesson window drawn within 2x its plain dialog; the settings alike.
const double kGoalRatio = 2.0;

BOOL CALLBACK FindUnpainted(HWND wnd, LPARAM param)
{
    if (::IsWindowVisible(wnd) && ::GetUpdateRect(wnd, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
    }
    return TRUE;
}

bool IsPainted(HWND window)
{
    if (!::IsWindowVisible(window) || ::GetUpdateRect(window, nullptr, FALSE))
        return false;
    bool unpainted = false;
    ::EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
}

// Messages handled until `drawn` holds; false when it did not within the limit.
bool PumpUntilDrawn(const std::function<bool()>& drawn)
{
    Bench::Stopwatch watch;
    while (watch.ElapsedMs() < kDrawnLimitMs) {
        Bench::PumpPending();
        if (drawn())
            return true;
    }
    return false;
}

// An in-memory dialog template: the plain baselines' rows, in dialog units.
class PlainTemplate {
public:
    PlainTemplate(DWORD style, short cx, short cy, const wchar_t* caption)
    {
        DLGTEMPLATE dialog = {style | DS_SETFONT, 0, 0, 0, 0, cx, cy};
        Append(&dialog, sizeof(dialog));
        m_words.push_back(0);
        m_words.push_back(0);
        AddText(caption);
        m_words.push_back(9);
        AddText(L"MS Shell Dlg");
    }

    // A control of a predefined class: 0x0080 button, 0x0081 edit, 0x0082 static.
    void Add(WORD atom, DWORD style, short x, short y, short cx, short cy, const wchar_t* text)
    {
        if (m_words.size() % 2 != 0)
            m_words.push_back(0);
        DLGITEMTEMPLATE item = {WS_CHILD | WS_VISIBLE | style, 0, x, y, cx, cy, 0};
        Append(&item, sizeof(item));
        m_words.push_back(0xFFFF);
        m_words.push_back(atom);
        AddText(text);
        m_words.push_back(0);
        auto* dialog = reinterpret_cast<DLGTEMPLATE*>(m_words.data());
        ++dialog->cdit;
    }

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void Append(const void* raw, size_t bytes)
    {
        const WORD* words = static_cast<const WORD*>(raw);
        m_words.insert(m_words.end(), words, words + bytes / sizeof(WORD));
    }
    void AddText(const wchar_t* text)
    {
        for (const wchar_t* c = text; *c != L'\0'; ++c)
            m_words.push_back(static_cast<WORD>(*c));
        m_words.push_back(0);
    }

    std::vector<WORD> m_words;
};

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A first opening and the median of the later ones, in milliseconds; negative when one was not drawn.
struct Openings {
    double first = -1;
    std::vector<double> later;
    bool failed = false;

    void Add(double ms)
    {
        failed = failed || ms < 0;
        if (first < 0 && later.empty() && !failed)
            first = ms;
        else
            later.push_back(ms);
    }
    double Median() const { return Bench::Median(later); }
};

void PrintPair(const char* what, const Openings& window, const char* plainWhat, const Openings& plain)
{
    if (window.failed || plain.failed) {
        std::printf("%s: a window was not drawn within %.0f s\n", what, kDrawnLimitMs / 1000);
        return;
    }
    const double ratio = plain.Median() > 0 ? window.Median() / plain.Median() : 0.0;
    const double firstRatio = plain.first > 0 ? window.first / plain.first : 0.0;
    std::printf("%s: first %.1f ms, later %.1f ms (median of %zu)\n", what, window.first, window.Median(),
                window.later.size());
    std::printf("  %s: first %.1f ms, later %.1f ms\n", plainWhat, plain.first, plain.Median());
    std::printf("  ratio: first %.2fx, later %.2fx (goal: within %.1fx)\n", firstRatio, ratio, kGoalRatio);
}

std::shared_ptr<ClassInfo> MakeClass(int i)
{
    auto info = std::make_shared<ClassInfo>();
    info->njmc = "初一";
    info->classname = "(" + std::to_string(i + 1) + ")班";
    info->bjid = "bj" + std::to_string(i);
    return info;
}

// The settings dialog opened until it is drawn with its page.
double OpenSettings(CDbManager& store, const std::wstring& programFolder, int classes)
{
    ClassConfigContext context;
    for (int i = 0; i < classes; ++i)
        context.classes.push_back(MakeClass(i));
    context.store = &store;
    context.programFolder = programFolder;
    Bench::Stopwatch watch;
    CConfigDlg dialog(std::move(context));
    if (dialog.DoModeless(nullptr) == nullptr)
        return -1;
    dialog.ShowWindow(SW_SHOW);
    const bool drawn =
        PumpUntilDrawn([&] { return dialog.GetPageHost()->IsWindowVisible() && IsPainted(dialog.GetHwnd()); });
    const double ms = watch.ElapsedMs();
    dialog.Destroy();
    Bench::PumpPending();
    return drawn ? ms : -1;
}

// The settings dialog's rows as a plain dialog of its size: a page button, a title, and per class a name
// button, four separators and five boxes, then a save button.
double OpenPlainSettings(int classes)
{
    PlainTemplate plain(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 360, 220, L"设置");
    plain.Add(0x0080, BS_AUTORADIOBUTTON, 0, 0, 66, 16, L"讲课设置");
    plain.Add(0x0082, 0, 70, 6, 130, 16, L"卡片接收器IP和端口设置：");
    for (int row = 0; row < classes; ++row) {
        const short top = static_cast<short>(30 + 23 * row);
        plain.Add(0x0080, BS_PUSHBUTTON, 72, top, 90, 16, L"初一(1)班");
        for (int box = 0; box < 5; ++box) {
            const short left = static_cast<short>(170 + 36 * box);
            plain.Add(0x0081, WS_BORDER | ES_NUMBER | ES_CENTER, left, top, 28, 15, L"10");
            if (box < 4)
                plain.Add(0x0082, 0, static_cast<short>(left + 30), top, 4, 16, box < 3 ? L"." : L":");
        }
    }
    plain.Add(0x0080, BS_PUSHBUTTON, 180, static_cast<short>(36 + 23 * classes), 60, 20, L"保存");
    Bench::Stopwatch watch;
    const HWND dialog =
        ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), plain.Get(), nullptr, PlainDialogProc, 0);
    if (dialog == nullptr)
        return -1;
    ::ShowWindow(dialog, SW_SHOW);
    const bool drawn = PumpUntilDrawn([&] { return IsPainted(dialog); });
    const double ms = watch.ElapsedMs();
    ::DestroyWindow(dialog);
    Bench::PumpPending();
    return drawn ? ms : -1;
}

std::shared_ptr<CourseInfo> MakeLesson(int i)
{
    auto lesson = std::make_shared<CourseInfo>();
    lesson->id = "k" + std::to_string(i);
    lesson->title = "函数的图像" + std::to_string(i + 1);
    lesson->xkname = "数学";
    lesson->njname = "初一";
    lesson->dyname = "第一单元";
    lesson->jiename = "第" + std::to_string(i + 1) + "课时";
    lesson->lx = i % 4 == 3 ? "1" : "0";
    return lesson;
}

// The lesson window opened at 1280 x 800 with a day's cards and the first lesson's rows, until drawn.
double OpenLessonWindow(const CourseList& day, const ClassResInfo& lecture)
{
    Bench::Stopwatch watch;
    CCourseDlg dialog;
    if (dialog.DoModeless(nullptr) == nullptr)
        return -1;
    dialog.SetWindowPos(nullptr, 0, 0, 1280, 800, SWP_NOZORDER);
    dialog.ShowWindow(SW_SHOWNORMAL);
    dialog.SetCourseList(day);
    dialog.ShowCourse(lecture, day.front());
    const bool drawn = PumpUntilDrawn([&] { return IsPainted(dialog.GetHwnd()); });
    const double ms = watch.ElapsedMs();
    dialog.Destroy();
    Bench::PumpPending();
    return drawn ? ms : -1;
}

// The lesson window's rows as plain dialogs: a window of its size holding a button per card and a dialog
// of the row's template per resource.
double OpenPlainLessonWindow()
{
    PlainTemplate plain(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 853, 533, L"2024年3月15日");
    for (int i = 0; i < kLessonsOfDay; ++i)
        plain.Add(0x0080, BS_PUSHBUTTON, 4, static_cast<short>(40 + 60 * i), 110, 56, L"数学 函数的图像");
    Bench::Stopwatch watch;
    const HWND dialog =
        ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), plain.Get(), nullptr, PlainDialogProc, 0);
    if (dialog == nullptr)
        return -1;
    ::SetWindowPos(dialog, nullptr, 0, 0, 1280, 800, SWP_NOZORDER);
    for (int i = 0; i < kLessonRows; ++i) {
        const HWND row = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kResInfoPaneTemplate),
                                              dialog, PlainDialogProc, 0);
        ::MoveWindow(row, 200, 60 + i * 30, 1000, 30, TRUE);
        ::ShowWindow(row, SW_SHOW);
    }
    ::ShowWindow(dialog, SW_SHOW);
    const bool drawn = PumpUntilDrawn([&] { return IsPainted(dialog); });
    const double ms = watch.ElapsedMs();
    ::DestroyWindow(dialog);
    Bench::PumpPending();
    return drawn ? ms : -1;
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

} // namespace

int main(int argc, char** argv)
{
    const char* only = argc >= 2 ? argv[1] : "";
    // GDI+ stays up until the process ends: the skin's pictures are cached for the process.
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    ::InitCommonControls();
    SkinLib::CThemeManager::Instance()->SetEnabled(1);
    TestSupport::TempFolder folder;
    CDbManager store(folder.File(L"Olvix.db"));
    if (!store.IsOpened()) {
        std::printf("windows_bench: the store did not open in %ls\n", folder.Path().c_str());
        return 1;
    }
    const std::wstring programFolder = ProgramFolder();

    CourseList day;
    for (int i = 0; i < kLessonsOfDay; ++i)
        day.push_back(MakeLesson(i));
    const ClassResInfo lecture = Bench::Lecture(day.front()->id, kLessonRows);
    Openings lesson, plainLesson;
    for (int run = 0; run <= kRuns && std::strcmp(only, "settings") != 0; ++run) {
        lesson.Add(OpenLessonWindow(day, lecture));
        plainLesson.Add(OpenPlainLessonWindow());
    }
    char what[160];
    std::snprintf(what, sizeof(what), "lesson window, %d cards and %d rows, drawn", kLessonsOfDay, kLessonRows);
    if (std::strcmp(only, "settings") != 0)
        PrintPair(what, lesson, "plain dialog of the same rows", plainLesson);

    for (const int classes : kSettingsClasses) {
        if (std::strcmp(only, "lesson") == 0)
            break;
        Openings settings, plainSettings;
        for (int run = 0; run <= kRuns; ++run) {
            settings.Add(OpenSettings(store, programFolder, classes));
            plainSettings.Add(OpenPlainSettings(classes));
        }
        std::snprintf(what, sizeof(what), "settings dialog, %d classes, drawn with its page", classes);
        PrintPair(what, settings, "plain dialog of the same rows", plainSettings);
    }
    return lesson.failed || plainLesson.failed ? 1 : 0;
}
