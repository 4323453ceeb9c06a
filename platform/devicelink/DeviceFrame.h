#pragma once

// The frame both device links carry over TCP, in either direction:
//   0xA5 0x5A, type (1 byte), payload length (2 bytes, little-endian), payload, checksum (1 byte)
// The checksum is the low byte of the sum of type, length bytes and payload. A reader takes the bytes
// as they come, skips anything up to the next sync pair, and drops frames that are too long for it or
// whose checksum does not match, so one bad frame costs nothing after it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace DeviceLink {

constexpr unsigned char kSync0 = 0xA5;
constexpr unsigned char kSync1 = 0x5A;
constexpr size_t kHeaderLength = 5; // sync pair, type, length
constexpr size_t kFrameOverhead = kHeaderLength + 1;

struct Frame {
    uint8_t type = 0;
    std::string payload;
};

// The frame's bytes; the payload is cut at 65,535 bytes.
std::string EncodeFrame(uint8_t type, const std::string& payload);

class CFrameReader {
public:
    // Frames with a longer payload are dropped; the buffer never holds more than one such frame.
    explicit CFrameReader(size_t maxPayload) : m_maxPayload(maxPayload) { }

    void Feed(const char* data, size_t length);
    // The next whole valid frame; false when the bytes so far hold none.
    bool Next(Frame& frame);
    // Frames and stray bytes skipped so far.
    size_t Dropped() const { return m_dropped; }

private:
    // Skips the first byte and everything up to the next sync byte.
    void Resync();

    size_t m_maxPayload;
    std::string m_buffer;
    size_t m_dropped = 0;
};

} // namespace DeviceLink
