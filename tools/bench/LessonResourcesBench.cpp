// The lesson window's resource area: showing a lesson of 120, 480 and 1,000 resources, 5,000 download
// reports reaching their rows, and 10 lesson cards painted 200 times, each against a plain baseline
// measured in the same run: as many plain dialogs of the row's template, 5,000 bare posts handled, and
// the cards' texts drawn with plain GDI+ into the same bitmap (afresh when the cards' faces are dropped
// before each paint, copied from a buffer when they are kept). The rows' growth is printed against the
// first size: a cost that grows faster than the rows does is a fault.
//
// Usage: lesson_resources_bench              prints the figures
//        lesson_resources_bench phases       prints where a lesson's showing goes, per row at each size: the
//                                            rows made, laid out, laid out again unchanged, painted and
//                                            destroyed, against the plain dialogs made, placed and shown,
//                                            painted and destroyed
//        lesson_resources_bench cards        prints the cards' figures alone
//        lesson_resources_bench show <s>     shows the lesson window at 1280 x 800 with a lesson whose rows
//                                            download, are done or failed, carry answer rates, and a group
//                                            of three exercises, for <s> seconds (at most 60)

#include "tools/bench/BenchLessons.h"
#include "tools/bench/BenchPaint.h"
#include "tools/bench/BenchTiming.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/MemDC.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "shell/AppMessages.h"
#include "skin/ThemeManager.h"
#include "workspace/CourseDlg.h"
#include "workspace/CourseNavPanel.h"
#include "workspace/CourseInfoView.h"
#include "workspace/CourseResView.h"
#include "workspace/PanelPlacement.h"
#include "workspace/ResInfoPane.h"
#include "workspace/SplitResView.h"

#include <windows.h>

#include <commctrl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRuns = 5;
// The phases are timed over fewer runs: they are read for where the time goes, not as the figures.
const int kPhaseRuns = 3;
const int kResources = 120;
// The lesson sizes shown, the first the lesson of the download reports.
const int kShownSizes[] = {kResources, 480, 1000};
const int kReports = 5000;
const int kCards = 10;
const int kPaints = 200;
const DWORD kLongestShowSeconds = 60;
const UINT kBareMessage = WM_APP + 1;

std::shared_ptr<CourseInfo> Lesson(const std::string& id, const std::string& title, const std::string& lx = "0")
{
    auto lesson = std::make_shared<CourseInfo>();
    lesson->id = id;
    lesson->title = title;
    lesson->xkname = "数学";
    lesson->njname = "初一";
    lesson->dyname = "第一单元";
    lesson->jiename = "第1课时";
    lesson->lx = lx;
    return lesson;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

LRESULT CALLBACK CountingProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    static int handled = 0;
    if (message == kBareMessage) {
        ++handled;
        return 0;
    }
    return ::DefWindowProcW(wnd, message, wParam, lParam);
}

HWND CreatePlainHost()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OlvixBenchHost";
    ::RegisterClassW(&wc);
    return ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 700,
                             nullptr, nullptr, wc.hInstance, nullptr);
}

// The lesson window as the teacher sees it, 1280x800; false (and said) when it could not be made.
bool ShowLessonWindow(CCourseDlg& dialog)
{
    if (dialog.DoModeless(nullptr) == nullptr) {
        std::printf("lesson_resources_bench: the lesson window could not be made\n");
        return false;
    }
    dialog.SetWindowPos(nullptr, 0, 0, 1280, 800, SWP_NOZORDER);
    dialog.ShowWindow(SW_SHOWNORMAL);
    Bench::PumpPending();
    return true;
}

// The texts a card writes, as the baseline draws them: the subject, title, period, detail lines and band.
struct CardTexts {
    std::wstring subject, title, period;
    std::vector<std::wstring> lines;
    std::wstring created;
};

