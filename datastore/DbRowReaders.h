#pragma once

// A record's text fields and the table columns that hold them: one table of (column, field) per record
// drives reading a row, inserting and updating it. Reading copies the current row of a query into the
// fields, a NULL column as the empty text; reading past the query's columns fails like any other
// wrapper failure. Values go into the SQL text quoted with %Q.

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

// One text column of a table and the record field it holds.
template<class Record> struct TextColumn {
    const char* name;
    std::string Record::*field;
};

// The first `count` columns of the list into their fields, by column name.
template<class Record>
void ReadNamedColumns(const CppSQLite3Query& query, Record& record, const TextColumn<Record>* columns,
                      std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        record.*columns[i].field = query.getStringField(columns[i].name);
}

template<class Record, std::size_t N>
void ReadNamedColumns(const CppSQLite3Query& query, Record& record, const TextColumn<Record> (&columns)[N])
{
    ReadNamedColumns(query, record, columns, N);
}

// "[a],[b],..." for an INSERT's column list.
template<class Record, std::size_t N> std::string ColumnNames(const TextColumn<Record> (&columns)[N])
{
    CppSQLite3Buffer sql;
    std::string names;
    for (const TextColumn<Record>& column : columns)
        names += std::string(names.empty() ? "" : ",") + sql.format("[%w]", column.name);
    return names;
}

// "(%Q),(%Q),..." of the record's fields, for an INSERT's values.
template<class Record, std::size_t N>
std::string ColumnValues(const Record& record, const TextColumn<Record> (&columns)[N])
{
    CppSQLite3Buffer sql;
    std::string values;
    for (const TextColumn<Record>& column : columns)
        values += std::string(values.empty() ? "" : ",") + sql.format("(%Q)", (record.*column.field).c_str());
    return values;
}

// "[a]=(%Q)<separator>[b]=(%Q)..." of the record's fields: an UPDATE's assignments with ",", a
// condition on every column with " AND ".
template<class Record, std::size_t N>
std::string ColumnAssignments(const Record& record, const TextColumn<Record> (&columns)[N], const char* separator)
{
    CppSQLite3Buffer sql;
    std::string assignments;
    for (const TextColumn<Record>& column : columns) {
        if (!assignments.empty())
            assignments += separator;
        assignments += sql.format("[%w]=(%Q)", column.name, (record.*column.field).c_str());
    }
    return assignments;
}

using CourseColumn = TextColumn<CourseInfo>;
// Table `class`: the text columns that the course list writes, `lx` to `teacher_id`, in the table's
// order (`date` before `finish_time`, unlike the record). `order` follows them as a number; `tjrs`, the
// submission count, is written apart.
constexpr std::size_t kCourseTextColumnCount = 29;
extern const CourseColumn kCourseTextColumns[kCourseTextColumnCount];

// Table `class`, the columns of kCourseTextColumns, by column name.
void ReadCourseRow(const CppSQLite3Query& query, CourseInfo& course);
// Table `class_attach`: its fourteen columns, the lesson record of a resource list.
extern const TextColumn<ClassResInfo> kClassAttachColumns[14];
// Table `class_attach`, its fourteen columns, into the lesson record of a resource list.
void ReadClassAttachRow(const CppSQLite3Query& query, ClassResInfo& record);
// Table `class_resourse`, columns `id` to `sort` (8).
void ReadClassResourceRow(const CppSQLite3Query& query, MaterialInfo& entry);
