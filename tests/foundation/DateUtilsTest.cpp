/*
 * Checks the program's calendar arithmetic on its UTC+8 clock: conversion from UTC, parsing,
 * formatting, adding days and epoch texts. Dates go in as fields or as text read by Parsed, and
 * results are mostly compared as formatted text, so the other tests lean on the formatting being
 * right. Calls that refuse their input must leave the caller's value as it was. One test fixes the
 * clock for a scope, another compares it with the system's.
 */
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The value starts with a nonzero date and time, so the parse itself must set what the text leaves
// out: "2024-05-06" has to read 00:00:00, not 09:09:09.
Utils::DateTime Parsed(const std::string& text)
{
    Utils::DateTime value{1999, 9, 9, 9, 9, 9};
    EXPECT_TRUE(Utils::ParseDateTime(text, value)) << text;
    return value;
}

} // namespace

// Epoch texts count the clock's own fields as if they were UTC, without taking the eight hours
// off: clock time 2024-01-01 00:00:00 gives 1704067200. In the first row the two epochs differ by
// 86399, the last second of a day.
TEST(DateUtilsTest, UtcPlusEightAcrossMidnightMonthAndYearEnds)
{
    const struct {
        Utils::DateTime utc;
        const char* clockTime;
        const char* clockDate;
        const char* epochSeconds;
        const char* dayStart;
    } cases[] = {
        // 15:59:59 UTC is the last second of the UTC+8 day; 16:00:00 starts the next.
        {Utils::DateTime{2023, 12, 31, 15, 59, 59}, "2023-12-31 23:59:59", "2023-12-31", "1704067199", "1703980800"},
        {Utils::DateTime{2023, 12, 31, 16, 0, 0}, "2024-01-01 00:00:00", "2024-01-01", "1704067200", "1704067200"},
        {Utils::DateTime{2024, 2, 28, 16, 0, 0}, "2024-02-29 00:00:00", "2024-02-29", "1709164800", "1709164800"},
        {Utils::DateTime{2024, 2, 29, 4, 34, 56}, "2024-02-29 12:34:56", "2024-02-29", "1709210096", "1709164800"},
        {Utils::DateTime{2024, 2, 29, 16, 0, 0}, "2024-03-01 00:00:00", "2024-03-01", "1709251200", "1709251200"},
        {Utils::DateTime{2024, 5, 31, 15, 59, 59}, "2024-05-31 23:59:59", "2024-05-31", "1717199999", "1717113600"},
        {Utils::DateTime{2024, 5, 31, 16, 0, 0}, "2024-06-01 00:00:00", "2024-06-01", "1717200000", "1717200000"},
        {Utils::DateTime{2000, 2, 29, 0, 0, 0}, "2000-02-29 08:00:00", "2000-02-29", "951811200", "951782400"},
        {Utils::DateTime{1969, 12, 31, 16, 0, 0}, "1970-01-01 00:00:00", "1970-01-01", "0", "0"},
    };
    for (const auto& c : cases) {
        const Utils::DateTime clock = Utils::ClockTimeFromUtc(c.utc);
        EXPECT_EQ(c.clockTime, Utils::FormatDateTime(clock));
        EXPECT_EQ(c.clockDate, Utils::FormatDate(clock));
        EXPECT_EQ(c.epochSeconds, Utils::ToEpochSecondsString(clock)) << c.clockTime;
        EXPECT_EQ(c.dayStart, Utils::ToDayStartEpochString(clock)) << c.clockTime;
        // Every time of a day gives that day's start.
        EXPECT_EQ(c.dayStart, Utils::ToDayStartEpochString(Parsed(c.clockDate))) << c.clockTime;
        EXPECT_EQ(Utils::FormatDateTime(clock), Utils::FormatDateTime(Parsed(c.clockTime)));
    }
}

