#pragma once

// Helpers of the viewer tests: a framework host window on the screen, bounded message pumping, an
// observer of the input the program sends, OLE on the test thread, and fixture files.

#include "framework/Wnd.h"
#include "interaction/DocViewer.h"
#include "interaction/InputInjection.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace InteractionTest {

void PumpMessages(int maxMessages = 1000);

template<typename Predicate> bool PumpUntil(Predicate done, DWORD timeoutMs = 5000)
{
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs)
            return false;
        PumpMessages(100);
        ::Sleep(5);
    }
    return true;
}

// How long a reply of the stand-in service, fetched by a worker and posted back, may take: on a loaded
// two-core machine the fetch alone has taken over 10 s.
const DWORD kServiceReplyWaitMs = 30000;

// Pumps for `ms` milliseconds.
void PumpFor(DWORD ms);

// A top-most framework window at the screen's top-left corner, 800 x 600, that viewers are opened in.
class HostWindow : public Win32xx::CWnd {
public:
    static const int kWidth = 800;
    static const int kHeight = 600;
    void PreRegisterClass(WNDCLASS& wc) override;
    void PreCreate(CREATESTRUCT& cs) override;
};

// One host window for the whole test program, created on first use: each test leaves it without children.
// (Taking a shown window down costs Wine without a window manager a long wait, so it is made once.)
HWND SharedHost();

// Records every batch sent through the input function instead of sending it, while the object lives.
class InputRecorder {
public:
    struct Batch {
        std::vector<INPUT> inputs;
        double atMs; // since the recorder started
    };

    InputRecorder();
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    std::vector<Batch> Batches() const;
    // The batches in a compact form: "[+Ctrl +PgDn -PgDn -Ctrl] [wheel+120] [click(R)]" and so on.
    std::string Describe() const;
    void Clear();

private:
    InputSink m_previous;
};

// A compact text of one batch, as Describe writes it.
std::string DescribeBatch(const std::vector<INPUT>& inputs);

// OLE on the test thread while the object lives.
class OleScope {
public:
    OleScope() : m_ok(SUCCEEDED(::OleInitialize(nullptr))) { }
    ~OleScope()
    {
        if (m_ok)
            ::OleUninitialize();
    }
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
};

// A viewer that is closed however the test ends.
struct ViewerCloser {
    void operator()(ViewerHandle* handle) const { CloseDocViewer(handle); }
};
using ViewerPtr = std::unique_ptr<ViewerHandle, ViewerCloser>;

// The stand-in document server's classes.
extern const wchar_t kWriterClassId[];
extern const wchar_t kShowClassId[];
extern const wchar_t kSheetClassId[];
extern const wchar_t kOutsideClassId[];
extern const wchar_t kOldWriterClassId[];

// A compound file of the class with the bytes in a "Contents" stream (none when `withContents` is false).
bool WriteCompoundFile(const std::wstring& path, const wchar_t* classId, const std::string& contents,
                       bool withContents = true);

// The direct children of `parent` of the window class.
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className);
std::wstring WindowText(HWND wnd);
// The files in a folder (names only).
std::vector<std::wstring> FilesIn(const std::wstring& folder);

} // namespace InteractionTest
