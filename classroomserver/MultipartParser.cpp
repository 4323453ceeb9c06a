/*
 * Turns a multipart body into a list of named parts without copying their data. ParseMultipartBody
 * finds the delimiters with QuickSearch and hands the bytes between two of them to
 * ParseMultipartPart. That one reads header lines up to the blank line; they decide the part's
 * name, whether it is text and which of the two lists it joins. The items point into the body, so
 * the buffer has to outlive their use.
 */
#include "classroomserver/MultipartParser.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace {

const char kCrlf[] = "\r\n";

// A header name counts as `expected` when it is a prefix of it, compared without ASCII case; a
// shortened "Content" is read as the full name.
bool NameAbbreviates(const std::string& name, const char* expected)
{
    const size_t length = name.size();
    if (length > std::strlen(expected))
        return false;
    for (size_t i = 0; i < length; ++i) {
        // std::tolower is defined only for unsigned char values and EOF, so a byte from 0x80 up,
        // negative in a signed char, is converted first.
        const unsigned char a = static_cast<unsigned char>(name[i]);
        const unsigned char b = static_cast<unsigned char>(expected[i]);
        if (std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && NameAbbreviates(text.substr(0, length), prefix);
}

// Index of the next "\r\n" in [from, end), or `end` when there is none.
size_t FindLineEnd(const char* bytes, size_t from, size_t end)
{
    for (size_t i = from; i + 1 < end; ++i) {
        if (bytes[i] == '\r' && bytes[i + 1] == '\n')
            return i;
    }
    return end;
}

struct PartHeaders {
    std::string fieldName;
    bool contentTypeSeen = false;
};

void ReadHeaderLine(const std::string& line, PostDataItem& item, PartHeaders& headers)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return;
    const std::string name = line.substr(0, colon);
    const std::string value = line.substr(colon + 1);
    if (NameAbbreviates(name, "Content-Disposition")) {
        const std::string fieldName = ExtractQuotedParam(value, "name=");
        const std::string fileName = ExtractQuotedParam(value, "filename=");
        // A non-empty file name becomes the item's name, and the field name goes to the headers,
        // where ParseMultipartPart takes it as the sign of a file part. With an empty file name
        // the part stays an ordinary one under its field name.
        if (!fileName.empty()) {
            item.name = fileName;
            headers.fieldName = fieldName;
        } else {
            item.name = fieldName;
        }
        return;
    }
    // Only the first of Content-Type and Content-Transfer-Encoding decides whether the part is text.
    if (headers.contentTypeSeen)
        return;
    if (StartsWithNoCase(line, "Content-Type")) {
        headers.contentTypeSeen = true;
        // The search is case-sensitive: text/plain leaves the part as text, image/jpeg makes it
        // binary.
        if (value.find("text") == std::string::npos)
            item.isText = false;
    } else if (NameAbbreviates(name, "Content-Transfer-Encoding")) {
        headers.contentTypeSeen = true;
        if (value.find("binary") != std::string::npos)
            item.isText = false;
    }
}

} // namespace

int QuickSearch(const char* text, int n, const char* pattern, int m)
{
    if (text == nullptr || pattern == nullptr)
        return -1;
    if (n < 0)
        n = static_cast<int>(std::min<size_t>(std::strlen(text), INT_MAX));
    if (m < 0)
        m = static_cast<int>(std::min<size_t>(std::strlen(pattern), INT_MAX));
    if (m == 0 || n < m)
        return -1;

    // Distance from each byte's rightmost occurrence to the end of the pattern; 0 marks a byte the
    // pattern lacks, which lets the window jump past it.
    int shift[256] = {};
    int filled = 0;
    for (int k = m - 1; k >= 0 && filled < 256; --k) {
        const unsigned char c = static_cast<unsigned char>(pattern[k]);
        if (shift[c] == 0) {
            // Going from the right, the first entry for a byte stays: the pattern --ab gives b 1,
            // a 2 and '-' 3. The loop can stop once all 256 byte values have a distance.
            shift[c] = m - k;
            ++filled;
        }
    }

    for (int i = 0; i <= n - m;) {
        if (std::memcmp(text + i, pattern, static_cast<size_t>(m)) == 0)
            return i;
        if (i + m >= n)
            break;
        // With --ab, an 'a' after the window moves it by 2 so that the two line up; an 'x' moves
        // it by 5, past the 'x'.
        const int step = shift[static_cast<unsigned char>(text[i + m])];
        i += step == 0 ? m + 1 : step;
    }
    return -1;
}

