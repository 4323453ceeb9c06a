#pragma once

// The frames between Velmora.dll and the device service (the frame itself: devicelink/DeviceFrame.h).

#include <cstddef>
#include <cstdint>
#include <string>

namespace Velmora {

// Client to service.
constexpr uint8_t kListDevices = 0x10; // no payload
constexpr uint8_t kOpenDevice = 0x11; // the device name
// Service to client.
constexpr uint8_t kDeviceList = 0x20; // names separated by '\n'
constexpr uint8_t kDeviceOpened = 0x21; // one byte: 1 opened, 0 unknown device
constexpr uint8_t kAnswer = 0x22; // card id, a zero byte, the answer

constexpr size_t kMaxPayload = 4096;
constexpr size_t kMaxNameLength = 64;
constexpr size_t kMaxCardIdLength = 32;
constexpr size_t kMaxAnswerLength = 64;

// A device name as the list may carry it: 1 to kMaxNameLength printable ASCII characters, no ';'.
bool IsDeviceName(const std::string& name);

// The answer frame's payload as the callback's JSON text: card id and answer kept to digits, letters
// and blanks and cut to their limits. Empty when the payload holds no card id.
std::string AnswerJson(const std::string& payload);

} // namespace Velmora
