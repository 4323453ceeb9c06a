/*
 * Extends the shared key lists with further columns and reads lesson rows through them by column
 * name. Class resource rows are read by position instead.
 */
#include "datastore/DbRowReaders.h"

const std::vector<CourseColumn> kCourseTextColumns =
    WithKeys(kCourseKeys, {{"date", &CourseInfo::date}, {"teacher_id", &CourseInfo::teacher_id}});

void ReadCourseRow(const CppSQLite3Query& query, CourseInfo& course)
{
    ReadNamedColumns(query, course, kCourseTextColumns);
}

const std::vector<TextColumn<ClassResInfo>> kClassAttachColumns =
    WithKeys(kClassResKeys, {{"content", &ClassResInfo::content}});

void ReadClassAttachRow(const CppSQLite3Query& query, ClassResInfo& record)
{
    ReadNamedColumns(query, record, kClassAttachColumns);
}

void ReadClassResourceRow(const CppSQLite3Query& query, MaterialInfo& entry)
{
    // Entry i receives column i, so this order must follow the table's: column 0 goes to `id`,
    // column 7 to `sort`.
    static std::string MaterialInfo::*const fields[] = {
        &MaterialInfo::id,   &MaterialInfo::kcid, &MaterialInfo::zyid, &MaterialInfo::ytlx,
        &MaterialInfo::zyqf, &MaterialInfo::xsmc, &MaterialInfo::tx,   &MaterialInfo::sort,
    };
    ReadTextColumns(query, entry, fields);
}
