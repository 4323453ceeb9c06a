/*
 * Redirects a function by overwriting its first five bytes with a jump, while the displaced
 * instructions stay runnable elsewhere. Create decodes and relocates them and prepares the jump
 * but leaves the target untouched; Enable and Disable then only write m_patch or m_original over
 * it. One block near the target holds the moved instructions, the jump back and, on x64, the relay
 * to the detour, so it must exist for as long as the jump is in place.
 */
#include "skin/InlineHook.h"

#include "skin/X86Decoder.h"

#include <cstring>

namespace SkinLib {

namespace {

constexpr bool kX64 = sizeof(void*) == 8;
// The jump written over the target: E9 and a 32-bit displacement.
constexpr size_t kPatchSize = 5;
// An absolute jump through the address that follows it: FF 25 00000000 and the 64-bit address.
constexpr size_t kAbsoluteJumpSize = 14;
// Each hook takes a block of its own; the trampoline and the relay fill only a small part of it.
constexpr size_t kBlockSize = 4096;
// How far the trampoline may lie from the target for 32-bit displacements to reach both ways.
constexpr uintptr_t kReach = 0x7FF00000;

// The zero displacement makes the processor read the address right behind the opcode, so the jump
// reaches any place and changes no register.
void WriteAbsoluteJump(uint8_t* at, const void* destination)
{
    const uint8_t opcode[6] = {0xFF, 0x25, 0, 0, 0, 0};
    std::memcpy(at, opcode, sizeof(opcode));
    const uint64_t address = reinterpret_cast<uintptr_t>(destination);
    std::memcpy(at + 6, &address, sizeof(address));
}

// `from` is the end of the instruction, where the processor counts from. The distance is taken in
// 64 bits, so one that does not fit in 32 is refused instead of cut off.
bool Displacement(const uint8_t* from, const void* to, int32_t& result)
{
    const int64_t distance =
        static_cast<int64_t>(reinterpret_cast<intptr_t>(to)) - static_cast<int64_t>(reinterpret_cast<intptr_t>(from));
    if (distance < INT32_MIN || distance > INT32_MAX)
        return false;
    result = static_cast<int32_t>(distance);
    return true;
}

uint8_t* TryAllocate(uintptr_t address)
{
    return static_cast<uint8_t*>(
        ::VirtualAlloc(reinterpret_cast<void*>(address), kBlockSize, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
}

// Executable memory that 32-bit displacements from `target` can reach: below it first, then above.
uint8_t* AllocateNear(const uint8_t* target)
{
    // Address 0 leaves the choice of place to the system.
    if (!kX64)
        return TryAllocate(0);
    SYSTEM_INFO system = {};
    ::GetSystemInfo(&system);
    const uintptr_t granularity = system.dwAllocationGranularity;
    const uintptr_t minimum = reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress);
    const uintptr_t maximum = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress);
    // VirtualAlloc reserves at multiples of the granularity, so the search moves on that grid.
    const uintptr_t origin = reinterpret_cast<uintptr_t>(target) & ~(granularity - 1);
    const uintptr_t low = origin > minimum + kReach ? origin - kReach : minimum + granularity;
    const uintptr_t high = maximum - origin > kReach ? origin + kReach : maximum;

    // The bound is checked before the subtraction, so the address stays above `low` and cannot
    // wrap below zero.
    for (uintptr_t address = origin; address > low + granularity;) {
        address -= granularity;
        MEMORY_BASIC_INFORMATION info = {};
        if (::VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof(info)) == 0)
            break;
        if (info.State == MEM_FREE) {
            if (uint8_t* block = TryAllocate(address))
                return block;
        } else if (info.AllocationBase != nullptr) {
            // Jumps to the start of the occupied allocation; the next round's subtraction then
            // lands just below it, without probing each step inside.
            address = reinterpret_cast<uintptr_t>(info.AllocationBase) & ~(granularity - 1);
        }
    }
    for (uintptr_t address = origin + granularity; address < high;) {
        MEMORY_BASIC_INFORMATION info = {};
        if (::VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof(info)) == 0)
            break;
        if (info.State == MEM_FREE) {
            if (uint8_t* block = TryAllocate(address))
                return block;
            address += granularity;
        } else {
            const uintptr_t end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
            // Rounds the region's end up to the grid: with granularity 0x10000, an end of
            // 0x12345000 gives 0x12350000.
            address = (end + granularity - 1) & ~(granularity - 1);
        }
    }
    return nullptr;
}

} // namespace

void* FollowJumpStubs(void* function)
{
    static const uint8_t kPad64[8] = {0x48, 0x8D, 0xA4, 0x24, 0x00, 0x00, 0x00, 0x00};
    static const uint8_t kPad32[2] = {0x8B, 0xFF};
    uint8_t* code = static_cast<uint8_t*>(function);
    // The hop limit ends the walk even when stubs jump in a circle. A pad with no jump behind it
    // is not skipped, since `code` moves only when a jump is followed.
    for (int hop = 0; code != nullptr && hop < 4; ++hop) {
        uint8_t* jump = code;
        if (kX64 && std::memcmp(jump, kPad64, sizeof(kPad64)) == 0)
            jump += sizeof(kPad64);
        else if (!kX64 && std::memcmp(jump, kPad32, sizeof(kPad32)) == 0)
            jump += sizeof(kPad32);
        int32_t displacement = 0;
        if (jump[0] == 0xFF && jump[1] == 0x25) {
            std::memcpy(&displacement, jump + 2, sizeof(displacement));
            // x64: the address lies relative to the next instruction; i686: it is absolute.
            uint8_t* slot = kX64
                ? jump + 6 + displacement
                : reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(displacement)));
            uint8_t* destination = nullptr;
            std::memcpy(&destination, slot, sizeof(destination));
            code = destination;
        } else if (jump[0] == 0xE9) {
            std::memcpy(&displacement, jump + 1, sizeof(displacement));
            // The displacement counts from the end of the five-byte jump: a jump at 0x1000 with
            // displacement 0x20 leads to 0x1025.
            code = jump + 5 + displacement;
        } else {
            break;
        }
    }
    return code;
}

