/*
 * Checks InlineHook and FollowJumpStubs on short machine-code functions written by hand into
 * executable memory. A hook is created from a CodeBuffer to Detour; once enabled, the function
 * must return Detour's 7 while the trampoline still gives the original result. Bytes copied
 * beforehand are compared later to show when the code is patched and restored. A buffer is
 * declared before the hook on it, so the hook is destroyed while the memory it patches is still
 * mapped.
 */
#include "skin/InlineHook.h"

#include "framework/CString.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

using SkinLib::InlineHook;

namespace {

// Executable memory holding hand-written code, released at the end of the test.
class CodeBuffer {
public:
    explicit CodeBuffer(const std::vector<uint8_t>& code)
    {
        m_memory =
            static_cast<uint8_t*>(::VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
        // 0xCC is the breakpoint instruction: execution that runs past the given bytes stops at
        // once instead of going on through zeros.
        std::memset(m_memory, 0xCC, 4096);
        std::memcpy(m_memory, code.data(), code.size());
    }
    ~CodeBuffer() { ::VirtualFree(m_memory, 0, MEM_RELEASE); }

    uint8_t* Get() const { return m_memory; }
    std::vector<uint8_t> Bytes(size_t count) const { return std::vector<uint8_t>(m_memory, m_memory + count); }

private:
    uint8_t* m_memory;
};

int Detour()
{
    return 7;
}

using IntFunction = int (*)();

} // namespace

TEST(InlineHookTest, PatchesCallsThroughTheTrampolineAndRestores)
{
    // mov eax, 42; ret
    CodeBuffer code({0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3});
    const std::vector<uint8_t> original = code.Bytes(6);
    auto function = reinterpret_cast<IntFunction>(code.Get());
    InlineHook hook;
    ASSERT_TRUE(hook.Create(code.Get(), reinterpret_cast<void*>(Detour)))
        << Win32xx::CString(hook.Error().c_str()).ToAnsi();
    EXPECT_EQ(original, code.Bytes(6)) << "nothing is patched before Enable";
    ASSERT_TRUE(hook.Enable());
    // 0xE9 is the opcode of the five-byte relative jump that leads to Detour.
    EXPECT_EQ(0xE9, code.Get()[0]);
    EXPECT_EQ(7, function());
    EXPECT_EQ(42, reinterpret_cast<IntFunction>(hook.Trampoline())());
    ASSERT_TRUE(hook.Disable());
    EXPECT_EQ(original, code.Bytes(6));
    EXPECT_EQ(42, function());
    ASSERT_TRUE(hook.Enable());
    EXPECT_EQ(7, function());
}

TEST(InlineHookTest, ReleasingTheHookRestoresTheFunction)
{
    CodeBuffer code({0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3});
    const std::vector<uint8_t> original = code.Bytes(6);
    {
        // The inner scope ends the hook's life before the buffer's. Disable is not called, so the
        // destructor alone has to put the bytes back.
        InlineHook hook;
        ASSERT_TRUE(hook.Create(code.Get(), reinterpret_cast<void*>(Detour)));
        ASSERT_TRUE(hook.Enable());
    }
    EXPECT_EQ(original, code.Bytes(6));
    EXPECT_EQ(42, reinterpret_cast<IntFunction>(code.Get())());
}

#if defined(_WIN64)
TEST(InlineHookTest, RelocatesRipRelativeOperands)
{
    // mov rax, [rip + 0x39] (the quadword at offset 64); ret
    std::vector<uint8_t> bytes = {0x48, 0x8B, 0x05, 0x39, 0x00, 0x00, 0x00, 0xC3};
    CodeBuffer code(bytes);
    const uint64_t value = 0x1122334455667788ULL;
    // The displacement counts from the end of the seven-byte mov: 7 + 0x39 (57) = 64. The
    // trampoline lies at another address, so the same displacement copied unchanged would read
    // some other place.
    std::memcpy(code.Get() + 64, &value, sizeof(value));
    using QwordFunction = uint64_t (*)();
    InlineHook hook;
    ASSERT_TRUE(hook.Create(code.Get(), reinterpret_cast<void*>(Detour)));
    ASSERT_TRUE(hook.Enable());
    EXPECT_EQ(value, reinterpret_cast<QwordFunction>(hook.Trampoline())());
}
#endif

TEST(InlineHookTest, RefusesProloguesItCannotMove)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
    };
    // The jump needs five bytes. In the second case the branch starts at offset 2, inside them; in
    // the third the function ends after three.
    const Case cases[] = {
        {"short jump first", {0xEB, 0x03, 0x90, 0x90, 0x90, 0xC3}},
        {"short conditional branch inside the patch", {0x85, 0xC9, 0x74, 0x01, 0xC3, 0xC3}},
        {"function shorter than the jump", {0x31, 0xC0, 0xC3}},
        {"unknown instruction", {0xE4, 0x60, 0x90, 0x90, 0x90, 0xC3}},
    };
    for (const Case& test : cases) {
        CodeBuffer code(test.code);
        const std::vector<uint8_t> before = code.Bytes(8);
        InlineHook hook;
        EXPECT_FALSE(hook.Create(code.Get(), reinterpret_cast<void*>(Detour))) << test.what;
        EXPECT_FALSE(hook.Error().empty()) << test.what;
        EXPECT_FALSE(hook.Enable()) << test.what;
        EXPECT_EQ(before, code.Bytes(8)) << test.what;
    }
}

TEST(InlineHookTest, FollowsJumpStubsToTheirDestination)
{
    CodeBuffer destination({0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3});
    // A relative jump to the destination.
    CodeBuffer relative({0xE9, 0, 0, 0, 0});
    // A relative jump counts from the end of its own five bytes, hence the + 5.
    const int32_t distance = static_cast<int32_t>(destination.Get() - (relative.Get() + 5));
    std::memcpy(relative.Get() + 1, &distance, sizeof(distance));
    EXPECT_EQ(destination.Get(), SkinLib::FollowJumpStubs(relative.Get()));
#if defined(_WIN64)
    // The hot-patch pad, then jmp [rip+0] with the address right after it, leading to the relative stub.
    CodeBuffer indirect({0x48, 0x8D, 0xA4, 0x24, 0, 0, 0, 0, 0xFF, 0x25, 0, 0, 0, 0});
    uint8_t* address = relative.Get();
    // The pad takes 8 bytes and the jump 6, so [rip+0] means offset 14. Reaching the destination
    // from here takes two jumps, first the indirect and then the relative one.
    std::memcpy(indirect.Get() + 14, &address, sizeof(address));
    EXPECT_EQ(destination.Get(), SkinLib::FollowJumpStubs(indirect.Get()));
#endif
    EXPECT_EQ(destination.Get(), SkinLib::FollowJumpStubs(destination.Get())) << "not a stub";
}
