// The base-station service: one connection at a time to the base station, press frames turned into
// key-press records.

#include "platform/parlune/include/Parlune.h"

#include "platform/devicelink/DeviceFrame.h"
#include "platform/devicelink/LoopbackLink.h"

#include <windows.h>

#include <mutex>

namespace {

constexpr uint8_t kPressFrame = 0x01;
constexpr size_t kPressPayload = 5; // card number (4 bytes, little-endian), key code
// Longer frames are no press of ours; dropping them early keeps the buffer small.
constexpr size_t kMaxPayload = 64;
constexpr int kConnectTimeoutMs = 1000;
constexpr int kReconnectPauseMs = 1000;

// Guards the counters and g_running, which the serving thread and the callers of start and close
// share. The counters only grow, so a ticket never becomes valid again.
std::mutex g_lock;
unsigned long g_starts = 0;
unsigned long g_closes = 0;
bool g_running = false;

bool Closed(unsigned long ticket)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_closes >= ticket;
}

void DeliverPresses(DeviceLink::CFrameReader& reader, TcpServiceCallback callback, void* user)
{
    DeviceLink::Frame frame;
    // One read can complete several frames or none, so the reader is drained here. A frame of
    // another type or size is skipped without ending the connection.
    while (reader.Next(frame)) {
        if (frame.type != kPressFrame || frame.payload.size() != kPressPayload)
            continue;
        CardKeyRecord record{};
        // Plain char may be signed, and a byte above 0x7F would then spread its sign over the
        // higher bytes. Bytes 78 56 34 12 (hex) give card number 0x12345678.
        const auto* bytes = reinterpret_cast<const unsigned char*>(frame.payload.data());
        record.cardNumber = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
        record.keyCode = bytes[4];
        callback(NET_KEY_PRESS, &record, user);
    }
}

void Serve(uint32_t address, uint16_t port, TcpServiceCallback callback, void* user, unsigned long ticket)
{
    const auto stop = [ticket] { return Closed(ticket); };
    while (!stop()) {
        DeviceLink::CLink link;
        if (link.Connect(address, port, kConnectTimeoutMs, stop)) {
            // Each connection gets its own reader, or half a frame from a dropped connection would
            // be joined to the first bytes of the next.
            DeviceLink::CFrameReader reader(kMaxPayload);
            std::string bytes;
            while (!stop()) {
                bytes.clear();
                const int got = link.ReceiveSlice(bytes);
                if (got < 0)
                    break;
                reader.Feed(bytes.data(), bytes.size());
                DeliverPresses(reader, callback, user);
            }
        }
        // Reached after a failed connect as well as after a drop. Sleeping in slices lets a close
        // be noticed without waiting out the whole pause.
        for (int waited = 0; waited < kReconnectPauseMs && !stop(); waited += DeviceLink::kSliceMs)
            Sleep(DeviceLink::kSliceMs);
    }
}

} // namespace

extern "C" {
int __cdecl StartTCPService(const TcpService* service, TcpServiceCallback callback, void* user)
{
    unsigned long ticket = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Taken before the arguments are checked, so a refused start uses up a number too. With
        // start 1 running and start 2 refused, the first close raises g_closes to 1 and ends start
        // 1; the second belongs to start 2.
        ticket = ++g_starts;
    }
    uint32_t address = 0;
    if (!service || !callback || service->port == 0 ||
        !DeviceLink::ParseLoopbackAddress(service->address, sizeof(service->address), address))
        return 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_running)
            return 0;
        g_running = true;
    }
    bool served = false;
    {
        // Destroyed at the end of this block, before g_running is cleared, so a following start
        // cannot overlap it.
        DeviceLink::CWinsock winsock;
        if (winsock.Started()) {
            Serve(address, service->port, callback, user, ticket);
            served = true;
        }
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_running = false;
    return served ? 1 : 0;
}

void __cdecl CloseTCPService()
{
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_closes;
}

Keys __cdecl GetKey(unsigned char keyCode)
{
    static constexpr Keys kKeyOfCode[16] = {KEY_A,    KEY_B,        KEY_C,     KEY_D,   KEY_E,    KEY_F,
                                            KEY_G,    KEY_H,        KEY_I,     KEY_DOT, KEY_ZERO, KEY_EQUALS,
                                            KEY_HORN, KEY_TRIANGLE, KEY_PAUSE, KEY_NONE};
    // The test keeps the index inside the table: 9 gives KEY_DOT, 16 is never looked up.
    return keyCode < 16 ? kKeyOfCode[keyCode] : KEY_NONE;
}
}
