#include "program/DeviceNeighbours.h"

#include "classroomserver/devices/CardService.h"
#include "classroomserver/devices/QXUSBReceiver.h"
#include "classroomserver/devices/UsbCardReceiver.h"

#include <process.h>

#include <mutex>

namespace {

// The service ends within about 200 ms of its close; the rest is room for a loaded machine.
constexpr DWORD kServiceEndWaitMs = 1500;

// The parameter block and the controller's callback, which the service thread reads while it runs.
struct CardServiceBlock {
    CardServiceParam param;
    CardService::Callback callback = nullptr;
    void* user = nullptr;
};

void __cdecl ForwardCardEvent(NetStatus status, const void* record, void* user)
{
    const CardServiceBlock* block = static_cast<const CardServiceBlock*>(user);
    block->callback(static_cast<int>(status), record, block->user);
}

class CCardService : public CardService {
public:
    CCardService() : m_block(std::make_unique<CardServiceBlock>()) { }
    ~CCardService() override
    {
        Stop(kServiceEndWaitMs);
        // A thread that has not ended still reads the block: it stays.
        if (m_block->param.threadHandle)
            m_block.release();
    }

    bool Start(const std::string& address, int port, Callback callback, void* user) override
    {
        CardServiceParam& param = m_block->param;
        if (param.threadHandle && m_closeSent) {
            Stop(kServiceEndWaitMs);
            if (param.threadHandle)
                return false;
        }
        if (port < 0 || port > 0xFFFF || !callback)
            return false;
        // One service thread at most; it keeps the address it started with.
        if (param.threadHandle)
            return true;
        if (!param.SetService(address, static_cast<unsigned short>(port)))
            return false;
        m_block->callback = callback;
        m_block->user = user;
        param.callback = &ForwardCardEvent;
        param.user = m_block.get();
        param.threadHandle = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, &CardServiceThreadProc, &param, CREATE_SUSPENDED, &param.threadId));
        if (!param.threadHandle)
            return false;
        SetThreadPriority(param.threadHandle, THREAD_PRIORITY_NORMAL);
        ResumeThread(param.threadHandle);
        return true;
    }

    void Stop(DWORD ms) override
    {
        CardServiceParam& param = m_block->param;
        if (!param.threadHandle)
            return;
        // Every start of the service is matched by exactly one close.
        if (!m_closeSent) {
            CloseTCPService();
            m_closeSent = true;
        }
        if (WaitForSingleObject(param.threadHandle, ms) != WAIT_OBJECT_0)
            return;
        CloseHandle(param.threadHandle);
        param.threadHandle = nullptr;
        m_closeSent = false;
    }

private:
    std::unique_ptr<CardServiceBlock> m_block;
    bool m_closeSent = false;
};

// The middleware's data callback carries no user value: the one receiver of the process keeps the
// controller's callback here.
using DataCallback = void (*)(int type, const char* json, void* user);
std::mutex g_dataLock;
DataCallback g_dataCallback = nullptr;
void* g_dataUser = nullptr;

void __cdecl ForwardDeviceData(int device, int type, int length, const char* json)
{
    std::lock_guard<std::mutex> guard(g_dataLock);
    if (g_dataCallback)
        g_dataCallback(type, json, g_dataUser);
}

class CDeviceReceiver : public DeviceReceiver {
public:
    CDeviceReceiver(DataCallback callback, void* user)
    {
        std::lock_guard<std::mutex> guard(g_dataLock);
        g_dataCallback = callback;
        g_dataUser = user;
    }
    ~CDeviceReceiver() override
    {
        // Once the middleware is released no callback runs any more.
        m_receiver.reset();
        std::lock_guard<std::mutex> guard(g_dataLock);
        g_dataCallback = nullptr;
        g_dataUser = nullptr;
    }

    bool Init() override { return m_receiver->Init(); }
    bool OpenAndStart() override { return m_receiver->OpenAndStart(); }
    void CloseDevice() override { QX_CloseDevice(m_receiver->Device()); }

private:
    std::unique_ptr<QXUSBReceiver> m_receiver = std::make_unique<QXUSBReceiver>(&ForwardDeviceData);
};

} // namespace

void AddDeviceNeighbours(ControllerNeighbours& neighbours)
{
    neighbours.usbReceiver = [](void (*callback)(unsigned card, int key, void* user), void* user) {
        auto receiver = std::make_unique<CUsbCardReceiver>();
        receiver->SetKeyCallback(callback, user);
        return std::unique_ptr<Utils::CThreadBase>(std::move(receiver));
    };
    neighbours.cardService = [] { return std::unique_ptr<CardService>(std::make_unique<CCardService>()); };
    neighbours.deviceReceiver = [](DataCallback callback, void* user) {
        return std::unique_ptr<DeviceReceiver>(std::make_unique<CDeviceReceiver>(callback, user));
    };
    neighbours.getKey = [](int code) {
        return static_cast<int>(code >= 0 && code <= 0xFF ? GetKey(static_cast<unsigned char>(code)) : KEY_NONE);
    };
}
