/*
 * Feeds single instructions, given as raw bytes, to DecodeX86Instruction and compares the kind,
 * length and displacement position it reports with a table. Each row names its mode, since the
 * same bytes can mean different things in 32-bit and 64-bit code. One test walks the table, pads
 * the row's bytes into a longer buffer and compares only the fields that carry meaning for the
 * row.
 */
#include "skin/X86Decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using SkinLib::DecodeX86Instruction;
using SkinLib::X86Instruction;

namespace {

struct DecodeCase {
    // Printed with a failed check, since one test covers the whole table and the row would
    // otherwise be unknown.
    const char* what;
    bool x64;
    std::vector<uint8_t> bytes;
    X86Instruction::Kind kind;
    // Counts prefix, opcode, operand bytes and immediate together. For the testb row that is 2 + 4
    // + 1 = 7.
    size_t length;
    // Byte index of the 4-byte displacement within the instruction: 3 in 48 8B 05, after prefix,
    // opcode and ModRM. It cannot be taken as length - 4, as the testb row has its displacement at
    // 2 and a length of 7.
    size_t displacementOffset;
};

// Prologues of USER32 functions as Windows and Wine build them, and the instructions the hook must refuse.
const DecodeCase kCases[] = {
    {"lea rsp,[rsp+0] (Wine's hot-patch pad)",
     true,
     {0x48, 0x8D, 0xA4, 0x24, 0, 0, 0, 0},
     X86Instruction::kPlain,
     8,
     0},
    {"mov r10,rcx", true, {0x4C, 0x8B, 0xD1}, X86Instruction::kPlain, 3, 0},
    {"mov eax,0x10ec", true, {0xB8, 0xEC, 0x10, 0, 0}, X86Instruction::kPlain, 5, 0},
    {"mov rax,imm64", true, {0x48, 0xB8, 1, 2, 3, 4, 5, 6, 7, 8}, X86Instruction::kPlain, 10, 0},
    {"push rdi", true, {0x57}, X86Instruction::kPlain, 1, 0},
    {"push r12", true, {0x41, 0x54}, X86Instruction::kPlain, 2, 0},
    {"sub rsp,0x58", true, {0x48, 0x83, 0xEC, 0x58}, X86Instruction::kPlain, 4, 0},
    {"sub rsp,0x158", true, {0x48, 0x81, 0xEC, 0x58, 0x01, 0, 0}, X86Instruction::kPlain, 7, 0},
    {"mov [rsp+8],rbx", true, {0x48, 0x89, 0x5C, 0x24, 0x08}, X86Instruction::kPlain, 5, 0},
    {"mov rax,[rip+x]", true, {0x48, 0x8B, 0x05, 0xD5, 0x6E, 0x04, 0}, X86Instruction::kRipRelative, 7, 3},
    {"testb $8,[rip+x]", true, {0xF6, 0x05, 0x96, 0xBC, 0x03, 0, 0x08}, X86Instruction::kRipRelative, 7, 2},
    {"jmp [rip+x]", true, {0xFF, 0x25, 0xC2, 0x1D, 0x03, 0}, X86Instruction::kRipRelative, 6, 2},
    {"test byte [abs],1", true, {0xF6, 0x04, 0x25, 0x08, 0x03, 0xFE, 0x7F, 0x01}, X86Instruction::kPlain, 8, 0},
    {"call rel32", true, {0xE8, 1, 2, 3, 4}, X86Instruction::kRelative32, 5, 1},
    {"jne rel32", true, {0x0F, 0x85, 1, 2, 3, 4}, X86Instruction::kRelative32, 6, 2},
    {"jne rel8", true, {0x75, 0x03}, X86Instruction::kRelative8, 2, 0},
    {"jmp rel8", true, {0xEB, 0x01}, X86Instruction::kRelative8, 2, 0},
    {"ret", true, {0xC3}, X86Instruction::kReturn, 1, 0},
    {"syscall", true, {0x0F, 0x05}, X86Instruction::kPlain, 2, 0},
    {"nop dword [rax+rax]", true, {0x0F, 0x1F, 0x44, 0, 0}, X86Instruction::kPlain, 5, 0},
    {"movaps [rsp+0x20],xmm6", true, {0x0F, 0x29, 0x74, 0x24, 0x20}, X86Instruction::kPlain, 5, 0},
    {"unknown (in al,dx)", true, {0xEC}, X86Instruction::kUnknown, 0, 0},
    {"mov edi,edi (hot-patch)", false, {0x8B, 0xFF}, X86Instruction::kPlain, 2, 0},
    {"push ebp", false, {0x55}, X86Instruction::kPlain, 1, 0},
    {"mov ebp,esp", false, {0x8B, 0xEC}, X86Instruction::kPlain, 2, 0},
    {"sub esp,0x10", false, {0x83, 0xEC, 0x10}, X86Instruction::kPlain, 3, 0},
    {"mov eax,[ebp+8]", false, {0x8B, 0x45, 0x08}, X86Instruction::kPlain, 3, 0},
    {"mov eax,[abs32] (not relative in 32-bit)", false, {0x8B, 0x05, 1, 2, 3, 4}, X86Instruction::kPlain, 6, 0},
    {"inc eax (a REX byte in 64-bit)", false, {0x40}, X86Instruction::kPlain, 1, 0},
    {"jmp rel32", false, {0xE9, 1, 2, 3, 4}, X86Instruction::kRelative32, 5, 1},
    {"ret 0x10", false, {0xC2, 0x10, 0}, X86Instruction::kReturn, 3, 0},
    {"16-bit addressing", false, {0x67, 0x8B, 0x07}, X86Instruction::kUnknown, 0, 0},
};

} // namespace

TEST(X86DecoderTest, DecodesPrologueInstructionsOfBothModes)
{
    for (const DecodeCase& test : kCases) {
        std::vector<uint8_t> code = test.bytes;
        // The padding gives the decoder 16 readable bytes even for a one-byte row, enough for the
        // longest x86 instruction of 15. The longest row has 10 bytes, so the resize only adds.
        code.resize(16, 0xCC);
        const X86Instruction instruction = DecodeX86Instruction(code.data(), test.x64);
        EXPECT_EQ(test.kind, instruction.kind) << test.what;
        // Refused instructions have their kind checked and nothing more; the length of 0 in their
        // rows is a filler.
        if (instruction.kind != X86Instruction::kUnknown) {
            EXPECT_EQ(test.length, instruction.length) << test.what;
        }
        // The rel8 rows are left out: they hold 0 here, although their displacement byte sits at
        // 1.
        if (test.kind == X86Instruction::kRelative32 || test.kind == X86Instruction::kRipRelative) {
            EXPECT_EQ(test.displacementOffset, instruction.displacementOffset) << test.what;
        }
    }
}
