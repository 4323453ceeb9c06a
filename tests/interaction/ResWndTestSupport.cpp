/*
 * Supplies what resource-window tests need around the window itself: an owner that logs its calls,
 * stored materials, generated PNG bytes and a readable copy of a window's painting. RecordingOwner
 * appends one string per logged call to m_calls, so a test can compare order as well as content.
 * StoreMaterial saves the database record before it touches the cached file. MakePng and Painted
 * both work on 32-bit pixels, one filling a bitmap from a callback, the other letting OnDraw fill
 * it and keeping a copy.
 */
#include "tests/interaction/ResWndTestSupport.h"

#include "datastore/CacheFolders.h"
#include "datastore/CachedFiles.h"
#include "datastore/DbManager.h"
#include "foundation/StringUtils.h"
#include "interaction/OpenResWnd.h"
#include "tests/interaction/WidgetTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gdiplus.h>

#include <atomic>
#include <fstream>
#include <memory>

namespace ResWndTest {

namespace {

// Nothing listens here: a material that must be downloaded fails at once.
const char kClosedServer[] = "http://127.0.0.1:9/";

// GDI+ gives the list's size in bytes, which is more than `count` entries take, because the
// strings the entries point to lie in the same buffer. MimeType is therefore valid only while
// `buffer` lives.
bool PngEncoder(CLSID& clsid)
{
    UINT count = 0;
    UINT size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<unsigned char> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i) {
        if (_wcsicmp(codecs[i].MimeType, L"image/png") == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    // Binary mode keeps newline bytes from being expanded, which would corrupt pictures. A failed
    // open leaves the stream failed, so the check at the end covers it too.
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

void RecordingOwner::SetCurrentWindow(COPenResWnd* wnd)
{
    m_calls.push_back("current");
    m_current = wnd;
}

void RecordingOwner::OnWindowHidden(COPenResWnd*)
{
    m_calls.push_back("hidden");
}

void RecordingOwner::OnWindowClosed(COPenResWnd* wnd)
{
    m_calls.push_back("closed");
    // A window that closes after another one became current must not clear the newer one.
    if (m_current == wnd)
        m_current = nullptr;
}

bool RecordingOwner::Open(const CourseResPtr& res)
{
    m_calls.push_back("open " + (res ? res->zyid : std::string()));
    return true;
}

void RecordingOwner::ActivateXtGroupWnd()
{
    m_calls.push_back("group");
    if (m_onActivateGroup)
        m_onActivateGroup();
}

std::shared_ptr<CInteractWnd> RecordingOwner::GetCurrentOverlay()
{
    // The override wins over m_current, so a test can present an overlay without a real window in
    // front.
    if (m_openedOverlay)
        return m_openedOverlay;
    return m_current ? m_current->GetOverlay() : nullptr;
}

void RecordingOwner::CloseTabOfResource(const CourseResPtr& res)
{
    m_calls.push_back("close tab " + (res ? res->zyid : std::string()));
}

bool RecordingOwner::OpenNext()
{
    m_calls.push_back("next");
    return true;
}

bool RecordingOwner::OpenPrevious()
{
    m_calls.push_back("previous");
    return true;
}

CourseResPtr StoreMaterial(const std::string& id, const std::wstring& title, const std::wstring& fileType,
                           const std::string& bytes)
{
    static std::atomic<unsigned> version{0};
    SCInfo material;
    material.id = id;
    material.title = Utils::WideToUtf8(title);
    material.filetype = Utils::WideToUtf8(fileType);
    material.serverpath = kClosedServer;
    material.savepath = "sc/";
    material.savename = id;
    // The counter keeps two calls within the same clock tick apart.
    material.update_time = std::to_string(++version) + "-" + std::to_string(GetTickCount());
    if (!CDbManager::GetInstance()->SaveMaterial(material))
        return nullptr;
    const std::wstring path = GetMaterialCachePath(material);
    // Removes a file left by an earlier call, so that empty `bytes` really means no cached file.
    DeleteFileW(path.c_str());
    if (!bytes.empty() && !WriteFileBytes(path, bytes))
        return nullptr;
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = id;
    res->kcid = "lesson-1";
    res->zyqf = "1";
    res->title = title.c_str();
    res->fileType = fileType.c_str();
    return res;
}

std::string MakePng(int width, int height, const std::function<uint32_t(int x, int y)>& colour)
{
    WidgetTest::EnsureGdiplus();
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data = {};
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return std::string();
    for (int y = 0; y < height; ++y) {
        // Stride counts bytes, so the row offset is added before the cast to pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < width; ++x)
            row[x] = colour(x, y);
    }
    // The pixels must be handed back before Save can encode them.
    bitmap.UnlockBits(&data);
    CLSID png = {};
    TestSupport::TempFolder folder;
    const std::wstring path = folder.File(L"picture.png");
    if (!PngEncoder(png) || bitmap.Save(path.c_str(), &png, nullptr) != Gdiplus::Ok)
        return std::string();
    return TestSupport::TempFolder::Read(path);
}

Painted::Painted(Win32xx::CWnd& wnd)
{
    const RECT client = wnd.GetClientRect();
    m_width = client.right - client.left;
    m_height = client.bottom - client.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = m_width;
    // A negative height makes the rows run top-down, so that row 0 of the copy is the window's top
    // line.
    info.bmiHeader.biHeight = -m_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return;
    {
        // The scope ends the DC before DeleteObject, which fails on a bitmap still selected into
        // one.
        Win32xx::CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(bitmap);
        // A marker colour: whatever OnDraw leaves unpainted reads back as 0x010203.
        dc.FillSolidRect(client, RGB(1, 2, 3));
        wnd.OnDraw(&dc);
        // GDI batches its drawing, so the bits are complete only after the flush.
        GdiFlush();
        const auto* pixels = static_cast<const uint32_t*>(bits);
        m_pixels.assign(pixels, pixels + static_cast<size_t>(m_width) * m_height);
    }
    DeleteObject(bitmap);
}

uint32_t Painted::At(int x, int y) const
{
    // Painted pixels are masked to 24 bits, so this value cannot be mistaken for one.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_pixels.empty())
        return 0xFFFFFFFF;
    return m_pixels[static_cast<size_t>(y) * m_width + x] & 0xFFFFFF;
}

void SetClientSize(HWND wnd, int width, int height)
{
    // Resizing can change the frame's own share of the window, so the result is measured again, up
    // to three times. A client 380 wide that should be 400 gives dw = 20.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT window = {};
        RECT client = {};
        GetWindowRect(wnd, &window);
        GetClientRect(wnd, &client);
        const int dw = width - (client.right - client.left);
        const int dh = height - (client.bottom - client.top);
        if (dw == 0 && dh == 0)
            return;
        MoveWindow(wnd, window.left, window.top, window.right - window.left + dw, window.bottom - window.top + dh,
                   TRUE);
    }
}

} // namespace ResWndTest
