/*
 * Measures one x86 or x64 instruction by walking its bytes in order: prefixes, REX, opcode, ModRM
 * with SIB and displacement, then the immediate. DecodeX86Instruction handles the prefixes and
 * one-byte opcodes and hands opcodes after 0x0F to DecodeTwoByte; both use ModRmLength for the
 * operand. The functions share no state, and offsets are counted from the first prefix byte. A
 * result of kUnknown has length 0, so a caller adding up lengths must check the kind first.
 */
#include "skin/X86Decoder.h"

namespace SkinLib {

namespace {

bool IsLegacyPrefix(uint8_t byte)
{
    switch (byte) {
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x26:
    case 0x64:
    case 0x65:
        return true;
    default:
        return false;
    }
}

// Length of the ModRM byte with its SIB and displacement; sets `ripRelative` and the displacement's
// offset from the ModRM byte. 0 for 16-bit addressing, which the decoder does not take.
size_t ModRmLength(const uint8_t* modrm, bool x64, bool addressSize16, bool& ripRelative, size_t& dispOffset)
{
    // A ModRM byte alone already counts as 1, so 0 is free to mean refusal. The test comes before
    // mod is read, so register forms are refused too.
    if (addressSize16)
        return 0;
    const uint8_t mod = modrm[0] >> 6;
    const uint8_t rm = modrm[0] & 7;
    ripRelative = false;
    size_t length = 1;
    // A register operand has neither SIB nor displacement.
    if (mod == 3)
        return length;
    // An rm of 4 means that a SIB byte follows. With mod 0 and a SIB base of 5 there is no base
    // register but a 32-bit displacement: 1 + 1 + 4 = 6 bytes, displacement at offset 2.
    if (rm == 4) {
        const uint8_t base = modrm[1] & 7;
        length += 1;
        if (mod == 0 && base == 5) {
            dispOffset = length;
            return length + 4;
        }
    } else if (mod == 0 && rm == 5) {
        // The same encoding is an absolute address in 32-bit mode and relative to the next
        // instruction in 64-bit mode.
        ripRelative = x64;
        dispOffset = length;
        return length + 4;
    }
    // An 8-bit displacement leaves dispOffset alone; callers use that offset only when ripRelative
    // is set.
    if (mod == 1)
        return length + 1;
    if (mod == 2) {
        dispOffset = length;
        return length + 4;
    }
    return length;
}

bool InRange(uint8_t value, uint8_t low, uint8_t high)
{
    return value >= low && value <= high;
}

// One-byte opcodes with a ModRM byte; `immediate` gets the size of their immediate (-1: operand size).
bool OneByteModRm(uint8_t op, bool x64, int& immediate)
{
    // Cleared first, so that opcodes without an immediate need not set it.
    immediate = 0;
    if ((op & 0xC4) == 0x00 && (op & 0x07) <= 3)
        return true; // 00-03, 08-0B, ... 38-3B
    switch (op) {
    case 0x63:
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x87:
    case 0x88:
    case 0x89:
    case 0x8A:
    case 0x8B:
    case 0x8C:
    case 0x8D:
    case 0x8E:
    case 0x8F:
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
    case 0xFE:
    case 0xFF:
        return true;
    // In 64-bit mode this byte does not start the 32-bit mode instruction, so it is left to end as
    // unknown.
    case 0x62:
        return !x64;
    case 0x6B:
    case 0x80:
    case 0x83:
    case 0xC0:
    case 0xC1:
    case 0xC6:
        immediate = 1;
        return true;
    case 0x82:
        immediate = 1;
        return !x64;
    case 0x69:
    case 0x81:
    case 0xC7:
        immediate = -1;
        return true;
    default:
        return false;
    }
}

X86Instruction Result(X86Instruction::Kind kind, size_t length, size_t displacementOffset = 0)
{
    X86Instruction instruction;
    instruction.kind = kind;
    instruction.length = length;
    instruction.displacementOffset = displacementOffset;
    return instruction;
}

// `start` is the index of the 0x0F byte, so prefixes before it are included in the length and the
// displacement offset.
X86Instruction DecodeTwoByte(const uint8_t* code, size_t start, bool x64, bool addr16)
{
    const uint8_t op = code[start + 1];
    size_t position = start + 2;
    // Near conditional jumps: without prefixes, 0F 84 and its displacement give length 6 and
    // displacement offset 2.
    if (InRange(op, 0x80, 0x8F))
        return Result(X86Instruction::kRelative32, position + 4, position);
    switch (op) {
    case 0x05:
    case 0x0B:
    case 0x31:
    case 0xA2:
        return Result(X86Instruction::kPlain, position);
    default:
        break;
    }
    int immediate = 0;
    bool modrm = false;
    // 0x38 and 0x3A are escapes to three-byte opcodes. One more byte is skipped to reach ModRM,
    // and the 0x3A group also ends in an 8-bit immediate.
    if (op == 0x38) {
        position += 1;
        modrm = true;
    } else if (op == 0x3A) {
        position += 1;
        modrm = true;
        // For example 0F 1F 44 00 00 has its ModRM byte at 2, which with SIB and 8-bit
        // displacement takes 3 bytes, so the length is 5.
        immediate = 1;
    } else if (op == 0x1F || InRange(op, 0x10, 0x17) || InRange(op, 0x28, 0x2F) || InRange(op, 0x40, 0x6F) ||
               InRange(op, 0x74, 0x7F) || InRange(op, 0x90, 0x9F) || op == 0xA3 || op == 0xAB || op == 0xAF ||
               InRange(op, 0xB0, 0xB1) || InRange(op, 0xB6, 0xB7) || InRange(op, 0xBE, 0xC1) || op == 0xC3 ||
               InRange(op, 0xC7, 0xC7) || InRange(op, 0xD0, 0xFE)) {
        modrm = true;
    } else if (InRange(op, 0x70, 0x73) || op == 0xA4 || op == 0xAC || op == 0xBA || op == 0xC2 ||
               InRange(op, 0xC4, 0xC6)) {
        modrm = true;
        immediate = 1;
    }
    if (!modrm)
        return Result(X86Instruction::kUnknown, 0);
    bool rip = false;
    size_t dispOffset = 0;
    const size_t modrmLength = ModRmLength(code + position, x64, addr16, rip, dispOffset);
    if (modrmLength == 0)
        return Result(X86Instruction::kUnknown, 0);
    // The immediate has to be counted even for a RIP-relative operand, because its displacement is
    // measured from the end of the whole instruction.
    const size_t length = position + modrmLength + static_cast<size_t>(immediate);
    return rip ? Result(X86Instruction::kRipRelative, length, position + dispOffset)
               : Result(X86Instruction::kPlain, length);
}

} // namespace

X86Instruction DecodeX86Instruction(const uint8_t* code, bool x64)
{
    size_t position = 0;
    bool operand16 = false;
    bool address16 = false;
    // At most 14 prefixes are taken, so the scan ends even on a buffer full of prefix bytes.
    while (position < 14 && IsLegacyPrefix(code[position])) {
        if (code[position] == 0x66)
            operand16 = true;
        // In 64-bit mode 0x67 selects 32-bit addressing, which has the same ModRM layout and
        // length; only in 32-bit mode does it mean 16-bit addressing.
        if (code[position] == 0x67)
            address16 = !x64;
        ++position;
    }
    bool rexW = false;
    // REX is looked for after the legacy prefixes because it must stand directly before the
    // opcode. In 32-bit mode these bytes are instructions of their own, taken further down.
    if (x64 && InRange(code[position], 0x40, 0x4F)) {
        rexW = (code[position] & 0x08) != 0;
        ++position;
    }
    const uint8_t op = code[position];
    const size_t operandImmediate = operand16 ? 2 : 4;

    if (op == 0x0F)
        return DecodeTwoByte(code, position, x64, address16);

    int immediate = 0;
    if (OneByteModRm(op, x64, immediate)) {
        const size_t modrmStart = position + 1;
        bool rip = false;
        size_t dispOffset = 0;
        const size_t modrmLength = ModRmLength(code + modrmStart, x64, address16, rip, dispOffset);
        if (modrmLength == 0)
            return Result(X86Instruction::kUnknown, 0);
        // The immediate follows the operand size and not REX.W: 48 81 EC with a 32-bit value is 2
        // + 1 + 4 = 7 bytes, while 66 C7 00 with a 16-bit value is 2 + 1 + 2 = 5.
        const size_t immediateLength = immediate == -1 ? operandImmediate : static_cast<size_t>(immediate);
        const size_t length = modrmStart + modrmLength + immediateLength;
        // 48 8B 05 with its displacement gives length 7 and displacement offset 3: ModRM is at 2
        // and the displacement one byte later.
        return rip ? Result(X86Instruction::kRipRelative, length, modrmStart + dispOffset)
                   : Result(X86Instruction::kPlain, length);
    }
    // TEST r/m, imm (F6 /0 and /1, F7 /0 and /1) is the only form of F6 and F7 with an immediate.
    if (op == 0xF6 || op == 0xF7) {
        // The reg field of ModRM selects the operation here: F7 C1 has reg 0 and takes 2 + 4 = 6
        // bytes, F7 D8 has reg 3 and takes 2.
        const uint8_t reg = (code[position + 1] >> 3) & 7;
        const size_t immediateLength = reg <= 1 ? (op == 0xF6 ? 1 : operandImmediate) : 0;
        bool rip = false;
        size_t dispOffset = 0;
        const size_t modrmLength = ModRmLength(code + position + 1, x64, address16, rip, dispOffset);
        if (modrmLength == 0)
            return Result(X86Instruction::kUnknown, 0);
        const size_t length = position + 1 + modrmLength + immediateLength;
        return rip ? Result(X86Instruction::kRipRelative, length, position + 1 + dispOffset)
                   : Result(X86Instruction::kPlain, length);
    }

    const size_t next = position + 1;
    if (InRange(op, 0x50, 0x5F) || InRange(op, 0x90, 0x99) || op == 0x9C || op == 0x9D || op == 0xC9 || op == 0xCC ||
        op == 0xF4 || op == 0xFC || op == 0xFD || (!x64 && InRange(op, 0x40, 0x4F)))
        return Result(X86Instruction::kPlain, next);
    if (op == 0xC3)
        return Result(X86Instruction::kReturn, next);
    // This return carries a 16-bit count of stack bytes to drop.
    if (op == 0xC2)
        return Result(X86Instruction::kReturn, next + 2);
    if ((op & 0xC7) == 0x04 || op == 0x6A || op == 0xA8 || InRange(op, 0xB0, 0xB7) || op == 0xCD)
        return Result(X86Instruction::kPlain, next + 1); // ALU AL, imm8 and the like
    if ((op & 0xC7) == 0x05 || op == 0x68 || op == 0xA9)
        return Result(X86Instruction::kPlain, next + operandImmediate);
    // With REX.W this is the one form here with a full 64-bit immediate: 48 B8 and its value take
    // 2 + 8 = 10 bytes.
    if (InRange(op, 0xB8, 0xBF))
        return Result(X86Instruction::kPlain, next + (rexW ? 8 : operandImmediate));
    if (op == 0xE8 || op == 0xE9)
        return Result(X86Instruction::kRelative32, next + 4, next);
    if (InRange(op, 0x70, 0x7F) || op == 0xEB || InRange(op, 0xE0, 0xE3))
        return Result(X86Instruction::kRelative8, next + 1);
    return Result(X86Instruction::kUnknown, 0);
}

} // namespace SkinLib
