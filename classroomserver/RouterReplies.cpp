/*
 * Builds the JSON text of the routes' replies. The status functions open their own writer on the
 * reply, while the item functions add one object to a writer the caller has already opened, so a
 * handler can put many items into one array. Lesson times go through the date code here, which
 * does its own calendar arithmetic instead of asking the system for a time zone. Nothing is kept
 * between calls.
 */
#include "classroomserver/RouterReplies.h"

#include "datastore/CacheUrls.h"
#include "datastore/QuestionTypes.h"
#include "datastore/RecordKeys.h"
#include "foundation/JsonWriter.h"
#include "foundation/StringUtils.h"
#include "webclient/AnswerKeys.h"

#include <cstdint>

namespace {

// The service's times are seconds since 1970; the classroom's clock runs at UTC+8.
const int64_t kUtc8OffsetSeconds = 28800;
// Twelve digits reach beyond the year 9999 and stay far inside 64 bits.
const size_t kMaxEpochDigits = 12;
const int64_t kSecondsPerDay = 86400;

// The civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Counts from 0000-03-01 instead, so that a leap day is the last day of its year. Day 0
    // becomes 719468: era 4, day 135080 of it, year 369, day 306 of that year, month index 10,
    // which gives 1970-01-01.
    days += 719468;
    // An era is 400 years, or 146097 days. Integer division truncates toward zero, so a negative
    // count is lowered first to round down.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days passed so far, so that the division by 365 does not slip into the
    // next year.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    // Index 0 is March; 10 and 11 are January and February, which belong to the next civil year,
    // hence the 1 added below.
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

void WriteStatusJson(std::string& reply, const char* status)
{
    Utils::JsonWriter writer(reply);
    writer.WriteString("status", status);
}

void WriteStatusJson(std::string& reply, const char* status, const std::string& msg)
{
    Utils::JsonWriter writer(reply);
    writer.WriteString("status", status);
    writer.WriteString("msg", msg.c_str());
}

void WriteMessageFirstJson(std::string& reply, const wchar_t* msg, const char* status)
{
    Utils::JsonWriter writer(reply);
    writer.WriteString("msg", Utils::WideToAnsi(msg).c_str());
    writer.WriteString("status", status);
}

void WriteCourseResInfoJson(Utils::JsonWriter& writer, const CourseResInfo& res)
{
    writer.BeginObject();
    writer.WriteString("type", res.groupKind.c_str());
    writer.WriteString("id", res.zyid.c_str());
    writer.WriteString("kcid", res.kcid.c_str());
    // The title and file type are wide strings and need converting; the other texts are passed on
    // as stored.
    writer.WriteString("title", Utils::WideToUtf8(res.title.c_str()).c_str());
    writer.WriteString("filetype", Utils::WideToUtf8(res.fileType.c_str()).c_str());
    writer.WriteString("order", std::to_string(res.order).c_str());
    writer.WriteString("zyqf", res.zyqf.c_str());
    writer.WriteString("sksylx", res.ytlx.c_str());
    writer.WriteString("wdt", res.isOpenQuestion ? "1" : "0");
    writer.WriteString("content", res.content.c_str());
    writer.EndObject();
}

void WriteAnswerItem(const AnswerList& answers, const StudentMap& students, Utils::JsonWriter& writer,
                     const XTInfo& exercise)
{
    // A written answer's text is the ';'-joined paths of its pictures.
    const bool written = exercise.tx == QuestionType::kOpen;
    for (const auto& answer : answers) {
        if (!answer)
            continue;
        const auto student = students.find(answer->uid);
        // A known uid may still map to a null pointer, and the names below are read through it.
        if (student == students.end() || !student->second)
            continue;
        writer.BeginObject();
        writer.WriteString("uid", answer->uid.c_str());
        writer.WriteString("sxda", (written ? MakeFileServerUrls(answer->sxda) : answer->sxda).c_str());
        // Works from the stored answer, not from the addresses written as "sxda".
        writer.WriteString("description", GetAnswerDescription(exercise, answer->sxda).c_str());
        writer.WriteString("is_true", answer->is_true.c_str());
        writer.WriteString("username", student->second->username.c_str());
        writer.WriteString("realname", student->second->realname.c_str());
        writer.WriteString("flag", answer->flag.c_str());
        writer.EndObject();
    }
}

std::string FormatEpochUtc8(const std::string& epochText)
{
    // The length is checked before the loop so that the sum cannot overflow. A sign or a space is
    // refused there, so the seconds are never negative.
    if (epochText.empty() || epochText.size() > kMaxEpochDigits)
        return std::string();
    int64_t seconds = 0;
    for (const char c : epochText) {
        if (c < '0' || c > '9')
            return std::string();
        seconds = seconds * 10 + (c - '0');
    }
    // Shifted before the split into day and time, so that the date changes at midnight UTC+8:
    // "57600" becomes 86400 and gives 1970-01-02 00:00:00.
    seconds += kUtc8OffsetSeconds;
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(seconds / kSecondsPerDay, year, month, day);
    const int64_t inDay = seconds % kSecondsPerDay;
    return Utils::FormatString("%d-%02u-%02u %02d:%02d:%02d", static_cast<int>(year), month, day,
                               static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                               static_cast<int>(inDay % 60));
}

void WriteCourseItems(Utils::JsonWriter& writer, const CourseInfo& course, const std::string& commit)
{
    writer.BeginObject();
    for (const auto& key : kCourseKeys) {
        // The table holds pointers to members, so it decides which fields are written and in what
        // order.
        const std::string& value = course.*key.field;
        if (!value.empty())
            writer.WriteString(key.name, value.c_str());
    }
    // Written even when empty, unlike the fields above.
    writer.WriteString("date", FormatEpochUtc8(course.create_time).c_str());
    writer.WriteString("commit", commit.c_str());
    writer.EndObject();
}
