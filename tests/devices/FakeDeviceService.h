#pragma once

// A device service of the middleware on 127.0.0.1, on its own thread: it lists its devices, opens
// the ones it lists, and streams answers (or any bytes) to every opened device connection.

#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace DeviceTest {

// The answer frame for a card id and an answer.
std::string AnswerFrame(const std::string& cardId, const std::string& answer);

class CFakeDeviceService {
public:
    // names: the device list, as the list frame carries it ('\n'-separated).
    explicit CFakeDeviceService(std::string names);
    ~CFakeDeviceService();
    CFakeDeviceService(const CFakeDeviceService&) = delete;
    CFakeDeviceService& operator=(const CFakeDeviceService&) = delete;

    uint16_t Port() const { return m_port; }
    // Writes Velmora.ini with this service's port into folder.
    bool WriteIni(const std::wstring& folder) const;

    // Sends bytes to every opened device connection; the number of them.
    int SendToOpened(const std::string& bytes);
    int OpenedConnections();
    // The names the clients asked to open, in order.
    std::vector<std::string> OpenRequests();
    void DropOpened();
    // Bytes sent with every open reply, in the same write, as a service with answers waiting does.
    void SendWithOpenReply(std::string bytes);

private:
    struct Client {
        SOCKET socket;
        std::string received;
        bool opened;
    };

    void Serve();
    void Answer(Client& client);
    // Under the lock.
    void RemoveClosed();

    SOCKET m_listener = INVALID_SOCKET;
    uint16_t m_port = 0;
    std::string m_names;
    std::mutex m_lock;
    std::vector<Client> m_clients;
    std::vector<std::string> m_openRequests;
    std::string m_withOpenReply;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace DeviceTest
