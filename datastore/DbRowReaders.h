#pragma once

// A record's text fields and the table columns that hold them: one table of (column, field) per record
// drives reading a row, inserting and updating it. Reading copies the current row of a query into the
// fields, a NULL column as the empty text; reading past the query's columns fails like any other
// wrapper failure. Values go into the SQL text quoted with %Q.

#include "datastore/CppSQLite3.h"
#include "datastore/DbRecords.h"
#include "datastore/RecordKeys.h"

#include <cstddef>
#include <string>
#include <vector>

// Column i of the row into the i-th field of the list, for the first N columns.
template<class Record, std::size_t N>
void ReadTextColumns(const CppSQLite3Query& query, Record& record, std::string Record::*const (&fields)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        record.*fields[i] = query.getStringField(static_cast<int>(i));
}

// One text column of a table and the record field it holds. A table of them is an array or a vector.
template<class Record> using TextColumn = TextKey<Record>;

// The first `count` columns of the list into their fields, by column name.
template<class Record>
void ReadNamedColumns(const CppSQLite3Query& query, Record& record, const TextColumn<Record>* columns,
                      std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        record.*columns[i].field = query.getStringField(columns[i].name);
}

template<class Record, class Columns>
void ReadNamedColumns(const CppSQLite3Query& query, Record& record, const Columns& columns)
{
    for (const TextColumn<Record>& column : columns)
        record.*column.field = query.getStringField(column.name);
}

// "[a],[b],..." for an INSERT's column list.
template<class Columns> std::string ColumnNames(const Columns& columns)
{
    CppSQLite3Buffer sql;
    std::string names;
    for (const auto& column : columns)
        names += std::string(names.empty() ? "" : ",") + sql.format("[%w]", column.name);
    return names;
}

// "(%Q),(%Q),..." of the record's fields, for an INSERT's values.
template<class Record, class Columns> std::string ColumnValues(const Record& record, const Columns& columns)
{
    CppSQLite3Buffer sql;
    std::string values;
    for (const TextColumn<Record>& column : columns)
        values += std::string(values.empty() ? "" : ",") + sql.format("(%Q)", (record.*column.field).c_str());
    return values;
}

// "[a]=(%Q)<separator>[b]=(%Q)..." of the record's fields: an UPDATE's assignments with ",", a
// condition on every column with " AND ".
template<class Record, class Columns>
std::string ColumnAssignments(const Record& record, const Columns& columns, const char* separator)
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
// Table `class`: the lesson's keys and the store's own `date` and `teacher_id`. `order` follows them as
// a number; `tjrs`, the submission count, is written apart.
extern const std::vector<CourseColumn> kCourseTextColumns;

// Table `class`, the columns of kCourseTextColumns, by column name.
void ReadCourseRow(const CppSQLite3Query& query, CourseInfo& course);
// Table `class_attach`: its fourteen columns, the lesson record of a resource list.
extern const std::vector<TextColumn<ClassResInfo>> kClassAttachColumns;
// Table `class_attach`, its fourteen columns, into the lesson record of a resource list.
void ReadClassAttachRow(const CppSQLite3Query& query, ClassResInfo& record);
// Table `class_resourse`, columns `id` to `sort` (8).
void ReadClassResourceRow(const CppSQLite3Query& query, MaterialInfo& entry);