TEST(DateUtilsTest, NowIsEightHoursAheadOfUtc)
{
    SYSTEMTIME before;
    // Read before Now, so a second that passes in between can only widen the gap; the upper bound
    // leaves five seconds for a slow run.
    GetSystemTime(&before);
    const Utils::DateTime now = Utils::Now();
    const Utils::DateTime utc{before.wYear, before.wMonth, before.wDay, before.wHour, before.wMinute, before.wSecond};
    const long long ahead = std::stoll(Utils::ToEpochSecondsString(now)) - std::stoll(Utils::ToEpochSecondsString(utc));
    EXPECT_GE(ahead, 8 * 3600 - 1);
    EXPECT_LE(ahead, 8 * 3600 + 5);
    const Utils::DateTime today = Utils::Today();
    EXPECT_EQ(Utils::FormatDate(Utils::Now()), Utils::FormatDate(today));
    EXPECT_EQ(0, today.hour + today.minute + today.second + today.microsecond);
}

TEST(DateUtilsTest, FixedNowForTests)
{
    {
        Utils::FixedNowScope fixed(Utils::DateTime{2024, 3, 1, 0, 0, 1});
        EXPECT_EQ("2024-03-01 00:00:01", Utils::FormatDateTime(Utils::Now()));
        EXPECT_EQ("2024-03-01 00:00:00", Utils::FormatDateTime(Utils::Today()));
        // Setting the time again inside the scope replaces it. A fixed time is clock time already:
        // eight more hours would make Today 2024-01-01 here.
        Utils::SetFixedNow(Utils::DateTime{2023, 12, 31, 23, 59, 59});
        EXPECT_EQ("2023-12-31 00:00:00", Utils::FormatDateTime(Utils::Today()));
    }
    // Back on the real clock.
    EXPECT_GE(Utils::Now().year, 2024);
}

