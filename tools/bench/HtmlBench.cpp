// Loads, lays out and renders a typical exercise page (about 2,000 characters, 4 pictures) with the
// HTML engine at 1280x720 and 1920x1080, against a plain GDI+ fill and text drawing of the same
// text at the same size in the same run.
#include "platform/htmlengine/include/htmlayout.h"

#include <windows.h>
#include <gdiplus.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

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
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

void SavePng(const std::wstring& path, int w, int h, Gdiplus::ARGB colour)
{
    Gdiplus::Bitmap bitmap(w, h, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        g.Clear(Gdiplus::Color(colour));
        Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        g.FillEllipse(&white, w / 4, h / 4, w / 2, h / 2);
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

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

HBITMAP MakeDib(int w, int h, void** bits)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
}

double EngineRun(const std::wstring& page, int w, int h, int rounds)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        HTMLITE lite = HTMLiteCreateInstance();
        HTMLiteLoadHtmlFromFile(lite, page.c_str());
        HTMLiteMeasure(lite, w, h);
        void* bits = nullptr;
        HBITMAP dib = MakeDib(w, h, &bits);
        memset(bits, 0xFF, static_cast<size_t>(w) * h * 4);
        HTMLiteRenderOnBitmap(lite, dib, 0, 0, w, h);
        DeleteObject(dib);
        HTMLiteDestroyInstance(lite);
    }
    return Milliseconds(start) / rounds;
}

double BaselineRun(const std::wstring& text, int w, int h, int rounds)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        void* bits = nullptr;
        HBITMAP dib = MakeDib(w, h, &bits);
        memset(bits, 0xFF, static_cast<size_t>(w) * h * 4);
        {
            Gdiplus::Bitmap surface(w, h, w * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits));
            Gdiplus::Graphics g(&surface);
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
            Gdiplus::SolidBrush fill(Gdiplus::Color(0xFFF0F0F0)), ink(Gdiplus::Color(0xFF000000));
            g.FillRectangle(&fill, 0, 0, w, h);
            Gdiplus::Font font(L"SimSun", 46, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
            g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font,
                         Gdiplus::RectF(8, 8, static_cast<Gdiplus::REAL>(w - 71), static_cast<Gdiplus::REAL>(h)),
                         nullptr, &ink);
        }
        DeleteObject(dib);
    }
    return Milliseconds(start) / rounds;
}

} // namespace

int main()
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    std::wstring folder = TempFolder();
    const Gdiplus::ARGB colours[] = {0xFF3366CC, 0xFFCC6633, 0xFF33AA55, 0xFF996699};
    for (int i = 0; i < 4; ++i)
        SavePng(folder + L"\\p" + std::to_wstring(i + 1) + L".png", 320, 200, colours[i]);
    std::wstring page = folder + L"\\page.html";
    WriteBytes(page, Page(folder));
    std::string stem = StemText();
    std::wstring text(stem.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, stem.data(), static_cast<int>(stem.size()), &text[0],
                                    static_cast<int>(text.size())));

    const int rounds = 10;
    const struct {
        int w, h;
    } sizes[] = {{1280, 720}, {1920, 1080}};
    EngineRun(page, 1280, 720, 1); // warm-up: fonts, GDI+ codecs
    std::printf("size        engine ms   GDI+ text ms   ratio\n");
    for (const auto& s : sizes) {
        double engine = EngineRun(page, s.w, s.h, rounds);
        double baseline = BaselineRun(text, s.w, s.h, rounds);
        std::printf("%4dx%-4d   %9.2f   %12.2f   %5.2f\n", s.w, s.h, engine, baseline, engine / baseline);
    }
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
