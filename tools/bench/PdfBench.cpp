// Opens a 50-page PDF of vector drawing in a 1920x1080 view and pages through it with Page Down, against
// poppler drawing the same pages at the same size directly (its Splash renderer into a bitmap), in the
// same run. Then the same PDF opened as a lesson's resource (its full-screen window, overlay and viewer,
// until the first page is drawn) against poppler's open and first page. Prints medians and their ratios.
#include "datastore/CacheFolders.h"
#include "datastore/CachedFiles.h"
#include "datastore/DbManager.h"
#include "interaction/OpenDocWnd.h"
#include "platform/vqpdf/PdfDocument.h"
#include "platform/vqpdf/include/vqpdf.h"
#include "tests/vqpdf/PdfFixtures.h"
#include "tools/bench/BenchDataRoot.h"
#include "tools/bench/BenchPaint.h"
#include "tools/bench/BenchTiming.h"

#include <PDFDoc.h>
#include <SplashOutputDev.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 50;
constexpr int kWidth = 1920, kHeight = 1080;
// Pages of 960 x 540 points: at fit width each is drawn 1920 x 1080, one view tall.
constexpr double kPageWidth = 960, kPageHeight = 540;
constexpr int kOpenRuns = 9;
constexpr int kPageDowns = 30;
constexpr int kResourceRuns = 3;

std::string FixtureBytes()
{
    std::vector<PdfFixture::Page> pages = PdfFixture::ColouredPages(kPages, kPageWidth, kPageHeight);
    for (int i = 0; i < kPages; ++i)
        pages[i].drawing = PdfFixture::BusyDrawing(kPageWidth, kPageHeight, 400, 1000 + i);
    return PdfFixture::Make(pages);
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

std::wstring WriteFixture()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring path = std::wstring(base) + L"olvix_pdf_bench.pdf";
    WriteBytes(path, FixtureBytes());
    return path;
}

// The fixture as a lesson's material in the bench's own store and cache.
CourseResPtr StorePdfResource()
{
    SCInfo material;
    material.id = "bench-pdf";
    material.title = "bench";
    material.filetype = ".pdf";
    material.serverpath = "http://127.0.0.1:9/";
    material.update_time = std::to_string(GetTickCount());
    if (!CDbManager::GetInstance()->SaveMaterial(material))
        return nullptr;
    WriteBytes(GetMaterialCachePath(material), FixtureBytes());
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = material.id;
    res->zyqf = "1";
    res->title = L"bench";
    res->fileType = L".pdf";
    return res;
}

// Poppler by itself: a document, a Splash device, and one page drawn at the view's size.
class DirectRenderer {
public:
    explicit DirectRenderer(const std::wstring& path)
    {
        std::wstring name = path;
        doc = std::make_unique<PDFDoc>(name.data(), static_cast<int>(name.size()));
        SplashColor paper = {0xFF, 0xFF, 0xFF, 0xFF};
        out = std::make_unique<SplashOutputDev>(splashModeXBGR8, 4, false, paper);
        out->startDoc(doc.get());
    }
    void Draw(int page)
    {
        double dpi = 72.0 * kWidth / kPageWidth;
        doc->displayPage(out.get(), page, dpi, dpi, 0, false, true, false);
    }
    std::unique_ptr<PDFDoc> doc;
    std::unique_ptr<SplashOutputDev> out;
};

// The phases of a resource's open, in milliseconds from the open's start.
struct OpenPhases {
    double made = 0; // the window made, up to its initial update
    double viewer = 0; // the cached file checked and the viewer opened on it
    double placed = 0; // the window placed over the screen and shown
    double returned = 0; // the overlay made and drawn, the windows drawn, the open returned
    double drawn = 0; // what the open left to the message loop handled, the page on the screen
};

// The PDF resource's window as the open-resource list makes it, its steps marked on the way: its
// initial update (the cache check and the viewer's open) and the show mode read right after it is
// placed and shown.
class PhasedDocWnd : public COpenDocWnd {
public:
    PhasedDocWnd(CourseResPtr res, const Bench::Stopwatch& clock, OpenPhases& phases)
        : COpenDocWnd(std::move(res), nullptr), m_clock(clock), m_phases(phases)
    {
    }
    void OnInitialUpdate() override
    {
        m_phases.made = m_clock.ElapsedMs();
        COpenDocWnd::OnInitialUpdate();
        m_phases.viewer = m_clock.ElapsedMs();
    }

protected:
    int ReadShowMode() const override
    {
        m_phases.placed = m_clock.ElapsedMs();
        return COpenDocWnd::ReadShowMode();
    }

private:
    const Bench::Stopwatch& m_clock;
    OpenPhases& m_phases;
};

// The resource opened until drawn, as Bench::OpenUntilDrawn does, with its phases; false when it did not
// open. The window is closed untimed.
bool OpenPhased(const CourseResPtr& res, OpenPhases& phases)
{
    Bench::Stopwatch clock;
    PhasedDocWnd wnd(res, clock, phases);
    if (!wnd.OpenShow())
        return false;
    phases.returned = clock.ElapsedMs();
    Bench::PumpUntilDrawn(wnd.GetHwnd());
    phases.drawn = clock.ElapsedMs();
    wnd.Close();
    Bench::PumpPending();
    return true;
}

HWND MakeParent()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VqPdfBenchParent";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"pdf bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                kWidth, kHeight, nullptr, nullptr, wc.hInstance, nullptr);
    UpdateWindow(hwnd);
    return hwnd;
}

} // namespace

