// The middleware: device list and device connections to the device service, one reader thread per
// started device.

#include "platform/velmora/include/Velmora.h"

#include "platform/devicelink/DeviceFrame.h"
#include "platform/devicelink/LoopbackLink.h"
#include "platform/velmora/VelmoraProtocol.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int kMajorVersion = 1;
constexpr int kMinorVersion = 0;
constexpr uint32_t kServiceAddress = 0x7F000001; // 127.0.0.1
constexpr int kConnectTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 1000;
constexpr int kReconnectPauseMs = 1000;

// One opened device and its connection. The map and the running reader thread share ownership, so
// the object outlives its removal from the map for as long as the thread still uses it.
struct Device {
    int handle = 0;
    std::string name;
    DeviceLink::CLink link;
    // The connection's bytes not yet taken as frames: what came in after the reply to the open request
    // (answers the service sent at once) belongs to the answers that follow.
    DeviceLink::CFrameReader frames{Velmora::kMaxPayload};
    // Joinable from QX_Start until Shut joins or detaches it, which is also how QX_Start
    // recognises a device that is already started.
    std::thread reader;
    std::atomic<bool> stop{false};
};

// Guards the port, the last handle, the device map and g_winsock. It must not be held while
// waiting for a reader thread, since a reconnecting reader takes it in ServicePort.
std::mutex g_lock;
uint16_t g_port = 0;
// Not reset by QX_Release, so a handle from before a release does not name a device opened after
// it.
int g_lastHandle = 0;
std::map<int, std::shared_ptr<Device>> g_devices;
std::atomic<QXDataCallback> g_callback{nullptr};
// Winsock for as long as the middleware is initialised.
std::unique_ptr<DeviceLink::CWinsock> g_winsock;

uint16_t ServicePort()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_port;
}

std::wstring IniPath()
{
    HMODULE self = nullptr;
    // Looking the module up by the address of one of its own functions gives this DLL and not the
    // host program. The reference count is left alone, so there is nothing to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&QX_Init), &self);
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut off, and a cut path would lead to the wrong
    // folder.
    if (length == 0 || length == MAX_PATH)
        return std::wstring();
    std::wstring folder(path, length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + L"Velmora.ini";
}

// Sends one request and waits for the reply of the given type; false when none came in time. Frames
// after the reply stay in `reader`.
bool Exchange(DeviceLink::CLink& link, DeviceLink::CFrameReader& reader, uint8_t request, const std::string& payload,
              uint8_t replyType, DeviceLink::Frame& reply, const std::function<bool()>& stop)
{
    if (!link.SendAll(DeviceLink::EncodeFrame(request, payload)))
        return false;
    // The time limit starts once the request is sent; connecting has its own. It is checked
    // between reads, so the wait can overrun by one read.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    std::string bytes;
    while (!stop() && std::chrono::steady_clock::now() < end) {
        bytes.clear();
        if (link.ReceiveSlice(bytes) < 0)
            return false;
        reader.Feed(bytes.data(), bytes.size());
        // Frames of other types that arrive before the reply are dropped. As `reply` is also the
        // scratch frame, its content means something only when the result is true.
        while (reader.Next(reply)) {
            if (reply.type == replyType)
                return true;
        }
    }
    return false;
}

// Connects to the service and opens the device there, with a fresh frame reader for the connection.
bool OpenOnService(Device& device, const std::function<bool()>& stop)
{
    const uint16_t port = ServicePort();
    DeviceLink::Frame reply;
    // Frames and link are changed without a lock: this runs either before the device enters the
    // map or on its only reader thread.
    device.frames = DeviceLink::CFrameReader(Velmora::kMaxPayload);
    // The order matters: no connection is tried without a port, and no request is sent without a
    // connection. The reply must be exactly one byte of value 1, so an empty or longer one counts
    // as refused.
    return port != 0 && device.link.Connect(kServiceAddress, port, kConnectTimeoutMs, stop) &&
        Exchange(device.link, device.frames, Velmora::kOpenDevice, device.name, Velmora::kDeviceOpened, reply, stop) &&
        reply.payload == "\x01";
}

void DeliverAnswers(DeviceLink::CFrameReader& reader, const Device& device)
{
    DeviceLink::Frame frame;
    // The stop flag is tested before each frame, so when a callback closes its own device, the
    // frames still buffered are not delivered.
    while (!device.stop && reader.Next(frame)) {
        if (frame.type != Velmora::kAnswer)
            continue;
        const std::string json = Velmora::AnswerJson(frame.payload);
        // Loaded once per answer, so the pointer tested is the pointer called even if another
        // thread replaces it in between. Without a callback the answer is consumed and lost.
        const QXDataCallback callback = g_callback.load();
        if (!json.empty() && callback)
            callback(device.handle, QX_EVENT_ANSWER, static_cast<int>(json.size()), json.c_str());
    }
}

// The reader thread: answers until stopped; a dropped connection is opened again about once a second.
void ReadAnswers(std::shared_ptr<Device> device)
{
    const auto stop = [&device] { return device->stop.load(); };
    while (!stop()) {
        // Comes before the first read because the exchange that opened the device may have left
        // whole answers in the buffer; otherwise they would wait until more bytes arrive.
        DeliverAnswers(device->frames, *device);
        std::string bytes;
        while (!stop()) {
            bytes.clear();
            if (device->link.ReceiveSlice(bytes) < 0)
                break;
            device->frames.Feed(bytes.data(), bytes.size());
            DeliverAnswers(device->frames, *device);
        }
        device->link.Close();
        for (int waited = 0; waited < kReconnectPauseMs && !stop(); waited += DeviceLink::kSliceMs)
            Sleep(DeviceLink::kSliceMs);
        if (!stop())
            OpenOnService(*device, stop);
    }
}

// Stops the device's reader and waits for it, unless the caller is that reader (inside a callback):
// then the thread ends on its own once the callback returns.
void Shut(const std::shared_ptr<Device>& device)
{
    // Set before the join, which would otherwise wait for a loop that has no reason to end.
    device->stop = true;
    if (!device->reader.joinable())
        return;
    if (device->reader.get_id() == std::this_thread::get_id())
        device->reader.detach();
    else
        device->reader.join();
}

} // namespace