CardTexts TextsOf(const CourseInfo& lesson)
{
    CardTexts texts;
    texts.subject = Utils::Utf8ToWide(lesson.xkname);
    texts.title = Utils::Utf8ToWide(lesson.title);
    if (lesson.lx != "1")
        texts.period = L"(" + Utils::Utf8ToWide(lesson.ksname) + L")";
    texts.lines = {Utils::Utf8ToWide(lesson.njname), Utils::Utf8ToWide(lesson.dyname),
                   Utils::Utf8ToWide(lesson.jiename)};
    texts.created = L"创建：2024-03-15 08:00";
    return texts;
}

// Ten lesson cards painted 200 times in two pairs, each against equal work with plain GDI+: the cards'
// faces dropped before each paint as a change of day drops them (a day's first paint: new cards, drawn
// into the buffers the day before left) against their texts drawn afresh, and the faces kept against the
// same texts kept in a buffer and copied. Both sides draw only the cards that meet the paint, and take
// turns run by run.
int RunCards()
{
    const HWND host = CreatePlainHost();
    CourseInfoView view;
    if (host == nullptr || CreateChildPanel(view, host, {0, 0, 210, 700}) == nullptr) {
        std::printf("lesson_resources_bench: the cards could not be made\n");
        return 1;
    }
    const char* const subjects[] = {"语文", "数学", "英语", "物理", "化学"};
    CourseList day;
    for (int i = 0; i < kCards; ++i) {
        auto lesson = Lesson("c" + std::to_string(i), "函数的图像" + std::to_string(i), i % 4 == 3 ? "1" : "0");
        lesson->xkname = subjects[i % std::size(subjects)];
        lesson->ksname = "第1节";
        lesson->create_time = "1710460800";
        day.push_back(lesson);
    }
    const RECT area = view.GetClientRect();
    const HDC screen = ::GetDC(nullptr);
    Win32xx::CDC target(::CreateCompatibleDC(screen));
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, area.right, area.bottom);
    const HGDIOBJ old = ::SelectObject(target.GetHDC(), bitmap);
    const auto newDay = [&] {
        view.SetCourses(day);
        view.LayoutCards();
    };
    newDay();
    view.OnDraw(&target);
    const auto paintCards = [&] { view.OnDraw(&target); };
    // The days above share one creation time, whose band's font stays fitted from the first paint; a real
    // day's cards were created at times of their own, each band fitted on its first paint.
    long long created = 1710460800;
    const auto newDayNewTimes = [&] {
        for (const auto& lesson : day) {
            created += 60;
            lesson->create_time = std::to_string(created);
        }
        newDay();
    };

    // The baseline writes the cards' texts in the cards' fonts, colours and boxes: its fonts are made once,
    // as the cards keep theirs, the band's at the height fitted to its width.
    const LOGFONTW base = Utils::SystemFonts::Instance()->SmallCaption();
    const auto font = [&](int height, int weight, BOOL italic) {
        LOGFONTW logFont = base;
        logFont.lfHeight = height;
        logFont.lfWeight = weight;
        logFont.lfItalic = italic;
        return std::make_unique<Gdiplus::Font>(screen, &logFont);
    };
    const int titleHeight = view.GetTitleFontHeight();
    const auto subjectFont = font(titleHeight, FW_BOLD, TRUE);
    const auto titleFont = font(titleHeight, FW_NORMAL, FALSE);
    const auto smallFont = font(titleHeight - 2, FW_NORMAL, FALSE);
    const int cardWidth = view.GetCardWidth();
    const int cardHeight = view.GetCardHeight();
    const int w = cardWidth - 32;
    const int h = cardHeight - 32;
    LOGFONTW small = base;
    small.lfHeight = titleHeight - 2;
    const int lineHeight = Utils::MeasureFontTextHeight(&small, L"年级", w - 8);
    std::vector<CardTexts> texts;
    for (const auto& lesson : day)
        texts.push_back(TextsOf(*lesson));
    const auto bandFont = font(Utils::FitFontSizeToWidth(base, texts.front().created.c_str(), w, 20), FW_NORMAL, FALSE);
    // Every text of every card in its place on the card, one DrawString each.
    const auto drawTexts = [&](HDC dc) {
        Gdiplus::Graphics graphics(dc);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        Gdiplus::StringFormat leftAligned;
        leftAligned.SetAlignment(Gdiplus::StringAlignmentNear);
        leftAligned.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        leftAligned.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        leftAligned.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        Gdiplus::StringFormat centred(&leftAligned);
        centred.SetAlignment(Gdiplus::StringAlignmentCenter);
        for (size_t i = 0; i < texts.size(); ++i) {
            // The cards below the paint are left for a scroll to draw, by the view and here alike.
            const int cardTop = 2 + static_cast<int>(i) * (cardHeight + 2);
            if (cardTop >= area.bottom)
                break;
            const float left = static_cast<float>((area.right - cardWidth) / 2 + 16);
            const float top = static_cast<float>(cardTop + 16);
            const CardTexts& card = texts[i];
            const auto draw = [&](const std::wstring& text, const Gdiplus::Font& with, Gdiplus::ARGB color,
                                  const Gdiplus::StringFormat& format, float x, float y, float width, float height) {
                Gdiplus::SolidBrush ink{Gdiplus::Color(color)};
                graphics.DrawString(text.c_str(), static_cast<INT>(text.size()), &with,
                                    Gdiplus::RectF(left + x, top + y, width, height), &format, &ink);
            };
            const float inner = static_cast<float>(w - 8);
            draw(card.subject, *subjectFont, 0xFF6AC4E4, leftAligned, 4, 4, inner * 0.66f, 28);
            draw(card.title, *titleFont, 0xFF000000, centred, 4, 42, inner, 27);
            if (!card.period.empty())
                draw(card.period, *smallFont, 0xFF646464, centred, 4, 73, inner, 20);
            float lineTop = 99;
            for (const std::wstring& line : card.lines) {
                draw(line, *smallFont, 0xFF141414, centred, 4, lineTop, inner, static_cast<float>(lineHeight));
                lineTop += static_cast<float>(lineHeight);
            }
            draw(card.created, *bandFont, 0xFEFFFFFF, centred, 0, static_cast<float>(h - 18), static_cast<float>(w),
                 20);
        }
    };
    const auto paintTexts = [&] {
        Utils::MemDC buffer(area, &target, FALSE);
        buffer.FillSolidRect(area, RGB(255, 255, 255));
        drawTexts(buffer.GetHDC());
    };
    Utils::MemDC kept;
    kept.Attach(area, nullptr, FALSE);
    kept.FillSolidRect(area, RGB(255, 255, 255));
    drawTexts(kept.GetHDC());
    const auto paintKeptTexts = [&] {
        Utils::MemDC buffer(area, &target, FALSE);
        buffer.BitBlt(0, 0, area.right, area.bottom, kept.GetHDC(), 0, 0, SRCCOPY);
    };

    // Cold and kept take their turns in two groups: a cold paint leaves the cards to draw afresh.
    const std::vector<double> cold = Bench::TimedPaintsInTurns(
        kRuns, kPaints, {{newDay, paintCards}, {newDayNewTimes, paintCards}, {[] {}, paintTexts}});
    const double freshCardsMs = cold[0];
    const double newTimesCardsMs = cold[1];
    const double freshTextsMs = cold[2];
    view.OnDraw(&target);
    const std::vector<double> keptFigures =
        Bench::TimedPaintsInTurns(kRuns, kPaints, {{[] {}, paintCards}, {[] {}, paintKeptTexts}});
    const double keptCardsMs = keptFigures[0];
    const double keptTextsMs = keptFigures[1];
    ::SelectObject(target.GetHDC(), old);
    ::DeleteObject(bitmap);
    ::DeleteDC(target.GetHDC());
    ::ReleaseDC(nullptr, screen);
    ::DestroyWindow(host);

    std::printf("%d cards painted %d times (medians of %d):\n", kCards, kPaints, kRuns);
    std::printf("  faces dropped before each paint (new cards): %.1f ms; plain GDI+ texts drawn afresh: %.1f ms; "
                "ratio %.2fx (goal: within 1.5x)\n",
                freshCardsMs, freshTextsMs, freshTextsMs > 0 ? freshCardsMs / freshTextsMs : 0.0);
    std::printf("  faces dropped, every card created at a time of its own: %.1f ms; ratio %.2fx to the same texts "
                "drawn afresh\n",
                newTimesCardsMs, freshTextsMs > 0 ? newTimesCardsMs / freshTextsMs : 0.0);
    std::printf("  faces kept: %.1f ms; the same texts kept in a buffer and copied: %.1f ms; ratio %.2fx (goal: within "
                "1.5x)\n",
                keptCardsMs, keptTextsMs, keptTextsMs > 0 ? keptCardsMs / keptTextsMs : 0.0);
    return 0;
}

