// The redirect token that carries the sign-in to the web application's pages.

#include "webclient/WebApiClient.h"

#include "foundation/AppInfo.h"
#include "foundation/Base64.h"

#include <algorithm>
#include <cstdio>

namespace {

// The key the web site reverses the token with, 16 hexadecimal digits "5a1c93e0b47d2f68".
const unsigned char kRedirectKey[8] = {0x5a, 0x1c, 0x93, 0xe0, 0xb4, 0x7d, 0x2f, 0x68};

} // namespace

std::string WebApiClient::MakeRedirectToken() const
{
    const std::string token = m_user ? m_user->access_token : std::string();
    const std::string text = "Token=" + token + "&Version=" + Utils::GetAppVersion();
    return ScrambleText(static_cast<int>(text.size()), text);
}

std::string WebApiClient::ScrambleText(int count, const std::string& text)
{
    const size_t length = std::min(static_cast<size_t>(std::max(count, 0)), text.size());
    std::string hex;
    hex.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        const unsigned byte = static_cast<unsigned char>(text[i]) ^ kRedirectKey[i % 8];
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        hex += digits;
    }
    return Base64().Encode(hex.data(), static_cast<int>(hex.size()));
}
