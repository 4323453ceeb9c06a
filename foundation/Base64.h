#pragma once

#include <string>

// Base64 encoder for the sign-in password, the web-page redirect token and the file identity hash.
// Lines are broken with "\r\n" after every 76 characters of complete groups, as MIME does.
class Base64 {
public:
    // urlSafe selects the alphabet ending in "-_" instead of "+/"; both pad with '='.
    explicit Base64(bool urlSafe = false);
    virtual ~Base64();

    // Encodes `size` bytes at `data`; a null pointer or a size of 0 or less gives "".
    std::string Encode(const void* data, int size) const;

private:
    const char* m_alphabet;
};
