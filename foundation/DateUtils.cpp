/*
 * Converts between date texts, DateTime values and epoch seconds, leaving validity checks and
 * calendar arithmetic to Poco. Parsing and moving write their result only after every check has
 * passed, so a failed call leaves the caller's value alone. The epoch functions have no failure
 * flag and answer "0" instead.
 */
#include "foundation/DateUtils.h"

#include "foundation/PocoDateTime.h"
#include "foundation/StringUtils.h"

#include <Poco/StringTokenizer.h>
#include <Poco/Timespan.h>

#include <cctype>
#include <climits>
#include <cstdint>

namespace Utils {

namespace {

// atoi's reading (leading blanks, a sign, digits up to the first other character) without its
// undefined behaviour on overflow: the value saturates instead.
int ReadNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping at one past INT_MAX keeps the long long far from overflow however many digits
        // follow; the returns below turn that value into INT_MAX, or INT_MIN after a minus sign.
        if (value > INT_MAX) {
            value = static_cast<long long>(INT_MAX) + 1;
            break;
        }
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

constexpr std::int64_t kMicrosecondsPerDay = 86400LL * 1000 * 1000;
// More days than the calendar's 10,000 years hold; beyond it the product below could overflow.
constexpr int kMaxDayShift = 3700000;

} // namespace

bool ParseDateTime(const std::string& text, DateTime& value)
{
    const Poco::StringTokenizer tokens(text, "- :");
    int fields[6] = {};
    // Parts after the sixth are ignored and missing ones keep their 0, so "2024-3-5" reads as
    // midnight of 5 March.
    for (size_t i = 0; i < 6 && i < tokens.count(); ++i)
        fields[i] = ReadNumber(tokens[i]);
    // The date type takes a leap second (60); the program's texts never hold one.
    if (fields[5] > 59 || !Poco::DateTime::isValid(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]))
        return false;
    value = DateTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
    return true;
}

std::string FormatDate(const DateTime& value)
{
    return FormatString("%d-%02d-%02d", value.year, value.month, value.day);
}

std::string FormatDateTime(const DateTime& value)
{
    return FormatString("%d-%02d-%02d %02d:%02d:%02d", value.year, value.month, value.day, value.hour, value.minute,
                        value.second);
}

bool AddDays(DateTime& value, int days)
{
    static const Poco::DateTime first(0, 1, 1);
    static const Poco::DateTime last(9999, 12, 31, 23, 59, 59, 999, 999);
    Poco::DateTime from;
    // The shift limit is tested before the multiplication below; at 3,700,000 days the product is
    // about 3.2e17, well inside 64 bits.
    if (days > kMaxDayShift || days < -kMaxDayShift || !ToPocoDateTime(value, from))
        return false;
    // The target is checked as a plain count of microseconds from the first day, before a date is
    // made from it: 9999-12-31 moved by 1 lands past the last moment and is refused.
    const std::int64_t moved = (from - first).totalMicroseconds() + days * kMicrosecondsPerDay;
    if (moved < 0 || moved > (last - first).totalMicroseconds())
        return false;
    // The time of day, microseconds included, is carried over, as the shift is whole days.
    value = FromPocoDateTime(from + Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(days) * kMicrosecondsPerDay));
    return true;
}

std::string ToEpochSecondsString(const DateTime& value)
{
    Poco::DateTime time;
    if (!ToPocoDateTime(value, time))
        return "0";
    const std::int64_t seconds = time.timestamp().epochMicroseconds() / 1000000;
    // The text holds an unsigned 32-bit count, so times before 1970 or after 2106-02-07 06:28:15
    // give "0".
    if (seconds < 0 || seconds > UINT_MAX)
        return "0";
    return FormatString("%u", static_cast<unsigned>(seconds));
}

std::string ToDayStartEpochString(const DateTime& value)
{
    // The time fields left out default to 0, which makes this midnight: any time on 1970-01-02
    // gives "86400".
    return ToEpochSecondsString(DateTime{value.year, value.month, value.day});
}

} // namespace Utils
