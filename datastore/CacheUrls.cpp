/*
 * Finds addresses in free text by scanning bytes, and converts between local paths and the
 * addresses that name them. FindNextUrl tries each word boundary as a start and leaves the end to
 * MatchScheme and MatchBody; callers walk a text by passing the last end as the next start.
 * FileUrlOf escapes what would break an address, and FileUrlToPath undoes it. The only state kept
 * between calls is the local network address, guarded by a mutex.
 */
#include "datastore/CacheUrls.h"

#include "foundation/NetworkInfo.h"
#include "foundation/StringUtils.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <mutex>

namespace {

// The range check keeps bytes of multi-byte UTF-8 characters out of the locale-dependent isalnum,
// so such a character directly before "http" still leaves a word boundary there.
bool IsWordByte(unsigned char c)
{
    return c < 0x80 && (std::isalnum(c) || c == '_');
}

bool IsSpaceByte(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsPunctByte(unsigned char c)
{
    return c < 0x80 && std::ispunct(c);
}

// A zero byte ends the body too, because strchr also finds the terminator of its search string.
bool IsBodyByte(unsigned char c)
{
    return !IsSpaceByte(c) && std::strchr("()<>\"'", c) == nullptr;
}

unsigned char At(const std::string& text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

// True where exactly one neighbour is a word byte; the outside of the text counts as a non-word
// byte.
bool IsWordBoundary(const std::string& text, std::size_t i)
{
    const bool before = i > 0 && IsWordByte(At(text, i - 1));
    const bool after = i < text.size() && IsWordByte(At(text, i));
    return before != after;
}

// The address body from `p`: the longest run of body bytes, closed by a parenthesised word run, or else
// cut back to its last byte that is a letter (not punctuation) or '/'. At least one body byte must come
// before that last byte. Returns the end of the match, or npos.
std::size_t MatchBody(const std::string& text, std::size_t p)
{
    const std::size_t n = text.size();
    std::size_t k = 0;
    while (p + k < n && IsBodyByte(At(text, p + k)))
        ++k;
    if (k == 0)
        return std::string::npos;
    const std::size_t q = p + k;
    if (q < n && text[q] == '(') {
        std::size_t m = q + 1;
        while (m < n && IsWordByte(At(text, m)))
            ++m;
        if (m > q + 1 && m < n && text[m] == ')')
            return m + 1;
    }
    // Drops trailing punctuation: for the body "a.com/x.png," k is 12, the comma at 11 is skipped
    // and the 'g' at 10 ends the match at p + 11. Stopping at length 1 means that a one-byte body
    // never matches here.
    for (std::size_t length = k - 1; length >= 1; --length) {
        const unsigned char c = At(text, p + length);
        if ((!IsPunctByte(c) && !IsSpaceByte(c)) || c == '/')
            return p + length + 1;
    }
    return std::string::npos;
}

std::size_t MatchScheme(const std::string& text, std::size_t i, std::size_t runEnd)
{
    if (runEnd == i || runEnd + 1 >= text.size() || text[runEnd] != ':' || text[runEnd + 1] != '/')
        return std::string::npos;
    if (runEnd + 2 < text.size() && text[runEnd + 2] == '/') {
        const std::size_t end = MatchBody(text, runEnd + 3);
        if (end != std::string::npos)
            return end;
    }
    return MatchBody(text, runEnd + 2);
}

} // namespace

// Decodes one level only: "%41" becomes 'A' (4 * 16 + 1 = 65), and "%2541" becomes "%41". An
// incomplete escape such as a final "%2" is copied unchanged, and so is '+'.
std::string DecodePercentEscapes(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = Utils::HexValue(text[i + 1]);
            const int low = Utils::HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

namespace {

// The slash is looked for only when there is no backslash. A text without either gives an empty
// result, not the text itself.
template<typename String>
String AfterLastSeparator(const String& path, typename String::value_type backslash, typename String::value_type slash)
{
    std::size_t cut = path.rfind(backslash);
    if (cut == String::npos)
        cut = path.rfind(slash);
    return cut == String::npos ? String() : path.substr(cut + 1);
}

// The escape of a character that a local path may hold but a file address must not hold as it is: the
// classroom server splits its query at '&' and reads '+' as a blank, '#' and '?' would start a fragment
// or a query, and '%' an escape. Null for any other character.
const char* PathCharacterEscape(wchar_t c)
{
    switch (c) {
    case L'%':
        return "%25";
    case L'&':
        return "%26";
    case L'+':
        return "%2B";
    case L'#':
        return "%23";
    case L'?':
        return "%3F";
    default:
        return nullptr;
    }
}

// Only `path` is escaped; `prefix` is taken as it is, since its own '?' must survive. "C:\a&b.png"
// is appended as "C:/a%26b.png". The range form of append widens the three escape characters when
// String is wide.
template<typename String> String FileUrlOf(const String& path, const String& prefix)
{
    String url = prefix;
    url.reserve(prefix.size() + path.size());
    for (const auto c : path) {
        if (c == '\\')
            url += '/';
        else if (const char* escape = PathCharacterEscape(static_cast<wchar_t>(c)))
            url.append(escape, escape + 3);
        else
            url += c;
    }
    return url;
}

// Position of the file name's last '.', or npos when the file name has none.
std::size_t ExtensionDot(const std::wstring& path)
{
    // A dot before the last separator belongs to a folder: in "C:\a.b\c" the dot is at 4 and the
    // separator at 6, so there is no extension.
    const std::size_t dot = path.rfind(L'.');
    const std::size_t separator = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator))
        return std::wstring::npos;
    return dot;
}

} // namespace

// Returns the leftmost match at or after `from` as the half-open range [start, end); both stay
// untouched on false. The boundary test still looks at the byte before `from`.
bool FindNextUrl(const std::string& text, std::size_t from, std::size_t& start, std::size_t& end)
{
    std::size_t runEnd = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (!IsWordBoundary(text, i))
            continue;
        // Every start inside one run of word bytes and dashes shares that run's end.
        if (runEnd <= i) {
            runEnd = i;
            while (runEnd < text.size() && (IsWordByte(At(text, runEnd)) || text[runEnd] == '-'))
                ++runEnd;
        }
        std::size_t matched = MatchScheme(text, i, runEnd);
        if (matched == std::string::npos && text.compare(i, 4, "www.") == 0)
            matched = MatchBody(text, i + 4);
        if (matched != std::string::npos) {
            start = i;
            end = matched;
            return true;
        }
    }
    return false;
}

