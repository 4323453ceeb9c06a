#include "skin/MessageBoxFit.h"

#include "foundation/DrawingHelpers.h"
#include "skin/SkinAccessors.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace SkinLib {

namespace {

// Of the work area, the share a box's text may take in width before it wraps.
const int kWidestShareNumerator = 3;
const int kWidestShareDenominator = 4;
// Measured widths are rounded; the painted text must not touch the static's edge.
const int kSlack = 4;
const int kUnlimitedHeight = 10000;

std::wstring WindowText(HWND wnd)
{
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(wnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(wnd, &text[0], static_cast<int>(text.size()))));
    return text;
}

RECT RectInParent(HWND wnd, HWND parent)
{
    RECT rect = {};
    ::GetWindowRect(wnd, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The widest of the text's lines, each unwrapped.
int WidestLine(const LOGFONTW& font, const std::wstring& text)
{
    int widest = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        if (!line.empty())
            widest = std::max(widest, Utils::MeasureFontTextWidth(&font, line.c_str(), kUnlimitedHeight));
        start = end + 1;
    }
    return widest;
}

} // namespace

bool IsSystemMessageBox(HWND dialog)
{
    if (!IsDialogWindow(dialog))
        return false;
    // The system makes its box with no instance of a program (Wine) or with its own (Windows); the
    // program's dialogs all come from its own resources.
    const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
    const HWND text = ::GetDlgItem(dialog, kMessageBoxTextId);
    return (instance == nullptr || instance == ::GetModuleHandleW(L"user32.dll")) && text != nullptr &&
        IsWindowClass(text, L"Static");
}

void FitMessageBoxText(HWND dialog, const LOGFONTW& font)
{
    const HWND text = ::GetDlgItem(dialog, kMessageBoxTextId);
    if (text == nullptr)
        return;
    const std::wstring content = WindowText(text);
    const RECT textRect = RectInParent(text, dialog);
    const int width = textRect.right - textRect.left;
    const int height = textRect.bottom - textRect.top;
    RECT box = {};
    ::GetWindowRect(dialog, &box);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    const int around = (box.right - box.left) - width;
    const int widest = (work.right - work.left) * kWidestShareNumerator / kWidestShareDenominator - around;
    // A character's width more than measured: the wrapping that paints the text breaks a line that fits
    // to the pixel before its last character.
    const int lineSlack = kSlack + std::abs(static_cast<int>(font.lfHeight));
    const int newWidth = std::max(width, std::min(WidestLine(font, content) + lineSlack, widest));
    const int newHeight = std::max(height, Utils::MeasureFontTextHeight(&font, content.c_str(), newWidth) + kSlack);
    const int dw = newWidth - width;
    const int dh = newHeight - height;
    if (dw == 0 && dh == 0)
        return;

    // The buttons lie below the text, centred: they move down by the growth and right by half the widening.
    std::vector<HWND> below;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (child != text && RectInParent(child, dialog).top >= textRect.bottom)
            below.push_back(child);
    }
    for (HWND child : below) {
        const RECT rect = RectInParent(child, dialog);
        ::SetWindowPos(child, nullptr, rect.left + dw / 2, rect.top + dh, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SetWindowPos(text, nullptr, 0, 0, newWidth, newHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int boxWidth = std::min<int>(box.right - box.left + dw, work.right - work.left);
    const int boxHeight = std::min<int>(box.bottom - box.top + dh, work.bottom - work.top);
    const int left = std::max<int>(work.left, std::min<int>(box.left - dw / 2, work.right - boxWidth));
    const int top = std::max<int>(work.top, std::min<int>(box.top - dh / 2, work.bottom - boxHeight));
    ::SetWindowPos(dialog, nullptr, left, top, boxWidth, boxHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace SkinLib