int RunFigures()
{
    CCourseDlg dialog;
    if (!ShowLessonWindow(dialog))
        return 1;
    const auto lesson = Lesson("k1", "一元二次方程");
    const HWND host = CreatePlainHost();

    // Showing the lesson at each size: the rows made, laid out and painted, against as many plain dialogs.
    std::vector<double> showMs, plainDialogsMs;
    for (const int size : kShownSizes) {
        const ClassResInfo shown = Bench::Lecture("k1", size);
        showMs.push_back(Bench::MedianMs(kRuns, [&] {
            dialog.ClearResources();
            dialog.ShowCourse(shown, lesson);
            dialog.UpdateWindow();
            Bench::PumpPending();
        }));
        plainDialogsMs.push_back(Bench::MedianMs(kRuns, [&] {
            std::vector<HWND> rows;
            for (int i = 0; i < size; ++i) {
                const HWND row = ::CreateDialogParamW(::GetModuleHandleW(nullptr),
                                                      MAKEINTRESOURCEW(kResInfoPaneTemplate), host, PlainDialogProc, 0);
                ::MoveWindow(row, 0, i * 30, 1000, 30, TRUE);
                ::ShowWindow(row, SW_SHOW);
                rows.push_back(row);
            }
            ::UpdateWindow(host);
            Bench::PumpPending();
            for (HWND row : rows)
                ::DestroyWindow(row);
        }));
    }
    const ClassResInfo lecture = Bench::Lecture("k1", kResources);
    dialog.ClearResources();
    dialog.ShowCourse(lecture, lesson);
    dialog.UpdateWindow();
    Bench::PumpPending();

    // Download reports of the lesson's materials, from 0 to 99 percent and the last one, as a worker
    // sends them; each changed percent repaints its row's mark.
    const double reportsMs = Bench::MedianMs(kRuns, [&] {
        int sent = 0;
        for (int i = 0; sent < kReports; i = (i + 3) % kResources) {
            if (i % 3 == 2)
                continue;
            const std::string id = "m" + std::to_string(i);
            for (int percent = 0; percent < 50 && sent < kReports; ++percent, ++sent)
                dialog.OnProgress(id, percent * 2, 0);
            if (sent % 500 == 0)
                Bench::PumpPending();
        }
        Bench::PumpPending();
    });
    const double postsMs = Bench::MedianMs(kRuns, [&] {
        for (int sent = 0; sent < kReports; ++sent) {
            ::PostMessageW(host, kBareMessage, static_cast<WPARAM>(sent), 0);
            if (sent % 500 == 0)
                Bench::PumpPending();
        }
        Bench::PumpPending();
    });

    ::DestroyWindow(host);

    for (size_t i = 0; i < showMs.size(); ++i) {
        std::printf("%d resources shown: %.1f ms; %d plain row dialogs: %.1f ms; ratio %.2fx (median of %d); "
                    "against %d rows: rows %.2fx, shown %.2fx, plain %.2fx\n",
                    kShownSizes[i], showMs[i], kShownSizes[i], plainDialogsMs[i],
                    plainDialogsMs[i] > 0 ? showMs[i] / plainDialogsMs[i] : 0.0, kRuns, kShownSizes[0],
                    static_cast<double>(kShownSizes[i]) / kShownSizes[0], showMs[0] > 0 ? showMs[i] / showMs[0] : 0.0,
                    plainDialogsMs[0] > 0 ? plainDialogsMs[i] / plainDialogsMs[0] : 0.0);
    }
    std::printf("%d download reports: %.1f ms; %d bare posts: %.1f ms; ratio %.2fx\n", kReports, reportsMs, kReports,
                postsMs, postsMs > 0 ? reportsMs / postsMs : 0.0);
    return RunCards();
}

