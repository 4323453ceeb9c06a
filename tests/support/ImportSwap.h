#pragma once

// Puts a test's own function in place of one the test program imports from a DLL, for as long as it
// lives: a test sees that the program's code did not call something (a decoder, a sleep) where a clock
// would only say it was quick, which a loaded machine does not promise. Only calls made through the
// program's import table are seen, as the program's own code makes them; not those from inside DLLs.

#include <windows.h>

namespace TestSupport {

class ImportSwap {
public:
    ImportSwap(const char* dll, const char* function, void* replacement);
    ~ImportSwap();
    ImportSwap(const ImportSwap&) = delete;
    ImportSwap& operator=(const ImportSwap&) = delete;

    // False when the program does not import the function.
    bool Ok() const { return m_slot != nullptr; }
    // The imported function, for a replacement that passes its calls on.
    template<typename F> F Original() const { return reinterpret_cast<F>(m_original); }

private:
    void** m_slot = nullptr;
    void* m_original = nullptr;
};

// Adds up the milliseconds that the thread which made it asks of Sleep while it lives, one at a time: a
// pause that is not taken shows as none asked, however long a loaded machine kept the thread off a core.
class SleepTally {
public:
    SleepTally();
    ~SleepTally();
    bool Ok() const { return m_swap.Ok(); }
    DWORD AskedMs() const;

private:
    ImportSwap m_swap;
};

// Counts, while it lives, the calls that hand a picture file or stream to GDI+'s decoders, from any thread:
// a picture refused from its header alone is never decoded, which a clock could only hint at.
class DecodeTally {
public:
    DecodeTally();
    bool Ok() const;
    int Calls() const;

private:
    ImportSwap m_fromStream;
    ImportSwap m_fromFile;
    ImportSwap m_imageFromStream;
    ImportSwap m_imageFromFile;
};

} // namespace TestSupport
