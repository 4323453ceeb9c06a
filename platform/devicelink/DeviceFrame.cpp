/*
 * Builds a frame from a type and payload, and finds frames again in a byte stream that may be cut
 * anywhere. Feed only appends to the buffer and Next does all the parsing, so a caller feeds what
 * arrived and then calls Next until it returns false. An unfinished frame stays buffered until
 * later bytes complete it.
 */
#include "platform/devicelink/DeviceFrame.h"

namespace DeviceLink {

namespace {

constexpr size_t kMaxPayload = 0xFFFF;

unsigned char Checksum(const std::string& bytes, size_t first, size_t count)
{
    unsigned sum = 0;
    for (size_t i = first; i < first + count; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    return static_cast<unsigned char>(sum);
}

} // namespace

std::string EncodeFrame(uint8_t type, const std::string& payload)
{
    const size_t length = payload.size() < kMaxPayload ? payload.size() : kMaxPayload;
    std::string frame;
    frame.reserve(length + kFrameOverhead);
    frame += static_cast<char>(kSync0);
    frame += static_cast<char>(kSync1);
    frame += static_cast<char>(type);
    frame += static_cast<char>(length & 0xFF);
    frame += static_cast<char>(length >> 8);
    frame.append(payload, 0, length);
    // For type 1 and payload "AB" the sum runs over five bytes from offset 2: 1 + 2 + 0 + 65 + 66
    // = 134, stored as 0x86.
    frame += static_cast<char>(Checksum(frame, 2, length + 3));
    return frame;
}

void CFrameReader::Feed(const char* data, size_t length)
{
    m_buffer.append(data, length);
}

void CFrameReader::Resync()
{
    // Searching from index 1 removes at least one byte, so the loop in Next cannot stall. A sync
    // byte inside the rejected bytes is kept as a possible frame start.
    const size_t next = m_buffer.find(static_cast<char>(kSync0), 1);
    const size_t skipped = next == std::string::npos ? m_buffer.size() : next;
    m_buffer.erase(0, skipped);
    ++m_dropped;
}

bool CFrameReader::Next(Frame& frame)
{
    while (!m_buffer.empty()) {
        if (static_cast<unsigned char>(m_buffer[0]) != kSync0) {
            Resync();
            continue;
        }
        if (m_buffer.size() < 2)
            return false;
        if (static_cast<unsigned char>(m_buffer[1]) != kSync1) {
            Resync();
            continue;
        }
        if (m_buffer.size() < kHeaderLength)
            return false;
        const size_t length = static_cast<unsigned char>(m_buffer[3]) |
            (static_cast<size_t>(static_cast<unsigned char>(m_buffer[4])) << 8);
        // Tested before waiting for the body; otherwise a corrupt length would hold the reader
        // back until that many bytes had come.
        if (length > m_maxPayload) {
            Resync();
            continue;
        }
        if (m_buffer.size() < length + kFrameOverhead)
            return false;
        if (Checksum(m_buffer, 2, length + 3) != static_cast<unsigned char>(m_buffer[kHeaderLength + length])) {
            Resync();
            continue;
        }
        frame.type = static_cast<uint8_t>(m_buffer[2]);
        frame.payload.assign(m_buffer, kHeaderLength, length);
        m_buffer.erase(0, length + kFrameOverhead);
        return true;
    }
    return false;
}

} // namespace DeviceLink