// Appends to `urls` without clearing it and keeps duplicates. The loop ends because a match always
// ends beyond its start.
void ExtractUrls(const std::string& text, std::vector<std::string>& urls)
{
    std::size_t start = 0;
    std::size_t end = 0;
    for (std::size_t from = 0; FindNextUrl(text, from, start, end); from = end)
        urls.push_back(Utils::UrlDecode(text.substr(start, end - start)));
}

std::wstring GetFileServerUrlPrefix()
{
    static std::mutex lock;
    static std::string address;
    std::string host;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Only a successful look-up is stored, and it then serves for the life of the process.
        // Looking up under the lock makes simultaneous first callers wait for one result.
        if (address.empty()) {
            Utils::LocalAdapterInfo info;
            if (Utils::GetLocalAdapterInfo(info))
                address = info.address;
        }
        host = address;
    }
    // Without a network adapter no phone can reach us; the loopback address keeps the URL well formed
    // and the next call looks again.
    if (host.empty())
        host = "127.0.0.1";
    return Utils::Utf8ToWide(Utils::FormatString("http://%s:%d/file?path=", host.c_str(), kFileServerPort));
}

std::wstring BuildFileUrl(const std::wstring& path, const std::wstring& prefix)
{
    return FileUrlOf(path, prefix);
}

std::string BuildFileUrlA(const std::string& path, const std::string& prefix)
{
    return FileUrlOf(path, prefix);
}

// Keeps the order of the ";"-joined list and drops empty pieces. An entry containing "://" already
// is an address and passes unchanged, so lists mixing local paths and web addresses can be given.
std::string MakeFileServerUrls(const std::string& paths)
{
    const std::string prefix = Utils::WideToUtf8(GetFileServerUrlPrefix());
    std::vector<std::string> pieces;
    Utils::Split(paths, ';', pieces);
    std::string joined;
    for (const std::string& piece : pieces) {
        if (piece.empty())
            continue;
        if (!joined.empty())
            joined += ';';
        if (piece.find("://") != std::string::npos)
            joined += piece;
        else
            joined += Utils::UrlEncode(BuildFileUrlA(piece, prefix), true);
    }
    return joined;
}

std::wstring FileUrlToPath(const std::string& url)
{
    static const char kFileScheme[] = "file:///";
    const std::string decoded = DecodePercentEscapes(url);
    const std::size_t at = decoded.find(kFileScheme);
    if (at == std::string::npos)
        return Utils::Utf8ToWide(url);
    std::string path = decoded.substr(at + sizeof(kFileScheme) - 1);
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return Utils::Utf8ToWide(path);
}

std::wstring FileUrlToPath(const std::wstring& url)
{
    return FileUrlToPath(Utils::WideToUtf8(url));
}

// `extension` includes its dot. False means that `path` is unchanged, either because it has no
// extension or because it already has this one: "a.JPG" is not renamed for ".jpg".
bool ChangeExtension(const std::wstring& extension, std::wstring& path)
{
    const std::size_t dot = ExtensionDot(path);
    if (dot == std::wstring::npos || _wcsicmp(path.c_str() + dot, extension.c_str()) == 0)
        return false;
    path = path.substr(0, dot) + extension;
    return true;
}

bool HasExtension(const std::wstring& path, const std::wstring& extension)
{
    const std::size_t dot = ExtensionDot(path);
    return dot != std::wstring::npos && _wcsicmp(path.c_str() + dot, extension.c_str()) == 0;
}

std::string GetUrlExtension(const std::string& url)
{
    const std::string address = url.substr(0, url.find_first_of("?#"));
    const std::size_t dot = address.rfind('.');
    const std::size_t slash = address.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return address.substr(dot);
}

std::wstring FileNameFromPathW(const std::wstring& path)
{
    return AfterLastSeparator(path, L'\\', L'/');
}

std::string FileNameFromPathA(const std::string& path)
{
    return AfterLastSeparator(path, '\\', '/');
}

// Only these two exact lower-case spellings end the line; a text with neither is returned whole.
std::string FirstHtmlLine(const std::string& text)
{
    std::size_t cut = text.find("<br>");
    if (cut == std::string::npos)
        cut = text.find("<br/>");
    return cut == std::string::npos ? text : text.substr(0, cut);
}
