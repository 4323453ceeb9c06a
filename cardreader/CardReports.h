#pragma once

// The receiver's report formats: the 9-byte command output report and the card input report.

#include <windows.h>

#include <vector>

namespace CardReports {

constexpr BYTE kCommandSetRunMode = 0x01;
constexpr BYTE kCommandSetUpdateMode = 0x04;
constexpr BYTE kUpdateModeArgument = 0xA5;

// Report id and 8 data bytes: a command counts as sent only when exactly this much went out.
constexpr DWORD kCommandReportLength = 9;

// Input reports are read into a buffer of this size; a card report needs at least kMinCardReport bytes.
constexpr DWORD kInputBufferLength = 32;
constexpr DWORD kMinCardReport = 6;

// Volts per unit of the battery byte (3.6 V full scale in 255 steps). The value is one unit in the last
// place below 3.6 / 255 and is kept exactly so, so that readings match to the last digit of a float.
constexpr double kVoltsPerUnit = 0.014117647058823528;

// {0x00, command, argument, 0...}, as long as the device's output report but never shorter than a
// command report, so that the command bytes always fit.
std::vector<BYTE> BuildCommand(BYTE command, BYTE argument, DWORD outputReportLength);

// Bytes 1-4, unsigned little-endian, carried in an int as the program expects (high bit set gives a
// negative value).
int CardNumber(const BYTE* report);

// Low four bits of byte 5.
int KeyCode(const BYTE* report);

// Byte 5 with bit 0 cleared, in units of kVoltsPerUnit, computed in double and rounded to float.
float BatteryVolts(const BYTE* report);

} // namespace CardReports
