#pragma once

// Helpers of the framework tests: pumping the thread's queue with a bound, in-memory dialog templates,
// and objects whose memory faults on any use after they were deleted.

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace FrameworkTest {

// Dispatches what is queued (plain dispatch, no pre-translation) until the queue is empty or
// `maxMessages` were handled.
void PumpMessages(int maxMessages = 1000);

// Pumps until `done` returns true or `timeoutMs` passed; returns done().
template<typename Predicate> bool PumpUntil(Predicate done, DWORD timeoutMs = 3000)
{
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs)
            return false;
        PumpMessages(100);
        ::Sleep(1);
    }
    return true;
}

// Builds a DLGTEMPLATE in memory: the dialog, then its controls, with a DS_SETFONT font.
class DialogTemplate {
public:
    DialogTemplate(DWORD style, short x, short y, short cx, short cy, const wchar_t* title);
    // `classAtom` is one of the predefined control atoms (0x0080 button, 0x0081 edit, 0x0082 static).
    void AddControl(WORD classAtom, WORD id, DWORD style, short x, short y, short cx, short cy, const wchar_t* text);
    LPCDLGTEMPLATEW Get();

private:
    void Align();
    void AddWord(WORD value);
    void AddString(const wchar_t* text);

    std::vector<WORD> m_words;
};

// A mixin that makes each object a guarded block (tests/support/GuardedBlocks.h), released when the
// object is deleted: anything that reads or writes the object afterwards faults, and the fault is counted
// even where the system swallows it inside a window procedure.
struct Guarded {
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

    // True when the last object deleted has had its pages made inaccessible.
    static bool LastIsReleased();

    static void* s_lastBlock;
};

} // namespace FrameworkTest
