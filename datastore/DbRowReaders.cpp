#include "datastore/DbRowReaders.h"

void ReadCourseRow(const CppSQLite3Query& query, CourseInfo& course)
{
    // Table `class` holds `date` before `finish_time`, the record the other way round.
    static std::string CourseInfo::*const byPosition[] = {
        &CourseInfo::lx,          &CourseInfo::id,     &CourseInfo::title,    &CourseInfo::ksname,
        &CourseInfo::xkid,        &CourseInfo::xkname, &CourseInfo::njid,     &CourseInfo::njname,
        &CourseInfo::bbid,        &CourseInfo::bbname, &CourseInfo::sxcid,    &CourseInfo::sxcname,
        &CourseInfo::dyid,        &CourseInfo::dyname, &CourseInfo::jieid,    &CourseInfo::jiename,
        &CourseInfo::fbrxm,       &CourseInfo::uid,    &CourseInfo::schoolid, &CourseInfo::create_time,
        &CourseInfo::update_time, &CourseInfo::status, &CourseInfo::areaid,   &CourseInfo::sys_code,
        &CourseInfo::bjid,        &CourseInfo::skrq,
    };
    ReadTextColumns(query, course, byPosition);
    course.date = query.getStringField("date");
    course.finish_time = query.getStringField("finish_time");
    course.teacher_id = query.getStringField("teacher_id");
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
