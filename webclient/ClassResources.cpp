// The resources of a lesson or homework with the details of its materials and exercises, and the
// students of a class.

#include "webclient/WebApiClient.h"

#include "datastore/DbManager.h"
#include "datastore/QuestionTypes.h"
#include "datastore/RecordKeys.h"
#include "foundation/FormEncoding.h"
#include "foundation/StringUtils.h"
#include "webclient/ReplyReader.h"

#include <algorithm>
#include <set>

namespace {

// Read on top of kClassResKeys when the list is a homework's; for a lesson these two fields keep
// the values the record was created with.
const WebReply::KeyField<ClassResInfo> kHomeworkOnlyKeys[] = {
    {"content", &ClassResInfo::content},
    {"tjrs", &ClassResInfo::tjrs},
};

// A lesson's entry and a homework's entry end up in the same MaterialInfo fields, so the code
// after the fill need not know which it read. Here the kind of use arrives as "sksylx" and the
// shown name as "xsmc".
const WebReply::KeyField<MaterialInfo> kLessonEntryKeys[] = {
    {"id", &MaterialInfo::id},       {"kcid", &MaterialInfo::kcid}, {"zyid", &MaterialInfo::zyid},
    {"sksylx", &MaterialInfo::ytlx}, {"zyqf", &MaterialInfo::zyqf}, {"xsmc", &MaterialInfo::xsmc},
    {"tx", &MaterialInfo::tx},       {"sort", &MaterialInfo::sort}, {"title", &MaterialInfo::title},
};

// The homework reply has its own names for some of the same fields: "hwid" goes to kcid, "zymc" to
// xsmc, and "ytlx" keeps its name.
const WebReply::KeyField<MaterialInfo> kHomeworkEntryKeys[] = {
    {"id", &MaterialInfo::id},     {"hwid", &MaterialInfo::kcid}, {"zyid", &MaterialInfo::zyid},
    {"ytlx", &MaterialInfo::ytlx}, {"zyqf", &MaterialInfo::zyqf}, {"zymc", &MaterialInfo::xsmc},
    {"tx", &MaterialInfo::tx},     {"sort", &MaterialInfo::sort}, {"title", &MaterialInfo::title},
};

// The service's keys of a material that the store does not keep.
const WebReply::KeyField<SCInfo> kMaterialServiceKeys[] = {
    {"fbrxm", &SCInfo::fbrxm},
    {"uid", &SCInfo::uid},
    {"schoolid", &SCInfo::schoolid},
    {"status", &SCInfo::status},
    {"areaid", &SCInfo::areaid},
    {"sys_code", &SCInfo::sys_code},
    {"create_time", &SCInfo::create_time},
};

// The service's keys of an exercise that the store does not keep.
const WebReply::KeyField<XTInfo> kExerciseServiceKeys[] = {
    {"xkid", &XTInfo::xkid},
    {"fbrxm", &XTInfo::fbrxm},
    {"fxfw", &XTInfo::fxfw},
    {"fxd", &XTInfo::fxd},
};

const WebReply::KeyField<StudentInfo> kStudentKeys[] = {
    {"uid", &StudentInfo::uid},
    {"username", &StudentInfo::username},
    {"realname", &StudentInfo::realname},
    {"sfzjh", &StudentInfo::sfzjh},
    {"classid", &StudentInfo::classid},
    {"gradeid", &StudentInfo::gradeid},
    {"xd", &StudentInfo::xd},
    {"card", &StudentInfo::card},
    {"face", &StudentInfo::face},
    {"face_md5", &StudentInfo::face_md5},
    {"is_del", &StudentInfo::is_del},
    {"verification", &StudentInfo::verification},
};

// Works on its own copy, so the caller's text stays as it was. No space takes the place of a
// break: "a\r\nb" becomes "ab".
std::string WithoutLineBreaks(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    return text;
}

// Repeats the same field name for each id, in the order given: "ids[]" with 7 and 9 gives two
// "ids[]" fields. Duplicates are not removed here; the callers pass ids that are already distinct.
Utils::FormFields IdsQuery(const char* name, const std::vector<std::string>& ids)
{
    Utils::FormFields fields;
    for (const std::string& id : ids)
        fields.emplace_back(name, id);
    return fields;
}

} // namespace