extern "C" {
int __cdecl QX_Init()
{
    const std::wstring ini = IniPath();
    // A missing file, section or key gives the default 0 and is refused below like a port out of
    // range.
    const UINT port = ini.empty() ? 0 : GetPrivateProfileIntW(L"service", L"port", 0, ini.c_str());
    if (port == 0 || port > 0xFFFF)
        return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    // A repeated call keeps the Winsock object and only replaces the port.
    if (!g_winsock)
        g_winsock = std::make_unique<DeviceLink::CWinsock>();
    g_port = static_cast<uint16_t>(port);
    return 1;
}

int __cdecl QX_GetMiddlewareVer(int* major, int* minor)
{
    if (!major || !minor || ServicePort() == 0)
        return 0;
    *major = kMajorVersion;
    *minor = kMinorVersion;
    return 1;
}

int __cdecl QX_EnumDevices(char* names)
{
    if (!names)
        return 0;
    // Written first, so that every later failure leaves the caller an empty list.
    names[0] = '\0';
    const uint16_t port = ServicePort();
    if (port == 0)
        return 0;
    DeviceLink::CLink link;
    DeviceLink::CFrameReader reader(Velmora::kMaxPayload);
    DeviceLink::Frame reply;
    const auto never = [] { return false; };
    if (!link.Connect(kServiceAddress, port, kConnectTimeoutMs, never) ||
        !Exchange(link, reader, Velmora::kListDevices, std::string(), Velmora::kDeviceList, reply, never))
        return 0;

    std::string list;
    int count = 0;
    size_t start = 0;
    while (start <= reply.payload.size()) {
        size_t end = reply.payload.find('\n', start);
        if (end == std::string::npos)
            end = reply.payload.size();
        const std::string name = reply.payload.substr(start, end - start);
        // Steps past the separator. After the last name `end` is the payload size, so `start`
        // exceeds it and the loop ends; a trailing newline only yields an empty name, which is
        // skipped.
        start = end + 1;
        if (!Velmora::IsDeviceName(name))
            continue;
        const size_t needed = list.size() + (count > 0 ? 1 : 0) + name.size();
        // Equality is refused too, to leave room for the final zero. Fifteen names of 64
        // characters take 15 * 64 + 14 = 974 bytes; a sixteenth would need 1039, so the list ends
        // there, even if a later name were shorter.
        if (needed >= static_cast<size_t>(QX_DEVICE_LIST_SIZE))
            break;
        if (count > 0)
            list += ';';
        list += name;
        ++count;
    }
    memcpy(names, list.c_str(), list.size() + 1);
    return count;
}

int __cdecl QX_OpenDevice(const char* name)
{
    if (!name)
        return 0;
    auto device = std::make_shared<Device>();
    // Reads at most one character more than allowed: an overlong name becomes 65 characters and is
    // refused, not shortened to a different valid name.
    device->name.assign(name, strnlen(name, Velmora::kMaxNameLength + 1));
    if (!Velmora::IsDeviceName(device->name) || !OpenOnService(*device, [] { return false; }))
        return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    // The connection was made without the lock, so QX_Release may have run meanwhile; a device
    // added now would have missed its clean-up.
    if (g_port == 0)
        return 0;
    device->handle = ++g_lastHandle;
    g_devices[device->handle] = device;
    return device->handle;
}

int __cdecl QX_SetCallbackAddr(QXDataCallback callback)
{
    // A null pointer is stored as well: it switches delivery off, and the result is 0.
    g_callback = callback;
    return callback ? 1 : 0;
}

int __cdecl QX_Start(int device)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = g_devices.find(device);
    if (found == g_devices.end() || found->second->reader.joinable())
        return 0;
    // The thread gets its own shared pointer. Holding the lock until `reader` is assigned keeps a
    // close, even from the first callback, from looking at it too early.
    found->second->reader = std::thread(&ReadAnswers, found->second);
    return 1;
}

int __cdecl QX_CloseDevice(int device)
{
    std::shared_ptr<Device> closed;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        const auto found = g_devices.find(device);
        if (found == g_devices.end())
            return 0;
        closed = found->second;
        g_devices.erase(found);
    }
    // Outside the lock, because the join waits for a callback that may itself call functions
    // taking g_lock.
    Shut(closed);
    return 1;
}

int __cdecl QX_Release()
{
    std::map<int, std::shared_ptr<Device>> devices;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        devices.swap(g_devices);
        // With the port at 0, readers cannot reconnect and opens still under way fail while the
        // devices are shut.
        g_port = 0;
    }
    for (auto& entry : devices)
        Shut(entry.second);
    std::lock_guard<std::mutex> guard(g_lock);
    // QX_Init may have set a port again while the readers were being joined; Winsock then stays
    // for the new use.
    if (g_port == 0)
        g_winsock.reset();
    return 1;
}
}
