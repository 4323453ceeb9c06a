/*
 * Encodes command reports and decodes card reports as stateless byte arithmetic; the decoders
 * check no length, so callers must supply at least six bytes.
 */
#include "cardreader/CardReports.h"

#include <algorithm>
#include <cstdint>

namespace CardReports {

std::vector<BYTE> BuildCommand(BYTE command, BYTE argument, DWORD outputReportLength)
{
    // A length of 0 still gives 9 bytes; 33 gives 33.
    std::vector<BYTE> report(std::max(outputReportLength, kCommandReportLength), 0);
    report[1] = command;
    report[2] = argument;
    return report;
}

int CardNumber(const BYTE* report)
{
    // Widening each byte first keeps the shift by 24 out of the sign bit of int.
    const std::uint32_t number = static_cast<std::uint32_t>(report[1]) | (static_cast<std::uint32_t>(report[2]) << 8) |
        (static_cast<std::uint32_t>(report[3]) << 16) | (static_cast<std::uint32_t>(report[4]) << 24);
    return static_cast<int>(number);
}

int KeyCode(const BYTE* report)
{
    return report[5] & 0x0F;
}

float BatteryVolts(const BYTE* report)
{
    // A byte 5 of 0xFF counts as 254 units, about 3.586 V.
    const double volts = static_cast<double>(report[5] & 0xFE) * kVoltsPerUnit;
    return static_cast<float>(volts);
}

} // namespace CardReports