// One row as the lesson window added it, to be added again phase by phase.
struct AddedRow {
    Win32xx::CString courseTitle;
    Win32xx::CString categoryName;
    CourseResPtr res;
    bool showHeader;
};

// The medians of each phase's samples, in milliseconds per row.
struct PhaseSamples {
    std::vector<std::vector<double>> samples;

    void Add(const std::vector<double>& phases)
    {
        samples.resize(phases.size());
        for (size_t i = 0; i < phases.size(); ++i)
            samples[i].push_back(phases[i]);
    }
    double PerRow(size_t phase, int rows) const { return Bench::Median(samples[phase]) / rows; }
};

int RunPhases()
{
    CCourseDlg dialog;
    if (!ShowLessonWindow(dialog))
        return 1;
    const auto lesson = Lesson("k1", "一元二次方程");
    const HWND host = CreatePlainHost();
    CCourseResPanel& panel = dialog.GetResourceSplitter()->GetResPanel();
    CCourseResView& view = panel.GetView();
    for (const int size : kShownSizes) {
        // The rows the lesson window makes for the lesson, added again as ShowCourse adds them.
        dialog.ShowCourse(Bench::Lecture("k1", size), lesson);
        std::vector<AddedRow> added;
        for (const auto& group : view.GetGroups()) {
            for (const auto& category : group->GetCategories()) {
                for (const auto& row : category->GetRows())
                    added.push_back(
                        {group->GetTitle(), category->GetName(), row->GetResource(), category->ShowsHeader()});
            }
        }
        dialog.ClearResources();
        Bench::PumpPending();
        PhaseSamples rows, plain;
        for (int run = 0; run < kPhaseRuns; ++run) {
            Bench::Stopwatch phase;
            panel.PauseRedraw();
            for (const AddedRow& row : added)
                view.AddResource(row.courseTitle, row.categoryName, row.res, row.showHeader);
            const double made = phase.ElapsedMs();
            phase.Restart();
            panel.ResumeRedraw();
            const double laidOut = phase.ElapsedMs();
            phase.Restart();
            dialog.UpdateWindow();
            Bench::PumpPending();
            const double painted = phase.ElapsedMs();
            phase.Restart();
            panel.Relayout();
            const double laidOutAgain = phase.ElapsedMs();
            dialog.UpdateWindow();
            Bench::PumpPending();
            phase.Restart();
            panel.ClearGroups();
            dialog.UpdateWindow();
            Bench::PumpPending();
            const double destroyed = phase.ElapsedMs();
            rows.Add({made, laidOut, laidOutAgain, painted, destroyed});

            phase.Restart();
            std::vector<HWND> dialogs;
            for (int i = 0; i < size; ++i)
                dialogs.push_back(::CreateDialogParamW(
                    ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kResInfoPaneTemplate), host, PlainDialogProc, 0));
            const double plainMade = phase.ElapsedMs();
            phase.Restart();
            for (int i = 0; i < size; ++i) {
                ::MoveWindow(dialogs[i], 0, i * 30, 1000, 30, TRUE);
                ::ShowWindow(dialogs[i], SW_SHOW);
            }
            const double placed = phase.ElapsedMs();
            phase.Restart();
            ::UpdateWindow(host);
            Bench::PumpPending();
            const double plainPainted = phase.ElapsedMs();
            phase.Restart();
            for (HWND row : dialogs)
                ::DestroyWindow(row);
            Bench::PumpPending();
            plain.Add({plainMade, placed, plainPainted, phase.ElapsedMs()});
        }
        std::printf("%d rows, ms per row (median of %d): made %.2f, laid out %.2f, laid out again %.2f, painted %.2f, "
                    "destroyed %.2f; plain dialogs: made %.2f, placed and shown %.2f, painted %.2f, destroyed %.2f\n",
                    size, kPhaseRuns, rows.PerRow(0, size), rows.PerRow(1, size), rows.PerRow(2, size),
                    rows.PerRow(3, size), rows.PerRow(4, size), plain.PerRow(0, size), plain.PerRow(1, size),
                    plain.PerRow(2, size), plain.PerRow(3, size));
    }
    ::DestroyWindow(host);
    return 0;
}

