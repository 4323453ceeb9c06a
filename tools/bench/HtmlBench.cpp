// Loads, lays out and draws a typical exercise page (about 2,000 characters, 4 pictures, a table with
// borders) with the HTML engine at 1920x1080 and 1280x720, against the paint floor measured in the
// same run: the page's pictures opened from their files (GDI+ decodes the pixels of those in view when
// they are drawn), and the text runs, pictures and borders the engine laid out drawn with plain GDI+
// calls at the engine's positions (taken from one layout before the timing). What the engine takes
// beyond the floor is its own overhead: parsing, styling, layout, decoding pictures out of view and
// the work of its painter. Both sides are warmed up; every figure is a median of repeated runs.
#include "platform/htmlengine/Bitmaps.h"
#include "platform/htmlengine/Fonts.h"
#include "platform/htmlengine/View.h"
#include "platform/htmlengine/include/htmlayout.h"
#include "tools/bench/BenchTiming.h"

#include <windows.h>
#include <gdiplus.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs before the timing, so that fonts, codecs and caches are as warm as in a running program.
constexpr int kWarmUpRuns = 3;
// Enough runs for a stable median under Wine without making the benchmark slow.
constexpr int kTimedRuns = 21;
constexpr int kPictureCount = 4;
// The engine's loading, layout and drawing together should stay within this factor of the floor.
constexpr double kGoalRatio = 1.5;

std::wstring TempFolder()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"olvix_html_bench";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

void SavePng(const std::wstring& path, int width, int height, Gdiplus::ARGB colour)
{
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&bitmap);
        graphics.Clear(Gdiplus::Color(colour));
        Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        graphics.FillEllipse(&white, width / 4, height / 4, width / 2, height / 2);
    }
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0)
            bitmap.Save(path.c_str(), &codecs[i].Clsid, nullptr);
}

std::wstring PicturePath(const std::wstring& folder, int index)
{
    return folder + L"\\p" + std::to_wstring(index + 1) + L".png";
}

// The stem text: Chinese sentences with some Latin and formulas, about 2,000 characters in all.
std::string StemText()
{
    const std::string sentence = u8"已知函数f(x)=x<sup>2</sup>+2x+1，求该函数在区间[0,1]上的最大值与最小值，"
                                 u8"并说明理由。A student solved it as follows, and made one mistake. ";
    std::string text;
    while (text.size() < 5200) // UTF-8: about three bytes a Chinese character
        text += sentence;
    return text;
}

// The pictures appear in the page in the order of their numbers.
std::string Page(const std::wstring& folder)
{
    std::string url = "file:///";
    for (wchar_t c : folder)
        url += c == L'\\' ? '/' : static_cast<char>(c);
    std::string html = u8"<html><head><meta charset='utf-8'><title>习题</title><style>"
                       "body { font-family: \"SimSun\"; font-size: 46px; font-weight: 600; margin-right: 55px; }"
                       "img { max-width: 100%; } td { border: 1px solid #888; padding: 4px }"
                       "</style></head><body><div>1.【单选题】" +
        StemText() + "<br/><img src='" + url + "/p1.png'><img src='" + url + "/p2.png'></div>";
    html += "<table><tr><td>A</td><td><img src='" + url + "/p3.png'></td></tr><tr><td>B</td><td><img src='" + url +
        "/p4.png'></td></tr></table></body></html>";
    return html;
}

// A bottom-up 32-bit DIB section, as the program's popups draw into.
class Dib {
public:
    Dib(int width, int height) : m_width(width), m_height(height)
    {
        const BITMAPINFO info = hl::dibInfo(width, height);
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    }
    ~Dib() { DeleteObject(m_bitmap); }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    HBITMAP Handle() const { return m_bitmap; }
    void Clear() { memset(m_bits, 0xFF, static_cast<size_t>(m_width) * m_height * 4); }
    // GDI+ over the section's pixels, top row first.
    std::unique_ptr<Gdiplus::Bitmap> Surface() const
    {
        BYTE* top = static_cast<BYTE*>(m_bits) + static_cast<size_t>(m_height - 1) * m_width * 4;
        return std::unique_ptr<Gdiplus::Bitmap>(
            new Gdiplus::Bitmap(m_width, m_height, -m_width * 4, PixelFormat32bppPARGB, top));
    }

private:
    int m_width, m_height;
    HBITMAP m_bitmap = nullptr;
    void* m_bits = nullptr;
};

