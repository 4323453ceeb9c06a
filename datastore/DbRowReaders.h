#pragma once

// Copying the current row of a query into a record's text fields, a NULL column as the empty text.
// Reading past the query's columns fails like any other wrapper failure.

#include "datastore/CppSQLite3.h"
#include "datastore/DbRecords.h"

#include <cstddef>
#include <string>

// Column i of the row into the i-th field of the list, for the first N columns.
template<class Record, std::size_t N>
void ReadTextColumns(const CppSQLite3Query& query, Record& record, std::string Record::*const (&fields)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        record.*fields[i] = query.getStringField(static_cast<int>(i));
}

struct CourseColumn {
    const char* name;
    std::string CourseInfo::*field;
};
// Table `class`: the text columns that the course list writes, `lx` to `teacher_id`, in the table's
// order (`date` before `finish_time`, unlike the record). `order` follows them as a number; `tjrs`, the
// submission count, is written apart.
constexpr std::size_t kCourseTextColumnCount = 29;
extern const CourseColumn kCourseTextColumns[kCourseTextColumnCount];

// Table `class`, the columns of kCourseTextColumns, by column name.
void ReadCourseRow(const CppSQLite3Query& query, CourseInfo& course);
// Table `class_attach`, its fourteen columns, into the lesson record of a resource list.
void ReadClassAttachRow(const CppSQLite3Query& query, ClassResInfo& record);
// Table `class_resourse`, columns `id` to `sort` (8).
void ReadClassResourceRow(const CppSQLite3Query& query, MaterialInfo& entry);