// Missing time fields count as 0, and what follows the sixth field has no effect, as the row
// ending in 99 shows.
TEST(DateUtilsTest, ParsingAcceptsTheProgramsForms)
{
    const struct {
        const char* text;
        const char* read;
    } cases[] = {
        {"2024-05-06 10:20:30", "2024-05-06 10:20:30"},
        {"2024-05-06", "2024-05-06 00:00:00"},
        {"2024-5-6 7:8:9", "2024-05-06 07:08:09"},
        {"2024-05-06 10", "2024-05-06 10:00:00"},
        // Two blanks make an empty field, read as 0: the time shifts one field to the right.
        {"2024-05-06  10:20:30", "2024-05-06 00:10:20"},
        // Digits are read up to the first other character, as atoi does.
        {"2024-05-06 10:20:30.0", "2024-05-06 10:20:30"},
        {"2024-05-06 10:20:30:99", "2024-05-06 10:20:30"},
        {"0-1-1", "0-01-01 00:00:00"},
        {"9999-12-31 23:59:59", "9999-12-31 23:59:59"},
        {"2024-02-29", "2024-02-29 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read, Utils::FormatDateTime(Parsed(c.text))) << c.text;
}

// A date needs all three parts, and the day is checked against its month's length in that year.
// The twenty-digit fields do not fit an int and must not pass as a valid number.
TEST(DateUtilsTest, ParsingRefusesInvalidTextAndKeepsTheValue)
{
    const char* cases[] = {
        "",
        "abc",
        "2024",
        "2024-05",
        "2024-00-10",
        "2024-13-01",
        "2024-01-00",
        "2023-02-29",
        "2024-04-31",
        "2024-01-01 24:00:00",
        "2024-01-01 23:60:00",
        "2024-01-01 23:59:60",
        "10000-01-01",
        "99999999999999999999-01-01",
        "2024-99999999999999999999-01",
        " 2024-05-06",
        "2024/05/06",
        "--::",
    };
    for (const char* text : cases) {
        Utils::DateTime value{2001, 2, 3, 4, 5, 6};
        EXPECT_FALSE(Utils::ParseDateTime(text, value)) << text;
        EXPECT_EQ("2001-02-03 04:05:06", Utils::FormatDateTime(value)) << text;
    }
    // A long text of separators and digits is read without running past its end.
    std::string noise(100000, '-');
    noise += "5";
    Utils::DateTime value{2001, 2, 3};
    EXPECT_FALSE(Utils::ParseDateTime(noise, value));
}

// Month, day and time fields are padded to two digits, the year is not. A fraction is cut, not
// rounded: 999999 microseconds after 23:59:59 must not turn the year.
TEST(DateUtilsTest, Formatting)
{
    EXPECT_EQ("2024-01-02", Utils::FormatDate(Utils::DateTime{2024, 1, 2, 3, 4, 5}));
    EXPECT_EQ("2024-01-02 03:04:05", Utils::FormatDateTime(Utils::DateTime{2024, 1, 2, 3, 4, 5}));
    EXPECT_EQ("5-01-02", Utils::FormatDate(Utils::DateTime{5, 1, 2}));
    EXPECT_EQ("2024-12-31 23:59:59", Utils::FormatDateTime(Utils::DateTime{2024, 12, 31, 23, 59, 59, 999999}));
}

// AddDays changes the value in place and keeps its time of day. From 2024-01-01, 365 days back is
// 2023-01-01, so -366 ends on 2022-12-31.
TEST(DateUtilsTest, AddingDaysAcrossMonthAndYearEnds)
{
    const struct {
        const char* from;
        int days;
        const char* to;
    } cases[] = {
        {"2024-01-31 08:30:00", 1, "2024-02-01 08:30:00"},
        {"2024-02-28 00:00:00", 1, "2024-02-29 00:00:00"},
        {"2023-02-28 00:00:00", 1, "2023-03-01 00:00:00"},
        {"2024-03-01 23:59:59", -1, "2024-02-29 23:59:59"},
        {"2023-12-31 12:00:00", 1, "2024-01-01 12:00:00"},
        {"2024-01-01 00:00:00", -1, "2023-12-31 00:00:00"},
        // 2023 is no leap year.
        {"2024-01-01 00:00:00", -366, "2022-12-31 00:00:00"},
        {"2024-06-15 10:00:00", 0, "2024-06-15 10:00:00"},
        {"2024-06-15 10:00:00", 7, "2024-06-22 10:00:00"},
        {"2024-06-15 10:00:00", -30, "2024-05-16 10:00:00"},
    };
    for (const auto& c : cases) {
        Utils::DateTime value = Parsed(c.from);
        ASSERT_TRUE(Utils::AddDays(value, c.days)) << c.from;
        EXPECT_EQ(c.to, Utils::FormatDateTime(value)) << c.from << " + " << c.days;
    }
}

// The calendar runs from year 0 to 9999. The largest and smallest int must be refused without
// overflowing into a valid day; 3000000 days are over 8200 years, too many from 2024.
TEST(DateUtilsTest, AddingDaysBeyondTheCalendarIsRefused)
{
    const struct {
        Utils::DateTime from;
        int days;
    } cases[] = {
        {Utils::DateTime{9999, 12, 31}, 1},        {Utils::DateTime{0, 1, 1}, -1},
        {Utils::DateTime{2024, 1, 1}, 2147483647}, {Utils::DateTime{2024, 1, 1}, -2147483647 - 1},
        {Utils::DateTime{2024, 1, 1}, 3000000},
    };
    for (const auto& c : cases) {
        Utils::DateTime value = c.from;
        EXPECT_FALSE(Utils::AddDays(value, c.days)) << c.days;
        EXPECT_EQ(Utils::FormatDateTime(c.from), Utils::FormatDateTime(value));
    }
    // The last day can still be reached, even late in the day.
    Utils::DateTime last{9999, 12, 30, 23, 59, 59};
    EXPECT_TRUE(Utils::AddDays(last, 1));
    EXPECT_EQ("9999-12-31 23:59:59", Utils::FormatDateTime(last));
}

// The range is that of an unsigned 32-bit number: 06:28:15 gives its maximum, and one second later
// the text is "0". That text therefore stands both for 1970-01-01 00:00:00 and for a time out of
// range.
TEST(DateUtilsTest, EpochTextsOutsideTheirRangeAreZero)
{
    EXPECT_EQ("0", Utils::ToEpochSecondsString(Utils::DateTime{1969, 12, 31, 23, 59, 59}));
    EXPECT_EQ("4294967295", Utils::ToEpochSecondsString(Utils::DateTime{2106, 2, 7, 6, 28, 15}));
    EXPECT_EQ("0", Utils::ToEpochSecondsString(Utils::DateTime{2106, 2, 7, 6, 28, 16}));
    // Whole seconds: the fraction is dropped.
    EXPECT_EQ("1704067200", Utils::ToEpochSecondsString(Utils::DateTime{2024, 1, 1, 0, 0, 0, 999999}));
}
