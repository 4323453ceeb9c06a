#include "datastore/DbRowReaders.h"

const CourseColumn kCourseTextColumns[kCourseTextColumnCount] = {
    {"lx", &CourseInfo::lx},
    {"id", &CourseInfo::id},
    {"title", &CourseInfo::title},
    {"ksname", &CourseInfo::ksname},
    {"xkid", &CourseInfo::xkid},
    {"xkname", &CourseInfo::xkname},
    {"njid", &CourseInfo::njid},
    {"njname", &CourseInfo::njname},
    {"bbid", &CourseInfo::bbid},
    {"bbname", &CourseInfo::bbname},
    {"sxcid", &CourseInfo::sxcid},
    {"sxcname", &CourseInfo::sxcname},
    {"dyid", &CourseInfo::dyid},
    {"dyname", &CourseInfo::dyname},
    {"jieid", &CourseInfo::jieid},
    {"jiename", &CourseInfo::jiename},
    {"fbrxm", &CourseInfo::fbrxm},
    {"uid", &CourseInfo::uid},
    {"schoolid", &CourseInfo::schoolid},
    {"create_time", &CourseInfo::create_time},
    {"update_time", &CourseInfo::update_time},
    {"status", &CourseInfo::status},
    {"areaid", &CourseInfo::areaid},
    {"sys_code", &CourseInfo::sys_code},
    {"bjid", &CourseInfo::bjid},
    {"skrq", &CourseInfo::skrq},
    {"date", &CourseInfo::date},
    {"finish_time", &CourseInfo::finish_time},
    {"teacher_id", &CourseInfo::teacher_id},
};

void ReadCourseRow(const CppSQLite3Query& query, CourseInfo& course)
{
    for (const CourseColumn& column : kCourseTextColumns)
        course.*column.field = query.getStringField(column.name);
}

void ReadClassAttachRow(const CppSQLite3Query& query, ClassResInfo& record)
{
    static std::string ClassResInfo::*const fields[] = {
        &ClassResInfo::id,       &ClassResInfo::xkid,        &ClassResInfo::njid,        &ClassResInfo::jieid,
        &ClassResInfo::title,    &ClassResInfo::content,     &ClassResInfo::fbrxm,       &ClassResInfo::uid,
        &ClassResInfo::schoolid, &ClassResInfo::create_time, &ClassResInfo::update_time, &ClassResInfo::status,
        &ClassResInfo::areaid,   &ClassResInfo::sys_code,
    };
    ReadTextColumns(query, record, fields);
}

void ReadClassResourceRow(const CppSQLite3Query& query, MaterialInfo& entry)
{
    static std::string MaterialInfo::*const fields[] = {
        &MaterialInfo::id,   &MaterialInfo::kcid, &MaterialInfo::zyid, &MaterialInfo::ytlx,
        &MaterialInfo::zyqf, &MaterialInfo::xsmc, &MaterialInfo::tx,   &MaterialInfo::sort,
    };
    ReadTextColumns(query, entry, fields);
}
