#pragma once

// A text as a QR code (smallest version, error correction H, 8-bit) written as a 24-bit top-down BMP:
// each dark module a square of `moduleSize` pixels in the given colour on white, no quiet zone.

#include <string>

// 1 when the file was written, else 0.
int WriteQrCodeBmp(const std::string& text, const std::wstring& path, unsigned char blue, unsigned char green,
                   unsigned char red, int moduleSize);
