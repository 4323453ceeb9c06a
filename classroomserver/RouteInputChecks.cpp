#include "classroomserver/RouteInputChecks.h"

#include "foundation/DateUtils.h"

namespace {

const size_t kMaxIdLength = 64;

bool IsDigits(const std::string& text, size_t from, size_t to, size_t maxDigits)
{
    if (to <= from || to - from > maxDigits)
        return false;
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

} // namespace

bool IsPlainId(const std::string& text)
{
    if (text.empty() || text.size() > kMaxIdLength)
        return false;
    for (const char c : text) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

size_t CountFileParts(const PostPartList& parts)
{
    size_t count = 0;
    for (const auto& part : parts) {
        if (!part->isText)
            ++count;
    }
    return count;
}

bool ReadDay(const std::string& text, std::string& day)
{
    const size_t first = text.find('-');
    const size_t second = first == std::string::npos ? first : text.find('-', first + 1);
    if (second == std::string::npos || !IsDigits(text, 0, first, 4) || !IsDigits(text, first + 1, second, 2) ||
        !IsDigits(text, second + 1, text.size(), 2))
        return false;
    Utils::DateTime value;
    if (!Utils::ParseDateTime(text, value))
        return false;
    day = Utils::FormatDate(value);
    return true;
}
