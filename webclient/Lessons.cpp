// Starting and releasing a lesson, who holds a class, and the lessons of a class on a day.

#include "webclient/WebApiClient.h"

#include "datastore/DbManager.h"
#include "datastore/RecordKeys.h"
#include "foundation/DateUtils.h"
#include "foundation/FormEncoding.h"
#include "foundation/StringUtils.h"
#include "webclient/HtmlEntities.h"
#include "webclient/ReplyReader.h"

namespace {

const WebReply::KeyField<StartLessonParam> kHolderKeys[] = {
    {"ip", &StartLessonParam::ip},     {"uid", &StartLessonParam::uid},
    {"time", &StartLessonParam::time}, {"realname", &StartLessonParam::realname},
    {"bjmc", &StartLessonParam::bjmc}, {"isOnline", &StartLessonParam::isOnline},
};

// Who holds the class, copied into the block only once the whole reply has been read.
bool ReadHolder(const Json::Value& reply, StartLessonParam& block)
{
    StartLessonParam holder;
    WebReply::FillByKeys(reply, kHolderKeys, holder);
    for (const auto& key : kHolderKeys)
        block.*(key.field) = holder.*(key.field);
    return true;
}

} // namespace

bool WebApiClient::PutStartLesson(StartLessonParam& block)
{
    const std::string body = Utils::EncodeFormFields({
        {"classid", block.classid},
        {"ip", block.ip},
        {"minute", std::to_string(block.minute)},
    });
    return Exchange(kMethodPut, GetApiBase() + "/Teacher/startLesson", &body, "开课失败",
                    [&](const Json::Value& reply) { return ReadHolder(reply, block); });
}

bool WebApiClient::QueryLessonInfo(StartLessonParam& block)
{
    const std::string url = Utils::AppendQuery(GetApiBase() + "/Teacher/startLesson", {{"classid", block.classid}});
    return Exchange(kMethodGet, url, nullptr, "获取当前班级的ip失败",
                    [&](const Json::Value& reply) { return ReadHolder(reply, block); });
}

bool WebApiClient::QueryCourseList(const std::string& classid, const std::string& startTime, const std::string& endTime)
{
    // The lessons are stored under the day they were asked for, so a start that is not a date is
    // refused before anything is sent.
    Utils::DateTime day;
    if (!Utils::ParseDateTime(startTime, day)) {
        SetError(Utils::Utf8ToAnsi("获取课程列表失败：日期无效"));
        return false;
    }
    const std::string dayKey = Utils::ToDayStartEpochString(day);
    const std::string teacherId = m_user ? m_user->uid : std::string();

    Utils::FormFields query = {{"classid", classid}};
    query.emplace_back("startTime", startTime);
    if (!endTime.empty())
        query.emplace_back("endTime", endTime);
    if (!teacherId.empty())
        query.emplace_back("uid", teacherId);
    const char* prefix = "获取课程列表失败";
    CourseList courses;
    const bool read = Exchange(kMethodGet, Utils::AppendQuery(GetApiBase() + "/Course/lists", query), nullptr, prefix,
                               [&](const Json::Value& reply) {
                                   // "data":[] is an empty day; a reply without the list says nothing about the day.
                                   const Json::Value* data = RequiredData(reply, prefix);
                                   if (!data)
                                       return false;
                                   int order = 0;
                                   for (const Json::Value* element : WebReply::Elements(*data)) {
                                       auto course = std::make_shared<CourseInfo>();
                                       WebReply::FillByKeys(*element, kCourseKeys, *course);
                                       course->title = DecodeHtmlEntities(course->title);
                                       course->date = dayKey;
                                       course->teacher_id = teacherId;
                                       course->order = order++;
                                       courses.push_back(course);
                                   }
                                   return true;
                               });
    return read && Written(Store().ReplaceCourses(classid, teacherId, dayKey, courses));
}
