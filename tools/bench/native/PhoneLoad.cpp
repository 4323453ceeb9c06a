// The phones of the classroom benchmark as a Linux program of their own, outside the Wine process that
// runs the servers: a load generator in the servers' process shares its scheduler, its Winsock and its
// wineserver round trips with them, and at a class of 120 it queues the bare server behind itself.
//
// It listens on 127.0.0.1 for one control connection (classroom_bench's NativePhoneLoad) and obeys its
// lines until the connection ends:
//   spread <port> <spanMs> <clients>      followed by one line per client:
//   <source address> <path> [<path>...]   each client starts at its own moment spread evenly over spanMs
//                                         and sends a GET of each path in turn to 127.0.0.1:<port>, each on
//                                         a fresh connection bound to its source address (127.0.0.0/8)
// and answers one line per client, in order: "<status> <ms>" for each of its requests, the time from
// before the connect until the server closed the connection (status 0: no complete reply); then the line
// "last <ms>": how long before that line was sent the last reply of all ended, on this program's clock,
// so that the benchmark can place the last reply on its own clock without the two clocks being compared.
//
// Usage: phone_load <port file>: listens on a free port and writes it to the file.
// Built by tools/bench/run_answering_native.sh with the host's g++.

#include "tools/bench/LoadShape.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The benchmark connects within this of the port being written, and sends its next command within this
// of the last reply (a run's set-up under Wine on a loaded machine takes seconds, not minutes).
const int kControlWaitMs = 300000;
// A class is at most this many phones, each with a few requests.
const int kMaxClients = 2000;
const int kMaxPaths = 8;

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Result {
    int status = 0;
    double ms = 0;
};

Result SendGet(uint16_t port, const std::string& path, in_addr_t source)
{
    Result result;
    const std::string request = LoadShape::Get(path);
    const double start = NowMs();
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return result;
    timeval timeout = {LoadShape::kRequestTimeoutSeconds, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = source;
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<const sockaddr*>(&from), sizeof(from)) != 0 ||
        connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
        close(s);
        return result;
    }
    size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    std::string reply;
    char buffer[8192];
    for (;;) {
        const ssize_t n = recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    close(s);
    result.ms = NowMs() - start;
    if (sent == request.size())
        result.status = LoadShape::ReplyStatus(reply);
    return result;
}

// Reads the control connection a line at a time, waiting at most kControlWaitMs for each.
class LineReader {
public:
    explicit LineReader(int socket) : m_socket(socket) { }

    bool Next(std::string& line)
    {
        for (;;) {
            const size_t end = m_pending.find('\n');
            if (end != std::string::npos) {
                line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                return true;
            }
            pollfd ready = {m_socket, POLLIN, 0};
            if (poll(&ready, 1, kControlWaitMs) <= 0)
                return false;
            char buffer[65536];
            const ssize_t n = recv(m_socket, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return false;
            m_pending.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    int m_socket;
    std::string m_pending;
};

struct Client {
    in_addr_t source = 0;
    std::vector<std::string> paths;
    std::vector<Result> results;
    // When its last request ended.
    double endedMs = 0;
};

bool ReadClients(LineReader& reader, int count, std::vector<Client>& clients)
{
    clients.resize(static_cast<size_t>(count));
    for (Client& client : clients) {
        std::string line, address, path;
        if (!reader.Next(line))
            return false;
        std::istringstream words(line);
        if (!(words >> address) || inet_pton(AF_INET, address.c_str(), &client.source) != 1 ||
            (ntohl(client.source) >> 24) != 127)
            return false;
        while (words >> path && static_cast<int>(client.paths.size()) < kMaxPaths)
            client.paths.push_back(path);
    }
    return true;
}

void RunSpread(uint16_t port, double spanMs, std::vector<Client>& clients)
{
    std::vector<std::thread> threads;
    const double start = NowMs();
    const size_t count = clients.size();
    for (size_t index = 0; index < count; ++index) {
        threads.emplace_back([&, index] {
            const double wait =
                LoadShape::SpreadMoment(start, static_cast<int>(index), static_cast<int>(count), spanMs) - NowMs();
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
            Client& client = clients[index];
            for (const std::string& path : client.paths)
                client.results.push_back(SendGet(port, path, client.source));
            client.endedMs = NowMs();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

bool SendAll(int s, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(s, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Obeys the control connection's commands until it ends or sends one it does not know.
void Serve(int control)
{
    LineReader reader(control);
    std::string line;
    while (reader.Next(line)) {
        std::istringstream words(line);
        std::string command;
        int port = 0, count = 0;
        double spanMs = 0;
        if (!(words >> command >> port >> spanMs >> count) || command != "spread" || port <= 0 || port > 65535 ||
            spanMs < 0 || spanMs > 60000 || count <= 0 || count > kMaxClients)
            return;
        std::vector<Client> clients;
        if (!ReadClients(reader, count, clients))
            return;
        RunSpread(static_cast<uint16_t>(port), spanMs, clients);
        std::string reply;
        char field[64];
        double lastEndedMs = 0;
        for (const Client& client : clients) {
            lastEndedMs = std::max(lastEndedMs, client.endedMs);
            for (size_t i = 0; i < client.results.size(); ++i) {
                std::snprintf(field, sizeof(field), "%s%d %.3f", i ? " " : "", client.results[i].status,
                              client.results[i].ms);
                reply += field;
            }
            reply += '\n';
        }
        std::snprintf(field, sizeof(field), "last %.3f\n", NowMs() - lastEndedMs);
        reply += field;
        if (!SendAll(control, reply))
            return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: phone_load <port file>\n");
        return 2;
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("phone_load: listen");
        return 1;
    }
    // Written whole under another name first: the script waiting for the file never reads half a port.
    const std::string written = std::string(argv[1]) + ".tmp";
    FILE* portFile = std::fopen(written.c_str(), "w");
    if (portFile == nullptr || std::fprintf(portFile, "%d\n", ntohs(address.sin_port)) < 0 ||
        std::fclose(portFile) != 0 || std::rename(written.c_str(), argv[1]) != 0) {
        std::perror("phone_load: port file");
        return 1;
    }
    pollfd ready = {listener, POLLIN, 0};
    if (poll(&ready, 1, kControlWaitMs) <= 0) {
        std::fprintf(stderr, "phone_load: no benchmark connected\n");
        return 1;
    }
    const int control = accept(listener, nullptr, nullptr);
    close(listener);
    if (control < 0)
        return 1;
    Serve(control);
    close(control);
    return 0;
}
