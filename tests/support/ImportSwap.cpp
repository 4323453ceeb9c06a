/*
 * Finds the slot in the running executable's import table through which it calls a DLL function,
 * writes a replacement's address there and restores the old one on destruction. The tallies swap
 * in wrappers that count and then pass the call on. A wrapper gets no object, so counts and
 * originals sit in globals, and only one tally of a kind may live at a time: a second would save
 * the wrapper as its own original, and the wrapper would then call itself without end.
 */
#include "tests/support/ImportSwap.h"

#include <atomic>
#include <cstring>

namespace TestSupport {

namespace {

void** FindSlot(const char* dll, const char* function)
{
    const auto base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return nullptr;
    for (auto entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
         ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0 || entry->OriginalFirstThunk == 0)
            continue;
        // The two arrays run in step: the loader overwrites FirstThunk with addresses, so names
        // are read from OriginalFirstThunk, and the third name belongs to the third slot.
        auto name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; name->u1.AddressOfData; ++name, ++slot) {
            // An import by ordinal holds a number here, not the offset of a name.
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal))
                continue;
            const auto byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slot->u1.Function);
        }
    }
    return nullptr;
}

void Write(void** slot, void* value)
{
    DWORD was = 0;
    VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &was);
    InterlockedExchangePointer(slot, value);
    VirtualProtect(slot, sizeof(*slot), was, &was);
}

std::atomic<DWORD> g_talliedThread{0};
std::atomic<DWORD> g_askedMs{0};
VOID(WINAPI* g_sleep)(DWORD) = nullptr;

VOID WINAPI TalliedSleep(DWORD ms)
{
    if (GetCurrentThreadId() == g_talliedThread)
        g_askedMs += ms;
    g_sleep(ms);
}

// GDI+'s decoding entry points all take a source and give back an object: (source, result) -> status.
using DecodeCall = int(WINAPI*)(void*, void**);
std::atomic<int> g_decodes{0};
DecodeCall g_decoders[4] = {};

// Each index makes a function of its own, so TalliedDecode<2> knows to call g_decoders[2].
template<int I> int WINAPI TalliedDecode(void* source, void** result)
{
    ++g_decodes;
    return g_decoders[I](source, result);
}

}

ImportSwap::ImportSwap(const char* dll, const char* function, void* replacement) : m_slot(FindSlot(dll, function))
{
    if (!m_slot)
        return;
    m_original = *m_slot;
    Write(m_slot, replacement);
}

ImportSwap::~ImportSwap()
{
    if (m_slot)
        Write(m_slot, m_original);
}

SleepTally::SleepTally() : m_swap("kernel32.dll", "Sleep", reinterpret_cast<void*>(&TalliedSleep))
{
    g_sleep = m_swap.Original<VOID(WINAPI*)(DWORD)>();
    g_askedMs = 0;
    g_talliedThread = GetCurrentThreadId();
}

SleepTally::~SleepTally()
{
    // Runs before m_swap restores the slot; g_sleep stays set for calls that still come through
    // the wrapper.
    g_talliedThread = 0;
}

DWORD SleepTally::AskedMs() const
{
    return g_askedMs;
}

DecodeTally::DecodeTally()
    : m_fromStream("gdiplus.dll", "GdipCreateBitmapFromStream", reinterpret_cast<void*>(&TalliedDecode<0>)),
      m_fromFile("gdiplus.dll", "GdipCreateBitmapFromFile", reinterpret_cast<void*>(&TalliedDecode<1>)),
      m_imageFromStream("gdiplus.dll", "GdipLoadImageFromStream", reinterpret_cast<void*>(&TalliedDecode<2>)),
      m_imageFromFile("gdiplus.dll", "GdipLoadImageFromFile", reinterpret_cast<void*>(&TalliedDecode<3>))
{
    // The order must match the template indices above, or a wrapper would call another function's
    // original.
    const ImportSwap* swaps[] = {&m_fromStream, &m_fromFile, &m_imageFromStream, &m_imageFromFile};
    for (int i = 0; i < 4; ++i) {
        if (swaps[i]->Ok())
            g_decoders[i] = swaps[i]->Original<DecodeCall>();
    }
    g_decodes = 0;
}

bool DecodeTally::Ok() const
{
    // One import is enough, so true does not mean that all four are watched.
    return m_fromStream.Ok() || m_fromFile.Ok() || m_imageFromStream.Ok() || m_imageFromFile.Ok();
}

int DecodeTally::Calls() const
{
    return g_decodes;
}

} // namespace TestSupport
