#include "NativePhoneLoad.h"

#include "tests/support/LoopbackSocket.h"

#include <ws2tcpip.h>

#include <sstream>

namespace {

// Each phone's requests give up after 30 s in the generator; a run of two requests a phone, started
// within a few seconds, has answered whole well within this.
const DWORD kReplyLimitMs = 120000;

std::string DottedAddress(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
        std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

} // namespace

NativePhoneLoad::~NativePhoneLoad()
{
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
}

bool NativePhoneLoad::Connect(uint16_t controlPort)
{
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_socket == INVALID_SOCKET)
        return false;
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&kReplyLimitMs), sizeof(kReplyLimitMs));
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(controlPort);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(m_socket, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0;
}

bool NativePhoneLoad::Spread(uint16_t port, double spanMs, const std::vector<PhoneRequests>& phones,
                             std::vector<std::vector<RequestResult>>& results, double& lastReplyMs)
{
    results.clear();
    std::string command =
        "spread " + std::to_string(port) + " " + std::to_string(spanMs) + " " + std::to_string(phones.size()) + "\n";
    for (const PhoneRequests& phone : phones) {
        command += DottedAddress(phone.source);
        for (const std::string& path : phone.paths)
            command += " " + path;
        command += "\n";
    }
    if (TestSupport::SendAll(m_socket, command) != command.size())
        return false;
    std::vector<std::vector<RequestResult>> answered;
    for (const PhoneRequests& phone : phones) {
        std::string line;
        if (!ReadLine(line))
            return false;
        std::istringstream fields(line);
        std::vector<RequestResult> phoneResults(phone.paths.size());
        for (RequestResult& result : phoneResults) {
            if (!(fields >> result.status >> result.milliseconds))
                return false;
            result.ok = result.status == 200;
        }
        answered.push_back(phoneResults);
    }
    // The age the generator gives is measured just before it sends its answer: the answer's own way here
    // is the only error, and it places the last reply later than it was, never earlier.
    std::string last;
    double ageMs = 0;
    if (!ReadLine(last))
        return false;
    const double arrivedMs = LoadNowMs();
    std::istringstream fields(last);
    std::string word;
    if (!(fields >> word >> ageMs) || word != "last" || ageMs < 0)
        return false;
    lastReplyMs = arrivedMs - ageMs;
    results.swap(answered);
    return true;
}

bool NativePhoneLoad::ReadLine(std::string& line)
{
    for (;;) {
        const size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return true;
        }
        char buffer[8192];
        const int n = recv(m_socket, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}
