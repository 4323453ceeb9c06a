/*
 * Checks device names and turns the payload of an answer frame into JSON text. The payload is
 * split at its first zero byte, both halves are filtered and cut, and the results are quoted into
 * a one-element array. An empty string means there is nothing to report.
 */
#include "platform/velmora/VelmoraProtocol.h"

namespace Velmora {

namespace {

bool IsKept(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ';
}

std::string Kept(const std::string& text, size_t limit)
{
    std::string kept;
    for (char c : text) {
        // The limit counts kept characters, not those read: "12-34" with limit 3 gives "123".
        if (kept.size() == limit)
            break;
        if (IsKept(c))
            kept += c;
    }
    return kept;
}

// A JSON string of the text, quotes included.
std::string JsonString(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (u < 0x20) {
            quoted += "\\u00";
            quoted += kHex[u >> 4];
            quoted += kHex[u & 0x0F];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

} // namespace

bool IsDeviceName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (char c : name) {
        // Bytes from 0x80 up fail either way: negative where char is signed, above 0x7E where it
        // is not.
        if (c < 0x20 || c > 0x7E || c == ';')
            return false;
    }
    return true;
}

std::string AnswerJson(const std::string& payload)
{
    const size_t zero = payload.find('\0');
    if (zero == std::string::npos)
        return std::string();
    const std::string cardId = Kept(payload.substr(0, zero), kMaxCardIdLength);
    // Also true when filtering removed every character of the id. An empty answer, by contrast, is
    // still reported.
    if (cardId.empty())
        return std::string();
    const std::string answer = Kept(payload.substr(zero + 1), kMaxAnswerLength);
    return "[{\"CardID\":" + JsonString(cardId) + ",\"Answer\":" + JsonString(answer) + "}]";
}

} // namespace Velmora
