#pragma once

// Digests that tell whether a file on disk is the one the web service describes. Both read the file
// on the calling thread; every failure gives an empty text, which callers treat as a mismatch.

#include <cstdint>
#include <string>

namespace Utils {

// Files up to this size are hashed in one pass; larger ones block by block.
constexpr std::int64_t kEtagBlockSize = 4 * 1024 * 1024;

// The file identity text: URL-safe Base64 (28 characters, no padding) of a prefix byte and a SHA-1
// digest: 0x16 and the SHA-1 of the file up to 4 MiB; 0x96 and the SHA-1 of the SHA-1 digests of each
// 4 MiB block for larger files.
std::string GetFileEtag(const std::wstring& path);
std::string GetSmallFileEtag(const std::wstring& path);
std::string GetLargeFileEtag(const std::wstring& path, std::int64_t size);

// 32 lower-case hexadecimal digits of the file's MD5 (empty when it cannot be read); the narrow path is
// in the ANSI code page.
std::string GetFileMd5(const std::string& path);
std::string GetFileMd5(const std::wstring& path);

} // namespace Utils
