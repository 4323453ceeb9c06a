/*
 * Splits request bodies into fields or parts for comparison in tests. Form text is cut at its
 * separators first and decoded afterwards, so an escaped separator stays inside its value. A
 * multipart body is walked from delimiter to delimiter by a single position, with the boundary
 * taken from the Content-Type header by the same parameter search that reads each part's name and
 * file name.
 */
#include "tests/support/HttpBodyParsers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace TestSupport {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of `key=` in a header such as `form-data; name="a"; filename="b.txt"`, quotes removed.
bool HeaderParameter(const std::string& header, const std::string& key, std::string& value)
{
    size_t position = 0;
    // The search starts at the first semicolon, so the leading form-data or multipart/form-data is
    // never taken for a key. The key passed in must be lower case, and value stays untouched when
    // nothing matches.
    while ((position = header.find(';', position)) != std::string::npos) {
        ++position;
        const size_t equals = header.find('=', position);
        if (equals == std::string::npos)
            return false;
        if (Lower(TrimBlanks(header.substr(position, equals - position))) != key)
            continue;
        size_t start = equals + 1;
        if (start < header.size() && header[start] == '"') {
            const size_t end = header.find('"', start + 1);
            value = header.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        } else {
            const size_t end = header.find(';', start);
            value = TrimBlanks(header.substr(start, end == std::string::npos ? std::string::npos : end - start));
        }
        return true;
    }
    return false;
}

} // namespace

std::string DecodeFormComponent(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // Only a percent sign with two hex digits after it is decoded: "a%2Bb" gives "a+b",
            // while "100%" and "%zz" stay as they are.
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

HeaderList ParseUrlEncoded(const std::string& text)
{
    HeaderList fields;
    size_t start = 0;
    // A trailing & yields one last pair of empty strings, and a name without = gets an empty
    // value. Empty text yields no pairs at all.
    while (start <= text.size() && !text.empty()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t equals = pair.find('=');
        fields.emplace_back(DecodeFormComponent(pair.substr(0, equals)),
                            equals == std::string::npos ? std::string() : DecodeFormComponent(pair.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

std::string MultipartPart::Header(const std::string& headerName) const
{
    const std::string wanted = Lower(headerName);
    for (const auto& header : headers) {
        if (Lower(header.first) == wanted)
            return header.second;
    }
    return std::string();
}

std::vector<MultipartPart> ParseMultipart(const std::string& body, const std::string& contentType)
{
    std::vector<MultipartPart> parts;
    std::string boundary;
    if (!HeaderParameter(contentType, "boundary", boundary) || boundary.empty())
        return parts;
    const std::string delimiter = "--" + boundary;

    // Whatever precedes the first delimiter is skipped.
    size_t position = body.find(delimiter);
    if (position == std::string::npos)
        return parts;
    for (;;) {
        position += delimiter.size();
        if (body.compare(position, 2, "--") == 0)
            return parts; // the closing delimiter
        // From here on a malformed body gives an empty result, dropping the parts already read
        // too.
        if (body.compare(position, 2, "\r\n") != 0)
            return {};
        position += 2;
        const size_t headEnd = body.find("\r\n\r\n", position);
        if (headEnd == std::string::npos)
            return {};
        MultipartPart part;
        size_t lineStart = position;
        // The last header line ends at headEnd, so the bound of headEnd + 2 lets it in and stops
        // at the blank line.
        while (lineStart < headEnd + 2) {
            const size_t lineEnd = body.find("\r\n", lineStart);
            const std::string line = body.substr(lineStart, lineEnd - lineStart);
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
                part.headers.emplace_back(TrimBlanks(line.substr(0, colon)), TrimBlanks(line.substr(colon + 1)));
            lineStart = lineEnd + 2;
        }
        const std::string disposition = part.Header("Content-Disposition");
        HeaderParameter(disposition, "name", part.name);
        // The flag tells an empty file name from a missing one; fileName is "" in both cases.
        part.hasFileName = HeaderParameter(disposition, "filename", part.fileName);
        part.contentType = part.Header("Content-Type");

        const size_t dataStart = headEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so it is kept out of the
        // data.
        const size_t next = body.find("\r\n" + delimiter, dataStart);
        if (next == std::string::npos)
            return {};
        part.data = body.substr(dataStart, next - dataStart);
        parts.push_back(part);
        // Back on the dashes of the delimiter, as the top of the loop expects. In "--b\r\nX:
        // 1\r\n\r\nhi\r\n--b--" the data starts at 13, next is 15 and the position becomes 17;
        // adding 3 reaches the closing dashes at 20.
        position = next + 2;
    }
}

} // namespace TestSupport
