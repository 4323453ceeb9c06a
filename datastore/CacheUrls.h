#pragma once

// Addresses in exercise texts and the addresses under which cached files are shown: "file:///" URLs for
// the HTML engine, and the classroom server's "file" route for phones.

#include <cstddef>
#include <string>
#include <vector>

// The classroom server's port, on which phones fetch cached files.
constexpr int kFileServerPort = 8888;

// Finds the next web address in `text` at or after `from`, as the program's URL expression
//   \b(([\w-]+://?|www[.])[^\s()<>"']+(?:\([\w\d]+\)|([^[:punct:]\s]|/)))
// matches it (bytes read in the "C" locale, so UTF-8 sequences count as letters that are neither
// word characters, punctuation nor blanks). [start, end) is the whole address. Linear in the text, and
// without the deep recursion that a backtracking regex engine needs for long addresses.
bool FindNextUrl(const std::string& text, std::size_t from, std::size_t& start, std::size_t& end);

// Every address in `text`, percent-decoded, appended to `urls` in order.
void ExtractUrls(const std::string& text, std::vector<std::string>& urls);

// "http://<local IPv4 address>:8888/file?path="; the address is looked up once per run.
std::wstring GetFileServerUrlPrefix();
// prefix + path with every '\' turned into '/' and the path's '%', '&', '+', '#' and '?' percent-encoded
// (a folder "R&D" or "C#Dev", a picture "a+b.png"), which the page viewer and the classroom server decode
// once. Blanks and other bytes are left to the caller.
std::wstring BuildFileUrl(const std::wstring& path, const std::wstring& prefix);
std::string BuildFileUrlA(const std::string& path, const std::string& prefix);
// Each non-empty piece of a ";"-separated list of local paths becomes its classroom-server address
// (BuildFileUrlA, and blanks percent-encoded); a piece that already is a web address (an answer picture
// that could not be downloaded) stays as it is. The results are joined with ";".
std::string MakeFileServerUrls(const std::string& paths);
// Decodes percent escapes and nothing else: a '+' in a file name stays a plus.
std::string DecodePercentEscapes(const std::string& text);
// The local path of a "file:///" address, percent escapes decoded and '/' turned into '\'; any other
// text comes back unchanged (not decoded).
std::wstring FileUrlToPath(const std::string& url);
std::wstring FileUrlToPath(const std::wstring& url);

// Replaces the extension of the file name (from its last '.', dot included) with `extension`. False, and
// the path unchanged, when the file name has no '.' or already has that extension (ignoring case).
bool ChangeExtension(const std::wstring& extension, std::wstring& path);
// The file name's extension equals `extension` (with its dot), ignoring case.
bool HasExtension(const std::wstring& path, const std::wstring& extension);
// The extension of the address's last path segment, dot included, without query or fragment; empty
// when that segment has no '.'.
std::string GetUrlExtension(const std::string& url);

// The part after the last '\' or, when there is none, after the last '/'; empty when neither occurs.
std::wstring FileNameFromPathW(const std::wstring& path);
std::string FileNameFromPathA(const std::string& path);

// The text before the first "<br>" or, when there is none, before the first "<br/>".
std::string FirstHtmlLine(const std::string& text);
