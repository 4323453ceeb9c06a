#include "foundation/FormEncoding.h"

#include "foundation/CurlGlobal.h"

#include <curl/curl.h>

#include <algorithm>
#include <new>

namespace Utils {

namespace {

// libcurl refuses inputs of several megabytes; escaping works byte by byte, so chunks of this size
// escape a value of any length to the same text.
constexpr size_t kEscapeChunk = 1 << 20;

} // namespace

std::string EscapeUrlValue(const std::string& value)
{
    EnsureCurlGlobalInit();
    std::string result;
    for (size_t offset = 0; offset < value.size(); offset += kEscapeChunk) {
        const size_t length = std::min(kEscapeChunk, value.size() - offset);
        char* escaped = curl_easy_escape(nullptr, value.data() + offset, static_cast<int>(length));
        if (!escaped)
            throw std::bad_alloc();
        result += escaped;
        curl_free(escaped);
    }
    return result;
}

std::string EncodeFormFields(const FormFields& fields)
{
    std::string body;
    for (const auto& field : fields) {
        if (!body.empty())
            body += '&';
        body += EscapeUrlValue(field.first);
        body += '=';
        body += EscapeUrlValue(field.second);
    }
    return body;
}

std::string AppendQuery(const std::string& url, const FormFields& fields)
{
    if (fields.empty())
        return url;
    const char separator = url.find('?') == std::string::npos ? '?' : '&';
    return url + separator + EncodeFormFields(fields);
}

} // namespace Utils
