/*
 * Turns bytes into text three at a time, each group becoming four characters of the alphabet
 * chosen at construction. The one or two bytes left over are encoded after the loop and padded to
 * four characters.
 */
#include "foundation/Base64.h"

namespace {

const char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kUrlSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const int kLineLength = 76;

} // namespace

Base64::Base64(bool urlSafe) : m_alphabet(urlSafe ? kUrlSafeAlphabet : kStandardAlphabet)
{
}

Base64::~Base64() = default;

std::string Base64::Encode(const void* data, int size) const
{
    std::string out;
    if (data == nullptr || size <= 0)
        return out;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Four characters per group, two for the break after every 57 bytes (57 / 3 * 4 = 76) and four
    // for a padded tail.
    out.reserve(static_cast<size_t>(size) / 3 * 4 + static_cast<size_t>(size) / 57 * 2 + 4);

    int lineChars = 0;
    int i = 0;
    for (; size - i >= 3; i += 3) {
        const unsigned b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        // Bytes 77, 97, 110 split into the six-bit values 19, 22, 5, 46, giving "TWFu".
        out += m_alphabet[b0 >> 2];
        out += m_alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += m_alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        out += m_alphabet[b2 & 63];
        lineChars += 4;
        // The break does not wait for more data: 57 bytes give 78 characters, ending in "\r\n".
        if (lineChars == kLineLength) {
            out += "\r\n";
            lineChars = 0;
        }
    }

    const int left = size - i;
    if (left == 1) {
        const unsigned b0 = bytes[i];
        out += m_alphabet[b0 >> 2];
        out += m_alphabet[(b0 & 3) << 4];
        out += "==";
    } else if (left == 2) {
        const unsigned b0 = bytes[i], b1 = bytes[i + 1];
        out += m_alphabet[b0 >> 2];
        out += m_alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += m_alphabet[(b1 & 15) << 2];
        out += '=';
    }
    return out;
}
