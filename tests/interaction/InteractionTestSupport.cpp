/*
 * Helpers for tests that need real windows and input on Windows: pumping the message queue, a
 * shared host window, compound files written to disk, and small queries on windows and folders.
 * The input recorder puts its own function in place of the input sink, so batches are stored with
 * their time instead of being sent, and can be read back as short text. Its batches and clock are
 * shared by the whole process, not kept per recorder.
 */
#include "InteractionTestSupport.h"

#include "tests/support/TimerRounds.h"

#include <ole2.h>

#include <mutex>

namespace InteractionTest {

// Stops when the queue is empty, at maxMessages, or when the timer rounds say so, which keeps
// timers that fire again and again from holding the loop.
void PumpMessages(int maxMessages)
{
    TestSupport::TimerRounds rounds;
    MSG msg;
    for (int i = 0; i < maxMessages && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        // Asked after dispatching, so the message that ends the loop has been handled and is not
        // lost.
        if (rounds.CameRound(msg))
            break;
    }
}

void PumpFor(DWORD ms)
{
    // The unsigned difference stays right when the tick count wraps. Time is checked only between
    // batches, so a slow handler can make the wait longer than ms.
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms) {
        PumpMessages(100);
        ::Sleep(5);
    }
}

void HostWindow::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = L"OlvixViewerTestHost";
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}

void HostWindow::PreCreate(CREATESTRUCT& cs)
{
    cs.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    cs.dwExStyle = WS_EX_TOPMOST;
    cs.x = 0;
    cs.y = 0;
    cs.cx = kWidth;
    cs.cy = kHeight;
}

// The window belongs to the thread that calls first, and that thread must pump its messages.
HWND SharedHost()
{
    // Lives until the process ends, past the framework's own statics.
    static HostWindow* host = nullptr;
    if (host == nullptr) {
        host = new HostWindow;
        host->Create();
    }
    return *host;
}

namespace {

std::mutex g_recordLock;
std::vector<InputRecorder::Batch> g_batches;
LARGE_INTEGER g_start;
LARGE_INTEGER g_frequency;

// Returns count, as SendInput does when everything was inserted, so the sender sees success. The
// inputs are copied because the array is the caller's. Times are milliseconds since the recorder
// was made: 25,000 ticks at 10,000,000 per second give 2.5.
UINT Record(UINT count, const INPUT* inputs)
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    std::lock_guard<std::mutex> guard(g_recordLock);
    g_batches.push_back(
        {std::vector<INPUT>(inputs, inputs + count),
         1000.0 * static_cast<double>(now.QuadPart - g_start.QuadPart) / static_cast<double>(g_frequency.QuadPart)});
    return count;
}

std::string KeyName(WORD key)
{
    switch (key) {
    case VK_CONTROL:
        return "Ctrl";
    case VK_SHIFT:
        return "Shift";
    case VK_NEXT:
        return "PgDn";
    case VK_PRIOR:
        return "PgUp";
    case VK_LEFT:
        return "Left";
    case VK_RIGHT:
        return "Right";
    case VK_UP:
        return "Up";
    case VK_DOWN:
        return "Down";
    case VK_F5:
        return "F5";
    default:
        // Other keys show their code in decimal: the A key, 0x41, becomes "vk65".
        return "vk" + std::to_string(key);
    }
}

std::string DescribeInput(const INPUT& input)
{
    if (input.type == INPUT_KEYBOARD)
        return ((input.ki.dwFlags & KEYEVENTF_KEYUP) != 0 ? "-" : "+") + KeyName(input.ki.wVk);
    if (input.type != INPUT_MOUSE)
        return "?";
    const DWORD flags = input.mi.dwFlags;
    // mouseData is unsigned, so the cast brings back the sign of a backward turn: 120 reads
    // "wheel+120" and -120 reads "wheel-120", whose minus comes from the number itself.
    if ((flags & MOUSEEVENTF_WHEEL) != 0)
        return "wheel" + std::string(static_cast<int>(input.mi.mouseData) > 0 ? "+" : "") +
            std::to_string(static_cast<int>(input.mi.mouseData));
    if ((flags & MOUSEEVENTF_LEFTDOWN) != 0)
        return "+L";
    if ((flags & MOUSEEVENTF_LEFTUP) != 0)
        return "-L";
    if ((flags & MOUSEEVENTF_RIGHTDOWN) != 0)
        return "+R";
    if ((flags & MOUSEEVENTF_RIGHTUP) != 0)
        return "-R";
    return "mouse";
}

} // namespace

