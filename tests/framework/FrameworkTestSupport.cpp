/*
 * Implements the helpers that the framework tests share. PumpMessages drains the thread's queue
 * but keeps a quit request for a later loop. DialogTemplate appends the binary dialog layout word
 * by word, header first and then the controls, with the control count patched in the header as
 * controls are added. Guarded routes a class's allocation through guarded blocks and remembers the
 * block deleted last.
 */
#include "FrameworkTestSupport.h"

#include "tests/support/GuardedBlocks.h"

namespace FrameworkTest {

void PumpMessages(int maxMessages)
{
    MSG msg;
    for (int i = 0; i < maxMessages && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // PeekMessage has already removed the quit message, so it is posted again with its code.
        // Returning at once keeps this loop from fetching it over and over.
        if (msg.message == WM_QUIT) {
            // Leave it for the loop under test.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

DialogTemplate::DialogTemplate(DWORD style, short x, short y, short cx, short cy, const wchar_t* title)
{
    // The flag is forced because the font size and face name are written below; without it a
    // reader of the template would not expect them there.
    const DWORD fullStyle = style | DS_SETFONT;
    AddWord(LOWORD(fullStyle));
    AddWord(HIWORD(fullStyle));
    AddWord(0); // extended style
    AddWord(0);
    // This is word 4: the style takes words 0 and 1, the extended style 2 and 3.
    AddWord(0); // control count, counted by AddControl
    AddWord(static_cast<WORD>(x));
    AddWord(static_cast<WORD>(y));
    AddWord(static_cast<WORD>(cx));
    AddWord(static_cast<WORD>(cy));
    AddWord(0); // no menu
    AddWord(0); // the dialog class
    AddString(title);
    // The font's point size, followed by its face name.
    AddWord(9);
    AddString(L"MS Shell Dlg");
}

// Appends one control to the end of the template. It may move the vector's storage, so a pointer
// from an earlier Get must not be used afterwards.
void DialogTemplate::AddControl(WORD classAtom, WORD id, DWORD style, short x, short y, short cx, short cy,
                                const wchar_t* text)
{
    Align();
    const DWORD fullStyle = style | WS_CHILD | WS_VISIBLE;
    AddWord(LOWORD(fullStyle));
    AddWord(HIWORD(fullStyle));
    AddWord(0);
    AddWord(0);
    AddWord(static_cast<WORD>(x));
    AddWord(static_cast<WORD>(y));
    AddWord(static_cast<WORD>(cx));
    AddWord(static_cast<WORD>(cy));
    AddWord(id);
    // Marks the next word as a predefined class atom instead of the start of a class name.
    AddWord(0xFFFF);
    AddWord(classAtom);
    AddString(text);
    AddWord(0); // no creation data
    ++m_words[4];
}

// The pointer stays valid until a control is added or this object is destroyed.
LPCDLGTEMPLATEW DialogTemplate::Get()
{
    return reinterpret_cast<LPCDLGTEMPLATEW>(m_words.data());
}

void DialogTemplate::Align()
{
    // Items start on DWORD boundaries; the vector's storage itself is suitably aligned.
    if (m_words.size() % 2 != 0)
        AddWord(0);
}

void DialogTemplate::AddWord(WORD value)
{
    m_words.push_back(value);
}

void DialogTemplate::AddString(const wchar_t* text)
{
    // Copies the characters without the terminator, which is added after the loop, so an empty
    // text becomes a single zero word.
    for (const wchar_t* p = text; *p != L'\0'; ++p)
        AddWord(static_cast<WORD>(*p));
    AddWord(0);
}

void* Guarded::s_lastBlock = nullptr;

void* Guarded::operator new(std::size_t size)
{
    return TestSupport::GuardedBlocks::Allocate(size);
}

void Guarded::operator delete(void* block)
{
    TestSupport::GuardedBlocks::Release(block);
    // The address is kept for LastIsReleased to ask about; the block itself must not be accessed
    // any more.
    s_lastBlock = block;
}

bool Guarded::LastIsReleased()
{
    return TestSupport::GuardedBlocks::IsReleased(s_lastBlock);
}

} // namespace FrameworkTest