int main()
{
    std::wstring path = WriteFixture();
    // The baseline's poppler is set up as the viewer sets up its own: quiet, and with the same fonts for
    // the text the pages name without carrying.
    vqpdf::PdfDocument::InitRenderer();
    if (!sumart_init()) {
        std::puts("sumart_init failed");
        return 1;
    }
    HWND parent = MakeParent();
    const RECT rect = {0, 0, kWidth, kHeight};

    // The two are measured in turns, each going first every other run, so that a busy machine weighs on
    // both alike.
    std::vector<double> viewOpen, directOpen;
    auto openView = [&] {
        Bench::Stopwatch watch;
        VQPDF_HANDLE view = sumart_open(path.c_str(), parent, rect);
        if (!view)
            return false;
        UpdateWindow(GetWindow(parent, GW_CHILD));
        viewOpen.push_back(watch.ElapsedMs());
        sumart_close(view);
        Bench::PumpPending();
        return true;
    };
    auto openDirect = [&] {
        Bench::Stopwatch watch;
        DirectRenderer direct(path);
        direct.Draw(1);
        directOpen.push_back(watch.ElapsedMs());
    };
    for (int run = 0; run < kOpenRuns; ++run) {
        if (run % 2)
            openDirect();
        if (!openView()) {
            std::puts("sumart_open failed");
            return 1;
        }
        if (run % 2 == 0)
            openDirect();
    }

    VQPDF_HANDLE view = sumart_open(path.c_str(), parent, rect);
    HWND child = GetWindow(parent, GW_CHILD);
    UpdateWindow(child);
    Bench::PumpPending();
    DirectRenderer direct(path);
    direct.Draw(1);
    std::vector<double> viewPage, directPage;
    for (int i = 0; i < kPageDowns; ++i) {
        auto drawDirect = [&] {
            Bench::Stopwatch watch;
            direct.Draw(i + 2);
            directPage.push_back(watch.ElapsedMs());
        };
        if (i % 2)
            drawDirect();
        Bench::Stopwatch watch;
        SendMessageW(child, WM_KEYDOWN, VK_NEXT, 0);
        UpdateWindow(child);
        viewPage.push_back(watch.ElapsedMs());
        Bench::PumpPending();
        if (i % 2 == 0)
            drawDirect();
    }
    sumart_close(view);
    DestroyWindow(parent);

    // The resource's open takes turns with poppler's, as the view's does.
    std::vector<double> resourceOpen, resourceDirect;
    std::vector<OpenPhases> phases;
    std::vector<double> cacheChecks;
    {
        Bench::DataRoot root(L"olvix_pdf_bench");
        CCacheUtil folders("bench");
        const CourseResPtr res = folders.IsOk() ? StorePdfResource() : nullptr;
        for (int run = 0; res && run < kResourceRuns; ++run) {
            if (run % 2)
                openDirect();
            phases.emplace_back();
            resourceOpen.push_back(OpenPhased(res, phases.back()) ? phases.back().drawn : -1.0);
            if (run % 2 == 0)
                openDirect();
            resourceDirect.push_back(directOpen.back());
        }
        // The cache check by itself, as the window's initial update makes it before the viewer's open.
        for (int run = 0; res && run < kResourceRuns; ++run) {
            std::wstring cached;
            Bench::Stopwatch watch;
            EnsureMaterialCached(res->zyid, cached, false, nullptr);
            cacheChecks.push_back(watch.ElapsedMs());
        }
    }
    DeleteFileW(path.c_str());

    double vo = Bench::Median(viewOpen), dopen = Bench::Median(directOpen), vp = Bench::Median(viewPage),
           dp = Bench::Median(directPage);
    std::printf("vqpdf, %d pages of vector drawing at %dx%d (medians)\n", kPages, kWidth, kHeight);
    std::printf("  open to first page: view %.1f ms, poppler directly %.1f ms, ratio %.2f (%d runs)\n", vo, dopen,
                vo / dopen, kOpenRuns);
    std::printf("  Page Down to next page painted: view %.1f ms, poppler directly %.1f ms, ratio %.2f (%d pages)\n", vp,
                dp, vp / dp, kPageDowns);
    const double ro = Bench::Median(resourceOpen), rd = Bench::Median(resourceDirect);
    if (resourceOpen.empty() || *std::min_element(resourceOpen.begin(), resourceOpen.end()) < 0) {
        std::puts("  the PDF resource's window did not open");
        return 1;
    }
    std::printf("  a PDF resource opened until its first page is drawn (window, overlay, viewer): %.1f ms, poppler's "
                "open and page 1 %.1f ms, ratio %.2f (%d runs)\n",
                ro, rd, ro / rd, kResourceRuns);
    // Each phase's median over the runs, as the time it took from the phase before.
    const auto phase = [&phases](double OpenPhases::*end, double OpenPhases::*start) {
        std::vector<double> spans;
        for (const OpenPhases& p : phases)
            spans.push_back(start ? p.*end - p.*start : p.*end);
        return Bench::Median(spans);
    };
    std::printf("    by phase: window made %.1f ms; cache check and viewer open %.1f ms (the cache check alone %.1f "
                "ms, the view's own open above); placed and shown %.1f ms; overlay made and drawn, windows drawn, "
                "open returned %.1f ms; left to the message loop until drawn %.1f ms\n",
                phase(&OpenPhases::made, nullptr), phase(&OpenPhases::viewer, &OpenPhases::made),
                Bench::Median(cacheChecks), phase(&OpenPhases::placed, &OpenPhases::viewer),
                phase(&OpenPhases::returned, &OpenPhases::placed), phase(&OpenPhases::drawn, &OpenPhases::returned));
    return 0;
}
