#pragma once

// A small inline hook: the first instructions of a function are copied into a trampoline (which then
// jumps back to the rest of the function) and replaced by a jump to a detour; the detour reaches the
// original behaviour through the trampoline. Works for i686 and x86_64 code. A function whose first
// instructions cannot be moved (a short branch, a return, an instruction the decoder does not know, a
// displacement out of reach) is refused with a reason, never patched blindly.
//
// Patching assumes no other thread runs the patched bytes at that moment: hooks are switched at
// start-up and at exit.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace SkinLib {

// The function a chain of jump stubs leads to: an optional hot-patch pad ("mov edi, edi", or the 8-byte
// "lea rsp, [rsp]" on x64) followed by an indirect or relative jump is followed to its destination.
// Some systems export a function as such a stub while their own libraries call the destination
// directly; hooking the destination catches every caller.
void* FollowJumpStubs(void* function);

class InlineHook {
public:
    InlineHook() = default;
    // Restores the original bytes and frees the trampoline.
    ~InlineHook();

    InlineHook(const InlineHook&) = delete;
    InlineHook& operator=(const InlineHook&) = delete;

    // Builds the trampoline for `target` without patching it. False (and Error() says why) when the
    // prologue cannot be relocated.
    bool Create(void* target, void* detour);
    // Writes or removes the jump; true when the hook is in the asked state afterwards.
    bool Enable();
    bool Disable();

    bool IsCreated() const { return m_trampoline != nullptr; }
    bool IsEnabled() const { return m_enabled; }
    // Calls the original function.
    void* Trampoline() const { return m_trampoline; }
    void* Target() const { return m_target; }
    // The bytes the jump replaces, as they were before Create.
    const std::vector<uint8_t>& OriginalBytes() const { return m_original; }
    const std::wstring& Error() const { return m_error; }

private:
    bool Fail(const std::wstring& reason);
    void Release();
    bool WriteCode(void* address, const void* bytes, size_t size);

    uint8_t* m_target = nullptr;
    void* m_detour = nullptr;
    uint8_t* m_block = nullptr;
    uint8_t* m_trampoline = nullptr;
    // The jump written over the target: to the detour, through a relay in the block on x64.
    std::vector<uint8_t> m_patch;
    std::vector<uint8_t> m_original;
    bool m_enabled = false;
    std::wstring m_error;
};

} // namespace SkinLib
