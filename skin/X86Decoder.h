#pragma once

// The length of one x86 or x64 instruction, and whether it refers to its own address (a relative branch
// or call, a RIP-relative operand), so that the inline hooks can copy a function's first instructions
// elsewhere. It knows the instructions compilers put in function prologues and a little more; anything
// else is reported as unknown, and the hook refuses the function rather than guess.

#include <cstddef>
#include <cstdint>

namespace SkinLib {

struct X86Instruction {
    enum Kind {
        kPlain, // position-independent, copied as it is
        kRelative32, // E8/E9/0F 8x with a 32-bit displacement from the next instruction
        kRipRelative, // x64 memory operand relative to the next instruction
        kRelative8, // short branch: cannot be moved
        kReturn, // the function ends here
        kUnknown,
    };
    Kind kind = kUnknown;
    size_t length = 0;
    // Offset of the 32-bit displacement inside the instruction (kRelative32, kRipRelative).
    size_t displacementOffset = 0;
};

// Decodes the instruction at `code` (at least 15 readable bytes) in 64-bit mode or in 32-bit mode.
X86Instruction DecodeX86Instruction(const uint8_t* code, bool x64);

} // namespace SkinLib