// The durations of the phases of repeated runs and of each run as a whole, in milliseconds.
class Samples {
public:
    explicit Samples(size_t phases) : m_phases(phases) { }
    void Add(const std::vector<double>& phases, double whole)
    {
        for (size_t phase = 0; phase < m_phases.size(); ++phase)
            m_phases[phase].push_back(phases[phase]);
        m_total.push_back(whole);
    }
    double Phase(size_t phase) const { return Bench::Median(m_phases[phase]); }
    double Total() const { return Bench::Median(m_total); }

private:
    std::vector<std::vector<double>> m_phases;
    std::vector<double> m_total;
};

// One page shown by a fresh instance, as the program shows each exercise: load, layout, draw.
void EngineRun(const std::wstring& page, Dib& dib, int width, int height, Samples& samples)
{
    Bench::Stopwatch whole;
    HTMLITE lite = HTMLiteCreateInstance();
    Bench::Stopwatch phase;
    HTMLiteLoadHtmlFromFile(lite, page.c_str());
    const double load = phase.ElapsedMs();
    phase.Restart();
    HTMLiteMeasure(lite, width, height);
    const double layout = phase.ElapsedMs();
    phase.Restart();
    dib.Clear();
    HTMLiteRenderOnBitmap(lite, dib.Handle(), 0, 0, width, height);
    const double paint = phase.ElapsedMs();
    HTMLiteDestroyInstance(lite);
    samples.Add({load, layout, paint}, whole.ElapsedMs());
}

// What the engine drew in view, as plain drawing commands at the engine's positions.
struct FloorScene {
    struct Run {
        const Gdiplus::Font* font;
        Gdiplus::ARGB colour;
        std::wstring text;
        std::vector<Gdiplus::PointF> at;
    };
    struct Rect {
        Gdiplus::RectF box;
        Gdiplus::ARGB colour;
    };
    struct Picture {
        Gdiplus::RectF box;
        int index; // of the picture file
    };
    std::vector<Rect> fills; // backgrounds and border edges
    std::vector<Run> runs;
    std::vector<Picture> pictures;
};

bool InView(const hl::RectF& r, int width, int height)
{
    return r.x <= width && r.x + r.width >= 0 && r.y <= height && r.y + r.height >= 0;
}

void AddBorderEdges(const hl::PaintItem& item, FloorScene& scene)
{
    const hl::RectF& r = item.rect;
    const float top = item.widths[hl::Top], right = item.widths[hl::Right], bottom = item.widths[hl::Bottom],
                left = item.widths[hl::Left];
    const Gdiplus::RectF edges[4] = {{r.x, r.y, r.width, top},
                                     {r.x + r.width - right, r.y, right, r.height},
                                     {r.x, r.y + r.height - bottom, r.width, bottom},
                                     {r.x, r.y, left, r.height}};
    for (int e = 0; e < 4; ++e)
        if (item.styles[e] != hl::BorderStyle::None && item.widths[e] > 0)
            scene.fills.push_back({edges[e], item.colors[e]});
}

// The page laid out once by the engine's own parts; the view keeps the fonts the runs refer to.
FloorScene SceneOf(const hl::View& view, int width, int height)
{
    FloorScene scene;
    const hl::DisplayList* list = view.displayList();
    if (list && (list->canvas >> 24))
        scene.fills.push_back({Gdiplus::RectF(0, 0, width, height), list->canvas});
    int pictureIndex = 0;
    for (const hl::PaintItem& item : list ? list->items : std::vector<hl::PaintItem>()) {
        if (item.kind == hl::PaintItem::Picture)
            ++pictureIndex;
        if (item.kind == hl::PaintItem::Text) {
            hl::RectF line{item.rect.x, item.rect.y - item.font->ascent, item.rect.width,
                           item.font->ascent + item.font->descent};
            if (!InView(line, width, height) || item.positions.size() != item.text.size())
                continue;
            FloorScene::Run run{item.font->drawing.get(), item.color, item.text, {}};
            for (float x : item.positions)
                run.at.emplace_back(item.rect.x + x, item.rect.y);
            scene.runs.push_back(std::move(run));
        } else if (InView(item.rect, width, height)) {
            const Gdiplus::RectF box(item.rect.x, item.rect.y, item.rect.width, item.rect.height);
            if (item.kind == hl::PaintItem::Picture)
                scene.pictures.push_back({box, pictureIndex - 1});
            else if (item.kind == hl::PaintItem::Fill && (item.color >> 24) && item.rect.width > 0 &&
                     item.rect.height > 0)
                scene.fills.push_back({box, item.color});
            else if (item.kind == hl::PaintItem::Border)
                AddBorderEdges(item, scene);
        }
    }
    return scene;
}