// Runs up to three requests in turn: the list, the details of its materials, the details of its
// exercises. A failure in any of them returns before the store is touched, so the previously
// stored list stays whole.
bool WebApiClient::QueryClassRes(const std::string& kclx, const std::string& kcid)
{
    // Any other value of kclx takes the lesson path, though the service still receives the value
    // as given.
    const bool homework = kclx == "1";
    const std::string path = homework ? "/Homework/lecturesList" : "/Course/lecturesList";
    const char* prefix = homework ? "获取作业资源列表失败" : "获取课程资源列表失败";
    const std::string url = Utils::AppendQuery(GetApiBase() + path, {{"kcid", kcid}, {"kclx", kclx}});
    ClassResInfo record;
    std::vector<std::string> materialIds;
    // Each material is asked for once, in the order listed; a list's length costs no more than itself.
    std::set<std::string> askedMaterials;
    // Serves both as the set of exercise ids to ask for and as the carrier of their titles to
    // QueryExerciseInfos. The ids are therefore asked for in key order, not in the order listed.
    std::map<std::string, std::string> exerciseTitles;
    const bool read = Exchange(kMethodGet, url, nullptr, prefix, [&](const Json::Value& reply) {
        WebReply::FillByKeys(reply, kClassResKeys, record);
        if (homework)
            WebReply::FillByKeys(reply, kHomeworkOnlyKeys, record);
        // An object whose member names become the group names of the record. A group without
        // elements gets no entry in record.groups, since the entry is created by the first
        // push_back.
        const Json::Value& groups = reply["materiallist"];
        for (const std::string& name : WebReply::MemberNames(groups)) {
            for (const Json::Value* element : WebReply::Elements(groups[name])) {
                auto entry = std::make_shared<MaterialInfo>();
                if (homework)
                    WebReply::FillByKeys(*element, kHomeworkEntryKeys, *entry);
                else
                    WebReply::FillByKeys(*element, kLessonEntryKeys, *entry);
                // Every listing is kept, even of a material or exercise seen before; only the
                // detail requests below are free of repeats.
                record.groups[name].push_back(entry);
                // "1" marks a material; any other value, an empty one included, counts as an
                // exercise.
                if (entry->zyqf == "1") {
                    if (askedMaterials.insert(entry->zyid).second)
                        materialIds.push_back(entry->zyid);
                } else {
                    // A later group's title wins for an exercise listed twice.
                    exerciseTitles[entry->zyid] = WithoutLineBreaks(entry->title);
                }
            }
        }
        return true;
    });
    if (!read)
        return false;

    // Details first: the list is stored only with everything it refers to.
    SCInfoList materials;
    // The emptiness test matters: the query returns false for an empty id list, so without it a
    // lesson made up only of exercises would never be stored. The exercise query below needs the
    // same test.
    if (!materialIds.empty() && !QueryMaterialInfos(materialIds, materials))
        return false;
    XTInfoList exercises;
    if (!exerciseTitles.empty() && !QueryExerciseInfos(exerciseTitles, exercises))
        return false;
    return Written(Store().ReplaceClassRes(record, materials, exercises));
}

// Gathers into a local list and swaps it in on success, so the caller gets either the complete
// result or an empty list.
bool WebApiClient::QueryMaterialInfos(const std::vector<std::string>& ids, SCInfoList& materials)
{
    materials.clear();
    if (ids.empty())
        return false;
    const char* prefix = "获取素材详细信息失败";
    const std::string url = Utils::AppendQuery(GetApiBase() + "/Material/infos", IdsQuery("ids[]", ids));
    SCInfoList read;
    const bool done = Exchange(kMethodGet, url, nullptr, prefix, [&](const Json::Value& reply) {
        const Json::Value* data = RequiredData(reply, prefix);
        if (!data)
            return false;
        for (const Json::Value* element : WebReply::Elements(*data)) {
            // An entry without a server path is left out and does not fail the call, so a
            // successful result can hold fewer materials than ids were asked for.
            if (WebReply::Text(*element, "serverpath").empty())
                continue;
            auto material = std::make_shared<SCInfo>();
            WebReply::FillByKeys(*element, kMaterialKeys, *material);
            WebReply::FillByKeys(*element, kMaterialServiceKeys, *material);
            read.push_back(material);
        }
        return true;
    });
    if (done)
        materials.swap(read);
    return done;
}