CResInfoPane* FindRow(CCourseDlg& dialog, const std::string& zyid)
{
    CResInfoPane* found = nullptr;
    dialog.GetResourceView()->ForEachRow([&](CResInfoPane& row) {
        if (row.GetResource()->zyid == zyid)
            found = &row;
    });
    return found;
}

int RunShow(DWORD seconds)
{
    CCourseDlg dialog;
    if (!ShowLessonWindow(dialog))
        return 1;
    const auto lesson = Lesson("k1", "一元二次方程");
    // The cards announce their first lesson, which empties the resource area until it is shown.
    dialog.SetCourseList({lesson, Lesson("k2", "作业：一元二次方程", "1")});
    Bench::PumpPending();
    dialog.ShowCourse(Bench::Lecture("k1", 21), lesson);
    Bench::PumpPending();
    for (const char* id : {"m0", "m1", "m3", "m4", "x2", "x5", "x8", "x14", "x17"}) {
        if (FindRow(dialog, id) == nullptr) {
            std::printf("lesson_resources_bench: the row of %s is missing\n", id);
            return 1;
        }
    }
    // Downloading at a quarter and at two thirds, done, failed; rates of answered exercises.
    FindRow(dialog, "m0")->SetProgress(25, false);
    FindRow(dialog, "m1")->SetProgress(66, false);
    FindRow(dialog, "m3")->SetProgress(100, true);
    FindRow(dialog, "m3")->GetResource()->state = 2;
    FindRow(dialog, "m4")->SetProgress(-1, true);
    FindRow(dialog, "x2")->SetAnswerStats(2, 3);
    FindRow(dialog, "x5")->SetAnswerStats(7, 8);
    // A group of three exercises beside the rows.
    ::SendMessageW(dialog.GetHwnd(), UWM_XTGROUP_PANEL_TOGGLE, 0, 0);
    for (const char* id : {"x8", "x14", "x17"})
        ::SendMessageW(::GetDlgItem(FindRow(dialog, id)->GetHwnd(), kAddToGroupCheckId), BM_CLICK, 0, 0);
    const ULONGLONG end = ::GetTickCount64() + seconds * 1000ULL;
    while (::GetTickCount64() < end) {
        Bench::PumpPending();
        ::Sleep(20);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // GDI+ stays up until the process ends: the pictures of the panes are cached for the process.
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    ::InitCommonControls();
    SkinLib::CThemeManager::Instance()->SetEnabled(1);
    if (argc >= 2 && std::strcmp(argv[1], "show") == 0) {
        const DWORD seconds = argc >= 3 ? static_cast<DWORD>(std::atoi(argv[2])) : 10;
        return RunShow(std::min(seconds, kLongestShowSeconds));
    }
    if (argc >= 2 && std::strcmp(argv[1], "phases") == 0)
        return RunPhases();
    if (argc >= 2 && std::strcmp(argv[1], "cards") == 0)
        return RunCards();
    return RunFigures();
}