// The pictures opened from their files and everything drawn, as little as any engine must do.
void FloorRun(const FloorScene& scene, const std::wstring& folder, Dib& dib, Samples& samples)
{
    Bench::Stopwatch whole;
    std::vector<std::unique_ptr<Gdiplus::Bitmap>> pictures;
    for (int index = 0; index < kPictureCount; ++index) {
        pictures.emplace_back(new Gdiplus::Bitmap(PicturePath(folder, index).c_str()));
        pictures.back()->GetWidth();
    }
    const double open = whole.ElapsedMs();
    Bench::Stopwatch phase;
    dib.Clear();
    {
        std::unique_ptr<Gdiplus::Bitmap> surface = dib.Surface();
        Gdiplus::Graphics graphics(surface.get());
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        for (const FloorScene::Rect& fill : scene.fills) {
            Gdiplus::SolidBrush brush{Gdiplus::Color(fill.colour)};
            graphics.FillRectangle(&brush, fill.box);
        }
        for (const FloorScene::Picture& picture : scene.pictures)
            graphics.DrawImage(pictures[picture.index].get(), picture.box);
        for (const FloorScene::Run& run : scene.runs) {
            Gdiplus::SolidBrush ink{Gdiplus::Color(run.colour)};
            graphics.DrawDriverString(reinterpret_cast<const UINT16*>(run.text.c_str()),
                                      static_cast<INT>(run.text.size()), run.font, &ink, run.at.data(),
                                      Gdiplus::DriverStringOptionsCmapLookup, nullptr);
        }
    }
    const double draw = phase.ElapsedMs();
    samples.Add({open, draw}, whole.ElapsedMs());
}

} // namespace

int main()
{
    hl::ensureGdiplus();
    const std::wstring folder = TempFolder();
    const Gdiplus::ARGB colours[kPictureCount] = {0xFF3366CC, 0xFFCC6633, 0xFF33AA55, 0xFF996699};
    for (int i = 0; i < kPictureCount; ++i)
        SavePng(PicturePath(folder, i), 320, 200, colours[i]);
    const std::wstring page = folder + L"\\page.html";
    WriteBytes(page, Page(folder));

    const struct {
        int width, height;
    } sizes[] = {{1920, 1080}, {1280, 720}};
    std::printf("size        engine ms (load + layout + paint)     floor ms (open + draw)   ratio  paint ratio\n");
    bool withinGoal = true;
    for (const auto& size : sizes) {
        hl::View laidOut(nullptr);
        laidOut.loadFile(page);
        laidOut.resize(size.width, size.height);
        laidOut.ensureLayout();
        const FloorScene scene = SceneOf(laidOut, size.width, size.height);
        Dib dib(size.width, size.height);
        // Engine and floor take turns, so that both meet the same load of the machine.
        Samples engine(3), floor(2), ignored(3), ignoredFloor(2);
        for (int run = 0; run < kWarmUpRuns + kTimedRuns; ++run) {
            const bool timed = run >= kWarmUpRuns;
            EngineRun(page, dib, size.width, size.height, timed ? engine : ignored);
            FloorRun(scene, folder, dib, timed ? floor : ignoredFloor);
        }
        const double ratio = engine.Total() / floor.Total();
        withinGoal = withinGoal && ratio <= kGoalRatio;
        std::printf("%4dx%-4d   %7.2f (%6.2f + %6.2f + %6.2f)   %7.2f (%6.2f + %6.2f)   %5.2f  %5.2f\n", size.width,
                    size.height, engine.Total(), engine.Phase(0), engine.Phase(1), engine.Phase(2), floor.Total(),
                    floor.Phase(0), floor.Phase(1), ratio, engine.Phase(2) / floor.Phase(1));
    }
    std::printf("goal: engine within %.1fx the floor: %s\n", kGoalRatio, withinGoal ? "met" : "not met");
    return 0;
}
