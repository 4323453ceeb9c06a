/*
 * Computes an SHA-1 based identity text and an MD5 of a file, reading it in order through
 * fixed-size buffers. GetFileEtag looks up the size and picks the one-pass or the per-block
 * routine; both finish in EncodeEtag, which puts a prefix byte before the digest and encodes the
 * result. The MD5 functions stand apart and read with C stdio instead of ReadHandle. A file that
 * cannot be opened gives an empty string.
 */
#include "foundation/FileHash.h"

#include "foundation/Base64.h"
#include "foundation/StringUtils.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <Poco/SHA1Engine.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Utils {

namespace {

constexpr DWORD kSmallReadSize = 512 * 1024;
constexpr size_t kMd5ReadSize = 16 * 1024;
constexpr unsigned char kSmallPrefix = 0x16;
constexpr unsigned char kLargePrefix = 0x96;

class ReadHandle {
public:
    // Sharing is for reading only, so the open fails while another handle has write access, and
    // nobody can open the file for writing until this handle closes.
    explicit ReadHandle(const std::wstring& path)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~ReadHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

    // Reads until `size` bytes are in or the file ends; a failed read ends the count there.
    DWORD ReadUpTo(unsigned char* buffer, DWORD size)
    {
        // ReadFile may deliver less than asked, so the loop goes on filling the buffer.
        // GetLargeFileEtag relies on this: a short block in the middle would shift the later block
        // boundaries and change the digest.
        DWORD total = 0;
        while (total < size) {
            DWORD read = 0;
            if (!ReadFile(m_handle, buffer + total, size - total, &read, nullptr) || read == 0)
                break;
            total += read;
        }
        return total;
    }

private:
    HANDLE m_handle;
};

std::string EncodeEtag(unsigned char prefix, const Poco::DigestEngine::Digest& digest)
{
    // One prefix byte and 20 SHA-1 bytes make 21, which is seven groups of three, so Base64 gives
    // 7 * 4 = 28 characters without padding.
    unsigned char bytes[21] = {prefix};
    if (digest.size() != 20)
        return std::string();
    std::copy(digest.begin(), digest.end(), bytes + 1);
    return Base64(true).Encode(bytes, static_cast<int>(sizeof(bytes)));
}

} // namespace

std::string GetFileEtag(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        // The high half is widened before the shift so that its bits are kept: high 1 and low 0
        // give 4294967296.
        const std::int64_t size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        // A file of exactly 4194304 bytes still takes the one-pass routine; 4194305 bytes take the
        // block routine.
        if (size > kEtagBlockSize)
            return GetLargeFileEtag(path, size);
    }
    return GetSmallFileEtag(path);
}

std::string GetSmallFileEtag(const std::wstring& path)
{
    ReadHandle file(path);
    if (!file.IsOpen())
        return std::string();
    std::vector<unsigned char> buffer(kSmallReadSize);
    Poco::SHA1Engine sha1;
    for (;;) {
        const DWORD read = file.ReadUpTo(buffer.data(), kSmallReadSize);
        if (read == 0)
            break;
        sha1.update(buffer.data(), read);
    }
    return EncodeEtag(kSmallPrefix, sha1.digest());
}

std::string GetLargeFileEtag(const std::wstring& path, std::int64_t size)
{
    if (size < 0)
        return std::string();
    ReadHandle file(path);
    if (!file.IsOpen())
        return std::string();
    std::vector<unsigned char> block(static_cast<size_t>(kEtagBlockSize));
    // Rounds up so that a partial last block counts: 4194305 bytes give (4194305 + 4194303) /
    // 4194304 = 2 blocks, the second holding one byte.
    const std::int64_t blockCount = (size + kEtagBlockSize - 1) / kEtagBlockSize;
    Poco::SHA1Engine blockSha1;
    Poco::SHA1Engine outerSha1;
    // The block digests are fed to the outer digest as they come, which gives the digest of their
    // concatenation without keeping them all.
    for (std::int64_t i = 0; i < blockCount; ++i) {
        const DWORD read = file.ReadUpTo(block.data(), static_cast<DWORD>(kEtagBlockSize));
        blockSha1.update(block.data(), read);
        // Poco's digest() also resets the engine, so the next block starts afresh. The reference
        // is to the engine's own storage and must be used before the next digest() call.
        const Poco::DigestEngine::Digest& digest = blockSha1.digest();
        outerSha1.update(digest.data(), digest.size());
    }
    return EncodeEtag(kLargePrefix, outerSha1.digest());
}

std::string GetFileMd5(const std::string& path)
{
    return GetFileMd5(AnsiToWide(path));
}

std::string GetFileMd5(const std::wstring& path)
{
    FILE* file = path.empty() ? nullptr : _wfopen(path.c_str(), L"rb");
    if (!file)
        return std::string();
    std::vector<unsigned char> buffer(kMd5ReadSize);
    Poco::MD5Engine md5;
    bool failed = false;
    for (;;) {
        const size_t read = std::fread(buffer.data(), 1, buffer.size(), file);
        if (read > 0)
            md5.update(buffer.data(), read);
        // A short count means the end of the file or an error, and ferror tells which while the
        // file is still open. A file of 32768 bytes takes two full reads and a third of 0 bytes.
        if (read < buffer.size()) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    std::fclose(file);
    if (failed)
        return std::string();
    return Poco::DigestEngine::digestToHex(md5.digest());
}

} // namespace Utils
