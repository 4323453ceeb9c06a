/*
 * Encodes the text, paints the modules into a pixel buffer in memory, then writes the headers and
 * the pixels. The file is opened last, so a failed encoding or a module size of zero or less
 * leaves a file already at the path untouched.
 */
#include "shell/QrCodeBmp.h"

#include <qrencode.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kHeadersSize = 54;
const int kInfoHeaderSize = 40;

struct QrCodeFree {
    void operator()(QRcode* code) const
    {
        QRcode_free(code);
        QRcode_clearCache();
    }
};

struct FileClose {
    void operator()(FILE* file) const { fclose(file); }
};

// Bytes are put out low one first, as BMP wants, which avoids depending on struct padding.
void Put16(std::vector<unsigned char>& out, uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void Put32(std::vector<unsigned char>& out, uint32_t value)
{
    Put16(out, static_cast<uint16_t>(value));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

} // namespace

int WriteQrCodeBmp(const std::string& text, const std::wstring& path, unsigned char blue, unsigned char green,
                   unsigned char red, int moduleSize)
{
    std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1));
    if (!code || moduleSize <= 0)
        return 0;
    const int side = code->width * moduleSize;
    // BMP rows are padded to a multiple of four bytes: 25 modules of 3 pixels make a side of 75,
    // so 225 bytes of colour and a row of 228.
    const int rowBytes = (side * 3 + 3) / 4 * 4;
    std::vector<unsigned char> pixels(static_cast<size_t>(rowBytes) * side, 255);
    for (int i = 0; i < code->width; ++i) {
        for (int j = 0; j < code->width; ++j) {
            // Only the lowest bit of a module byte says dark or light; the library uses the other
            // bits for the module's role.
            if ((code->data[i * code->width + j] & 1) == 0)
                continue;
            for (int y = i * moduleSize; y < (i + 1) * moduleSize; ++y) {
                unsigned char* row = &pixels[static_cast<size_t>(y) * rowBytes];
                for (int x = j * moduleSize; x < (j + 1) * moduleSize; ++x) {
                    row[x * 3] = blue;
                    row[x * 3 + 1] = green;
                    row[x * 3 + 2] = red;
                }
            }
        }
    }
    std::vector<unsigned char> headers;
    headers.push_back('B');
    headers.push_back('M');
    Put32(headers, static_cast<uint32_t>(kHeadersSize + pixels.size()));
    Put32(headers, 0);
    Put32(headers, kHeadersSize);
    Put32(headers, kInfoHeaderSize);
    Put32(headers, static_cast<uint32_t>(side));
    // A negative height marks the top row as first, matching the order in which the buffer is
    // filled.
    Put32(headers, static_cast<uint32_t>(-side));
    Put16(headers, 1);
    Put16(headers, 24);
    // Only 30 bytes are set so far; the zeros for the other 24 include the compression field,
    // where 0 means uncompressed.
    headers.resize(kHeadersSize, 0);

    std::unique_ptr<FILE, FileClose> file(_wfopen(path.c_str(), L"wb"));
    if (!file)
        return 0;
    const bool written = fwrite(headers.data(), 1, headers.size(), file.get()) == headers.size() &&
        fwrite(pixels.data(), 1, pixels.size(), file.get()) == pixels.size();
    return written ? 1 : 0;
}