bool WebApiClient::QueryExerciseInfos(std::map<std::string, std::string>& titles, XTInfoList& exercises)
{
    exercises.clear();
    if (titles.empty())
        return false;
    std::vector<std::string> ids;
    for (const auto& entry : titles)
        ids.push_back(entry.first);
    const char* prefix = "获取习题详细信息失败";
    const std::string url = Utils::AppendQuery(GetApiBase() + "/Exercises/infos", IdsQuery("ids[]", ids));
    XTInfoList read;
    const bool done = Exchange(kMethodGet, url, nullptr, prefix, [&](const Json::Value& reply) {
        const Json::Value* data = RequiredData(reply, prefix);
        if (!data)
            return false;
        for (const Json::Value* element : WebReply::Elements(*data)) {
            auto exercise = std::make_shared<XTInfo>();
            // Must come before the steps below: the title lookup uses the id and the option test
            // uses the tx that this fill sets.
            WebReply::FillByKeys(*element, kExerciseKeys, *exercise);
            WebReply::FillByKeys(*element, kExerciseServiceKeys, *exercise);
            // The title comes from the lesson list, replacing any read from the details. An id
            // missing from the map yields an empty title and is added to the map, which is why
            // titles cannot be const.
            exercise->title = titles[exercise->id];
            // An open question is answered in writing: it has no options, whatever the reply lists.
            if (exercise->tx != QuestionType::kOpen) {
                for (const Json::Value* optionElement : WebReply::Elements((*element)["options"])) {
                    auto option = std::make_shared<XTOption>();
                    WebReply::FillByKeys(*optionElement, kOptionKeys, *option);
                    exercise->options.push_back(option);
                }
            }
            read.push_back(exercise);
        }
        return true;
    });
    if (done)
        exercises.swap(read);
    return done;
}

// A null runCtrl means the call cannot be stopped. Otherwise a stop is noticed before the reply is
// read, before each student, after the exchange, and the store receives runCtrl for its own write.
bool WebApiClient::QueryClassStudents(Utils::CThreadRunCtrol* runCtrl, StudentList& students,
                                      const std::string& classid)
{
    students.clear();
    const char* prefix = "获取学生列表失败！";
    const std::string url =
        Utils::AppendQuery(GetApiBase() + "/Class/students", {{"classid", classid}, {"last_time", "0"}});
    auto keepGoing = [runCtrl]() { return runCtrl == nullptr || runCtrl->CheckRun(); };
    StudentList read;
    const bool done = Exchange(kMethodGet, url, nullptr, prefix, [&](const Json::Value& reply) {
        if (!keepGoing())
            return false;
        // These point into the reply, so the students are copied out before the handler returns.
        const std::vector<const Json::Value*> elements = WebReply::Elements(reply["data"]);
        if (elements.empty()) {
            // An empty list is never taken for a class without students: the stored ones stay.
            SetError(Utils::Utf8ToAnsi(prefix));
            return false;
        }
        for (const Json::Value* element : elements) {
            if (!keepGoing())
                return false;
            auto student = std::make_shared<StudentInfo>();
            WebReply::FillByKeys(*element, kStudentKeys, *student);
            read.push_back(student);
        }
        return true;
    });
    // Catches a stop that arrives after the last student was read, while the stored students are
    // still untouched.
    if (!done || !keepGoing())
        return false;
    // Set before the store write: when that write fails or is stopped, the call returns false with
    // students already filled.
    students = read;
    if (Store().ReplaceStudents(students, classid, runCtrl))
        return true;
    // A write cut short by the stop is no failure to report.
    if (!runCtrl || runCtrl->GetState() != Utils::kRunStateStop)
        Written(false);
    return false;
}
