/*
 * Plays the device service for the middleware tests: one thread waits on the listener and the
 * client sockets with select, feeds what arrives to a frame reader and replies to list and open
 * requests. The tests call the public methods from their own thread, and m_lock guards the client
 * list, the recorded requests and the extra reply bytes that both sides use. A client counts as
 * opened once it asked for a listed name, and only such clients receive answers. The socket
 * listens before the thread starts, and the thread is joined before the sockets are closed.
 */
#include "FakeDeviceService.h"

#include "platform/devicelink/DeviceFrame.h"
#include "platform/velmora/VelmoraProtocol.h"

#include <windows.h>

#include <algorithm>

namespace DeviceTest {

namespace {

// Only the stop request waits for a slice to end; each wait is a trip to the Wine server, so few are made.
constexpr int kSliceMs = 50;

// send may take fewer bytes than offered, so the rest is offered again until none is left. On
// false a part may already have gone out; an empty string sends nothing and gives true.
bool SendAll(SOCKET socket, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = send(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string AnswerFrame(const std::string& cardId, const std::string& answer)
{
    // The zero byte divides card from answer: "77" and "C" give the four bytes 37 37 00 43. It is
    // built by count because a "\0" literal would append nothing.
    return DeviceLink::EncodeFrame(Velmora::kAnswer, cardId + std::string(1, '\0') + answer);
}

CFakeDeviceService::CFakeDeviceService(std::string names) : m_names(std::move(names))
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    listen(m_listener, 16);
    int size = sizeof(address);
    // The port was bound as 0, which lets the system pick a free one; it is read back here for
    // Port and WriteIni.
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(&CFakeDeviceService::Serve, this);
}

CFakeDeviceService::~CFakeDeviceService()
{
    // Serve looks at the flag once per slice, so the join takes about 50 ms at most when it is
    // idle. After the join no other thread uses the sockets, and they are closed without the lock.
    m_stop = true;
    m_thread.join();
    for (Client& client : m_clients)
        closesocket(client.socket);
    closesocket(m_listener);
    WSACleanup();
}

bool CFakeDeviceService::WriteIni(const std::wstring& folder) const
{
    // The file name is appended as it is, so folder must end with a separator.
    const std::wstring path = folder + L"Velmora.ini";
    return WritePrivateProfileStringW(L"service", L"port", std::to_wstring(m_port).c_str(), path.c_str()) != 0;
}

// Serve calls this with m_lock held, which covers the writes to m_openRequests and opened.
void CFakeDeviceService::Answer(Client& client)
{
    DeviceLink::CFrameReader reader(Velmora::kMaxPayload);
    reader.Feed(client.received.data(), client.received.size());
    client.received.clear();
    DeviceLink::Frame frame;
    while (reader.Next(frame)) {
        if (frame.type == Velmora::kListDevices) {
            SendAll(client.socket, DeviceLink::EncodeFrame(Velmora::kDeviceList, m_names));
        } else if (frame.type == Velmora::kOpenDevice) {
            // Recorded before the name is checked, so requests that are then refused are listed as
            // well.
            m_openRequests.push_back(frame.payload);
            // The line breaks on both sides make only whole names match: "a" is not found in a
            // list holding just "ab".
            const std::string listed = "\n" + m_names + "\n";
            client.opened = listed.find("\n" + frame.payload + "\n") != std::string::npos;
            const std::string reply =
                DeviceLink::EncodeFrame(Velmora::kDeviceOpened, std::string(1, client.opened ? 1 : 0));
            // Joined into one string so that the reply and the waiting answers go out together.
            SendAll(client.socket, client.opened ? reply + m_withOpenReply : reply);
        }
    }
}

void CFakeDeviceService::Serve()
{
    while (!m_stop) {
        // The wait runs without the lock, so that a send from the test goes out at once.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_listener, &readable);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (const Client& client : m_clients)
                FD_SET(client.socket, &readable);
        }
        timeval slice{0, kSliceMs * 1000};
        // Zero is a slice that ran out, a negative result an error, for instance a socket that
        // DropOpened closed during the wait. Either way the set is built anew from the current
        // clients.
        if (select(0, &readable, nullptr, nullptr, &slice) <= 0)
            continue;
        std::lock_guard<std::mutex> guard(m_lock);
        if (FD_ISSET(m_listener, &readable)) {
            const SOCKET accepted = accept(m_listener, nullptr, nullptr);
            if (accepted != INVALID_SOCKET)
                m_clients.push_back({accepted, std::string(), false});
        }
        for (Client& client : m_clients) {
            if (!FD_ISSET(client.socket, &readable))
                continue;
            char chunk[4096];
            const int n = recv(client.socket, chunk, sizeof(chunk), 0);
            if (n <= 0) {
                closesocket(client.socket);
                // Only marked here, since erasing would upset the loop over m_clients;
                // RemoveClosed takes the marked ones out afterwards.
                client.socket = INVALID_SOCKET;
                continue;
            }
            client.received.append(chunk, static_cast<size_t>(n));
            Answer(client);
        }
        RemoveClosed();
    }
}

void CFakeDeviceService::RemoveClosed()
{
    m_clients.erase(
        std::remove_if(m_clients.begin(), m_clients.end(), [](const Client& c) { return c.socket == INVALID_SOCKET; }),
        m_clients.end());
}

int CFakeDeviceService::SendToOpened(const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int count = 0;
    for (Client& client : m_clients) {
        // A client whose connection fails during the send is not counted, so tests can compare the
        // result with the number they expect.
        if (client.opened && SendAll(client.socket, bytes))
            ++count;
    }
    return count;
}

int CFakeDeviceService::OpenedConnections()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(
        std::count_if(m_clients.begin(), m_clients.end(), [](const Client& c) { return c.opened; }));
}

std::vector<std::string> CFakeDeviceService::OpenRequests()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_openRequests;
}

// Set this before the client opens its device. The bytes stay in place and go out again with each
// later successful open.
void CFakeDeviceService::SendWithOpenReply(std::string bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_withOpenReply = std::move(bytes);
}

void CFakeDeviceService::DropOpened()
{
    // The closed clients are gone from the list before the lock is released, so a count of opened
    // connections taken afterwards sees only new ones.
    std::lock_guard<std::mutex> guard(m_lock);
    for (Client& client : m_clients) {
        if (client.opened) {
            closesocket(client.socket);
            client.socket = INVALID_SOCKET;
        }
    }
    m_clients.erase(
        std::remove_if(m_clients.begin(), m_clients.end(), [](const Client& c) { return c.socket == INVALID_SOCKET; }),
        m_clients.end());
}

} // namespace DeviceTest
