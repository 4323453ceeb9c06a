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
    ReadNamedColumns(query, course, kCourseTextColumns);
}

const TextColumn<ClassResInfo> kClassAttachColumns[14] = {
    {"id", &ClassResInfo::id},
    {"xkid", &ClassResInfo::xkid},
    {"njid", &ClassResInfo::njid},
    {"jieid", &ClassResInfo::jieid},
    {"title", &ClassResInfo::title},
    {"content", &ClassResInfo::content},
    {"fbrxm", &ClassResInfo::fbrxm},
    {"uid", &ClassResInfo::uid},
    {"schoolid", &ClassResInfo::schoolid},
    {"create_time", &ClassResInfo::create_time},
    {"update_time", &ClassResInfo::update_time},
    {"status", &ClassResInfo::status},
    {"areaid", &ClassResInfo::areaid},
    {"sys_code", &ClassResInfo::sys_code},
};

void ReadClassAttachRow(const CppSQLite3Query& query, ClassResInfo& record)
{
    ReadNamedColumns(query, record, kClassAttachColumns);
}

void ReadClassResourceRow(const CppSQLite3Query& query, MaterialInfo& entry)
{
    static std::string MaterialInfo::*const fields[] = {
        &MaterialInfo::id,   &MaterialInfo::kcid, &MaterialInfo::zyid, &MaterialInfo::ytlx,
        &MaterialInfo::zyqf, &MaterialInfo::xsmc, &MaterialInfo::tx,   &MaterialInfo::sort,
    };
    ReadTextColumns(query, entry, fields);
}
