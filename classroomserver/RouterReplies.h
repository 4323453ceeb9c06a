#pragma once

// How the router's handlers write their replies: compact JSON through Utils::JsonWriter, every value a
// string, members in the order written.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"

#include <map>
#include <memory>
#include <string>

namespace Utils {
class JsonWriter;
}

// Appends {"status":status}, or {"status":status,"msg":msg} with a message.
void WriteStatusJson(std::string& reply, const char* status);
void WriteStatusJson(std::string& reply, const char* status, const std::string& msg);
// Appends {"msg":msg,"status":status}, the message in the teacher's ANSI code page as the phones read it.
void WriteMessageFirstJson(std::string& reply, const wchar_t* msg, const char* status);

// One resource as an anonymous object: "type", "id", "kcid", "title" and "filetype" (UTF-8), "order",
// "zyqf", "sksylx", "wdt" ("1" for an open question), "content".
void WriteCourseResInfoJson(Utils::JsonWriter& writer, const CourseResInfo& res);

// The uid -> student map of the class, as a copy the caller took from the controller.
using StudentMap = std::map<std::string, std::shared_ptr<StudentInfo>>;

// One anonymous object per answer of a class student, in order: "uid"; "sxda" (the letters, or for a
// written answer its pictures as classroom-server addresses); "description" (a true/false answer as its
// option's text); "is_true"; the student's "username" and "realname"; "flag". Answers of students not
// in `students` are left out.
void WriteAnswerItem(const AnswerList& answers, const StudentMap& students, Utils::JsonWriter& writer,
                     const XTInfo& exercise);

// One lesson as an anonymous object: its non-empty text fields under their own names, then "date" (its
// "create_time" as a UTC+8 date and time; empty when that is not a plain count of seconds) and `commit`.
void WriteCourseItems(Utils::JsonWriter& writer, const CourseInfo& course, const std::string& commit);

// The date and time of `epochText` (decimal seconds since 1970) in UTC+8 as "%d-%02d-%02d %02d:%02d:%02d";
// empty unless the text is 1 to 12 decimal digits.
std::string FormatEpochUtc8(const std::string& epochText);
