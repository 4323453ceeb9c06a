#pragma once

// Helpers of the resource-window tests: an owner that records what the windows tell it, materials
// stored with their cached files on a data root of the test program's own, pictures made with GDI+,
// and a window's painting read back from a memory bitmap.

#include "datastore/CourseResInfo.h"
#include "framework/Wnd.h"
#include "interaction/ResWndOwner.h"
#include "tests/datastore/DataRootScope.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ResWndTest {

class RecordingOwner : public ResWndOwner {
public:
    void SetCurrentWindow(COPenResWnd* wnd) override;
    void OnWindowHidden(COPenResWnd* wnd) override;
    void OnWindowClosed(COPenResWnd* wnd) override;
    Utils::CProgressCallback* GetDownloadProgress() override { return nullptr; }
    bool Open(const CourseResPtr& res) override;
    void ActivateXtGroupWnd() override;
    std::shared_ptr<CInteractWnd> GetCurrentOverlay() override;
    OverlayHost* GetOverlayHost() override { return nullptr; }
    void CloseTabOfResource(const CourseResPtr& res) override;
    bool OpenNext() override;
    bool OpenPrevious() override;
    bool HasNext(const CourseResPtr&) override { return m_hasNext; }
    bool HasPrevious(const CourseResPtr&) override { return m_hasPrevious; }
    int GetResIndex(const CourseResPtr&) override { return m_position; }
    int GetResCount(const CourseResPtr&) override { return m_count; }

    // "current", "hidden", "closed", "open <resource id>", "group", "close tab <resource id>", "next",
    // "previous", in order.
    std::vector<std::string> m_calls;
    COPenResWnd* m_current = nullptr;
    // Stands for the current window's overlay when set: the overlay of the window Open brought in front.
    std::shared_ptr<CInteractWnd> m_openedOverlay;
    // Run by ActivateXtGroupWnd after it is recorded.
    std::function<void()> m_onActivateGroup;
    bool m_hasNext = false;
    bool m_hasPrevious = false;
    int m_position = 0;
    int m_count = 0;
};

// The cache's data root of the test program's own while the object lives.
using DataRootScope = StoreTesting::DataRootScope;

// A material stored under `id` whose cached file holds `bytes` (none written when `bytes` is empty, and
// its download then fails: the server address is a closed loopback port).
CourseResPtr StoreMaterial(const std::string& id, const std::wstring& title, const std::wstring& fileType,
                           const std::string& bytes);

// A PNG picture of the size whose pixels `colour` gives (0xAARRGGBB).
std::string MakePng(int width, int height, const std::function<uint32_t(int x, int y)>& colour);

// The window's client area as its OnDraw paints it into a 32-bit memory bitmap.
class Painted {
public:
    explicit Painted(Win32xx::CWnd& wnd);
    // 0x00RRGGBB.
    uint32_t At(int x, int y) const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};

// Resizes a top-level window so that its client area gets the size.
void SetClientSize(HWND wnd, int width, int height);

} // namespace ResWndTest