std::string DescribeBatch(const std::vector<INPUT>& inputs)
{
    // A press and release of Page Down reads "[+PgDn -PgDn]", and an empty batch "[]".
    std::string text = "[";
    for (size_t i = 0; i < inputs.size(); ++i)
        text += (i == 0 ? "" : " ") + DescribeInput(inputs[i]);
    return text + "]";
}

// The sink goes in last, because Record needs the frequency and start time. Making a second
// recorder clears what the first has gathered.
InputRecorder::InputRecorder()
{
    Clear();
    ::QueryPerformanceFrequency(&g_frequency);
    ::QueryPerformanceCounter(&g_start);
    m_previous = SetInputSink(Record);
}

// Puts back the sink found at construction, so nested recorders must end in reverse order.
InputRecorder::~InputRecorder()
{
    SetInputSink(m_previous);
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<InputRecorder::Batch> InputRecorder::Batches() const
{
    std::lock_guard<std::mutex> guard(g_recordLock);
    return g_batches;
}

std::string InputRecorder::Describe() const
{
    std::string text;
    for (const Batch& batch : Batches())
        text += (text.empty() ? "" : " ") + DescribeBatch(batch.inputs);
    return text;
}

void InputRecorder::Clear()
{
    std::lock_guard<std::mutex> guard(g_recordLock);
    g_batches.clear();
}

const wchar_t kWriterClassId[] = L"{6C1E0F01-3A52-4B7D-9E21-5F0A7C3B1D01}";
const wchar_t kShowClassId[] = L"{6C1E0F02-3A52-4B7D-9E21-5F0A7C3B1D01}";
const wchar_t kSheetClassId[] = L"{6C1E0F03-3A52-4B7D-9E21-5F0A7C3B1D01}";
const wchar_t kOutsideClassId[] = L"{6C1E0F04-3A52-4B7D-9E21-5F0A7C3B1D01}";
const wchar_t kOldWriterClassId[] = L"{6C1E0F05-3A52-4B7D-9E21-5F0A7C3B1D01}";

// Replaces an existing file at path. Without withContents the file carries its class id but no
// "Contents" stream. A class id that cannot be parsed fails before the file is touched.
bool WriteCompoundFile(const std::wstring& path, const wchar_t* classId, const std::string& contents, bool withContents)
{
    CLSID id = {};
    if (FAILED(::CLSIDFromString(classId, &id)))
        return false;
    IStorage* storage = nullptr;
    if (FAILED(::StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage)))
        return false;
    bool ok = SUCCEEDED(::WriteClassStg(storage, id));
    if (ok && withContents) {
        IStream* stream = nullptr;
        ok = SUCCEEDED(
            storage->CreateStream(L"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream));
        if (ok) {
            ULONG written = 0;
            ok = SUCCEEDED(stream->Write(contents.data(), static_cast<ULONG>(contents.size()), &written));
            stream->Release();
        }
    }
    // Committed only if every step before succeeded, while the storage is released either way so
    // that the file does not stay locked.
    ok = ok && SUCCEEDED(storage->Commit(STGC_DEFAULT));
    storage->Release();
    return ok;
}

std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className)
{
    std::vector<HWND> found;
    // Each search resumes after the child found last. Only direct children are seen, not their
    // descendants.
    for (HWND child = ::FindWindowExW(parent, nullptr, className, nullptr); child != nullptr;
         child = ::FindWindowExW(parent, child, className, nullptr))
        found.push_back(child);
    return found;
}

std::wstring WindowText(HWND wnd)
{
    // Longer texts are cut to 511 characters plus the terminator; a failed call leaves the zeroed
    // buffer and gives an empty string.
    wchar_t text[512] = {};
    ::GetWindowTextW(wnd, text, 512);
    return text;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Skipping directories also drops the "." and ".." entries. Names come without the folder
        // and in the order the file system gives them; a folder that cannot be read yields an
        // empty list.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

} // namespace InteractionTest