std::string MultipartDelimiter(const std::string& contentType)
{
    static const char kBoundary[] = "boundary=";
    const size_t at = contentType.find(kBoundary);
    if (at == std::string::npos)
        return std::string();
    const std::string boundary = contentType.substr(at + sizeof(kBoundary) - 1);
    if (boundary.empty())
        return std::string();
    return "--" + boundary;
}

std::string ExtractQuotedParam(const std::string& headerValue, const std::string& param)
{
    const size_t at = headerValue.find(param);
    if (at == std::string::npos)
        return std::string();
    // The extra 1 steps over the opening quote: in form-data; name="cmd" the parameter is at 11,
    // the value starts at 17 and the closing quote is at 20.
    const size_t start = at + param.size() + 1;
    if (start > headerValue.size())
        return std::string();
    const size_t close = headerValue.find('"', start);
    if (close == std::string::npos)
        return std::string();
    return headerValue.substr(start, close - start);
}

void ParseMultipartPart(const char* begin, size_t length, PostPartList& parts, FilePartList& fileParts)
{
    auto item = std::make_shared<PostDataItem>();
    PartHeaders headers;

    // The line break after the delimiter.
    size_t pos = std::min<size_t>(2, length);
    // Stays at the end when no blank line closes the headers; such a part is still listed, with no
    // data.
    size_t dataStart = length;
    bool headersEnded = false;
    while (pos < length) {
        const size_t lineEnd = FindLineEnd(begin, pos, length);
        if (lineEnd == length)
            break;
        if (lineEnd == pos) {
            headersEnded = true;
            dataStart = lineEnd + 2;
            break;
        }
        ReadHeaderLine(std::string(begin + pos, lineEnd - pos), *item, headers);
        pos = lineEnd + 2;
    }

    size_t dataEnd = dataStart;
    if (headersEnded) {
        dataEnd = length;
        // The line break before the next delimiter is not data. The length test keeps an empty
        // part from losing the blank line's own break, which would put the end before the start.
        if (dataEnd - dataStart >= 2 && std::memcmp(begin + dataEnd - 2, kCrlf, 2) == 0)
            dataEnd -= 2;
    }
    item->data = begin + dataStart;
    item->length = dataEnd - dataStart;

    if (!headers.fieldName.empty())
        fileParts.emplace_back(headers.fieldName, item);
    else
        parts.push_back(item);
}

void ParseMultipartBody(const char* body, size_t length, const std::string& delimiter, PostPartList& parts,
                        FilePartList& fileParts)
{
    if (body != nullptr && length <= INT_MAX && !delimiter.empty() && delimiter.size() <= INT_MAX) {
        const int n = static_cast<int>(length);
        const int m = static_cast<int>(delimiter.size());
        int current = QuickSearch(body, n, delimiter.data(), m);
        while (current >= 0) {
            const int partStart = current + m;
            // The result counts from partStart. The remaining length is never negative, which
            // QuickSearch would take as zero-terminated text; at 0 it finds nothing and the loop
            // ends.
            const int next = QuickSearch(body + partStart, n - partStart, delimiter.data(), m);
            if (next < 0)
                break;
            ParseMultipartPart(body + partStart, static_cast<size_t>(next), parts, fileParts);
            // The delimiter that ends one part opens the next: --bX--bY--b with the delimiter --b
            // gives current 0, 4 and 8 and the parts X and Y.
            current = partStart + next;
        }
    }

    std::stable_sort(
        fileParts.begin(), fileParts.end(),
        [](const FilePartList::value_type& a, const FilePartList::value_type& b) { return a.first < b.first; });
    // Both lists are only added to, so file parts left from an earlier call would be listed again;
    // pass empty ones.
    for (const auto& filePart : fileParts)
        parts.push_back(filePart.second);
}