InlineHook::~InlineHook()
{
    Release();
}

bool InlineHook::Fail(const std::wstring& reason)
{
    m_error = reason;
    Release();
    return false;
}

// The jump must come off the target before the block is freed, because on x64 it leads into the
// relay there, and the detour may still call the trampoline.
void InlineHook::Release()
{
    if (m_enabled)
        Disable();
    if (m_block != nullptr)
        ::VirtualFree(m_block, 0, MEM_RELEASE);
    m_block = nullptr;
    m_trampoline = nullptr;
    m_patch.clear();
}

bool InlineHook::Create(void* target, void* detour)
{
    if (m_trampoline != nullptr)
        return Fail(L"the hook is already created");
    if (target == nullptr || detour == nullptr)
        return Fail(L"no function or no detour");
    m_target = static_cast<uint8_t*>(target);
    m_detour = detour;
    m_block = AllocateNear(m_target);
    if (m_block == nullptr)
        return Fail(L"no executable memory within reach of the function");

    uint8_t* out = m_block;
    size_t copied = 0;
    // Only whole instructions can move, so more than five bytes may be copied: lengths 1, 3 and 4
    // give 8, and the trampoline resumes at offset 8.
    while (copied < kPatchSize) {
        const uint8_t* source = m_target + copied;
        const X86Instruction instruction = DecodeX86Instruction(source, kX64);
        const std::wstring where = L" at offset " + std::to_wstring(copied);
        switch (instruction.kind) {
        case X86Instruction::kUnknown:
            return Fail(L"unknown instruction" + where);
        case X86Instruction::kRelative8:
            return Fail(L"short branch" + where);
        case X86Instruction::kReturn:
            return Fail(L"the function returns" + where + L", before the jump would fit");
        default:
            break;
        }
        std::memcpy(out, source, instruction.length);
        // An operand relative to its own position must be recomputed for the copy. With length 5
        // and displacement 0x100 at 0x1000 it means 0x1105; copied to 0x3000 it becomes 0x1105 -
        // 0x3005 = -0x1F00.
        if (instruction.kind == X86Instruction::kRelative32 || instruction.kind == X86Instruction::kRipRelative) {
            int32_t displacement = 0;
            std::memcpy(&displacement, source + instruction.displacementOffset, sizeof(displacement));
            const uint8_t* destination = source + instruction.length + displacement;
            int32_t moved = 0;
            if (!Displacement(out + instruction.length, destination, moved))
                return Fail(L"relative operand out of reach" + where);
            std::memcpy(out + instruction.displacementOffset, &moved, sizeof(moved));
        }
        out += instruction.length;
        copied += instruction.length;
    }

    // Back to the rest of the function.
    int32_t back = 0;
    if (kX64) {
        WriteAbsoluteJump(out, m_target + copied);
        out += kAbsoluteJumpSize;
    } else {
        *out = 0xE9;
        Displacement(out + kPatchSize, m_target + copied, back);
        std::memcpy(out + 1, &back, sizeof(back));
        out += kPatchSize;
    }

    // The jump over the target goes to the detour, through a relay next to the trampoline on x64,
    // where the detour may lie out of reach.
    const void* jumpTo = m_detour;
    if (kX64) {
        WriteAbsoluteJump(out, m_detour);
        jumpTo = out;
    }
    int32_t toDetour = 0;
    if (!Displacement(m_target + kPatchSize, jumpTo, toDetour))
        return Fail(L"detour out of reach");
    m_patch.assign(kPatchSize, 0);
    m_patch[0] = 0xE9;
    std::memcpy(m_patch.data() + 1, &toDetour, sizeof(toDetour));
    // Saved while the target is still unpatched; Disable writes these bytes back.
    m_original.assign(m_target, m_target + kPatchSize);
    // Set last, so IsCreated is true only once the block, the patch and the saved bytes are all
    // ready.
    m_trampoline = m_block;
    ::FlushInstructionCache(::GetCurrentProcess(), m_block, kBlockSize);
    m_error.clear();
    return true;
}

// The page stays executable while it is writable, as other code on it may be running. Afterwards
// the old protection returns, and the flush keeps the processor from running stale instructions.
bool InlineHook::WriteCode(void* address, const void* bytes, size_t size)
{
    DWORD oldProtect = 0;
    if (!::VirtualProtect(address, size, PAGE_EXECUTE_READWRITE, &oldProtect)) {
        m_error = L"the function's code cannot be made writable";
        return false;
    }
    std::memcpy(address, bytes, size);
    ::VirtualProtect(address, size, oldProtect, &oldProtect);
    ::FlushInstructionCache(::GetCurrentProcess(), address, size);
    return true;
}

bool InlineHook::Enable()
{
    if (m_trampoline == nullptr)
        return false;
    if (m_enabled)
        return true;
    m_enabled = WriteCode(m_target, m_patch.data(), m_patch.size());
    return m_enabled;
}

bool InlineHook::Disable()
{
    if (!m_enabled)
        return true;
    // After a failed write the hook still counts as enabled, so Disable can be tried again.
    if (!WriteCode(m_target, m_original.data(), m_original.size()))
        return false;
    m_enabled = false;
    return true;
}

} // namespace SkinLib
