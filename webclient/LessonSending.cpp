// The class's lessons not yet sent to its students and their sending, the handed-in counts of the
// day's homework, and the race and random-pick results recorded in the store.

#include "webclient/LessonSending.h"

#include "datastore/DbManager.h"
#include "datastore/ListedOnce.h"
#include "foundation/FormEncoding.h"
#include "foundation/StringUtils.h"
#include "webclient/HtmlEntities.h"
#include "webclient/ReplyReader.h"

namespace {

// Pairs each reply key with the field it fills.
const WebReply::KeyField<LessonInfo> kLessonKeys[] = {
    {"bjid", &LessonInfo::bjid}, {"kcid", &LessonInfo::kcid},   {"is_push", &LessonInfo::is_push},
    {"skrq", &LessonInfo::skrq}, {"title", &LessonInfo::title},
};

// Moves the block into the worker's closure, so it lives as long as the work and is freed with it.
// The caller has given the block up even when false is returned. The client is held as a plain
// pointer and must outlive the work.
template<typename Block, typename Work>
bool StartOwnedBlock(WebApiClient* client, std::unique_ptr<Block> block, Work work)
{
    if (!client || !block)
        return false;
    // Set before the move below, after which the block is out of reach; the work finds its client
    // through this field.
    block->client = client;
    return static_cast<bool>(client->StartWorker([block = std::move(block), work]() mutable { work(*block); }));
}

} // namespace

// Returns 0 when lessons were found and 1 for a failed request or an empty list. On 1 the block's
// list is unchanged and the callback is not called.
int WebApiClient::QueryUnsentLessons(LessonInfoCheckParam& block)
{
    const std::string url = Utils::AppendQuery(GetApiBase() + "/Course/noSend", {{"classid", block.classid}});
    const char* prefix = "查询未发送课程信息失败";
    // Collected apart from the block, so a reply that fails midway leaves no partial list in it.
    LessonList read;
    const bool done = Exchange(kMethodGet, url, nullptr, prefix, [&](const Json::Value& reply) {
        const Json::Value* data = RequiredData(reply, prefix);
        if (!data)
            return false;
        for (const Json::Value* element : WebReply::ArrayElements(*data)) {
            auto lesson = std::make_shared<LessonInfo>();
            WebReply::FillByKeys(*element, kLessonKeys, *lesson);
            lesson->title = DecodeHtmlEntities(lesson->title);
            read.push_back(lesson);
        }
        return true;
    });
    if (!done || read.empty())
        return 1;
    // A lesson the list names twice is offered once.
    block.lessons = OneEach(read, &LessonInfo::kcid);
    // Runs on the calling thread while the block is still alive. With the asynchronous starter the
    // block is freed soon after, so the callback must not keep the pointer.
    if (block.callback)
        block.callback(&block, block.owner);
    return 0;
}

int WebApiClient::SendLessons(LessonInfoCheckParam& block)
{
    if (block.lessons.empty())
        return 1;
    // The class comes first and each chosen lesson adds one "kcid[]" field. With lessons 12
    // (is_push "1") and 13 ("0"), only 12 is added and the size is 2; a size of 1 means that none
    // was chosen.
    Utils::FormFields fields = {{"classid", block.classid}};
    for (const auto& lesson : block.lessons) {
        if (lesson->is_push == "1")
            fields.emplace_back("kcid[]", lesson->kcid);
    }
    // Without a chosen lesson there is nothing to send.
    if (fields.size() == 1)
        return 1;
    const std::string body = Utils::EncodeFormFields(fields);
    Json::Value reply;
    return SendRequest(GetApiBase() + "/Course/send", &body, reply, "发送课程信息失败", true, kMethodPost) ? 0 : 1;
}

bool WebApiClient::QueryHomeworkFinishCount(HomeworkFinCntQuery& block)
{
    Utils::FormFields ids;
    if (block.homeworkIds) {
        for (const std::string& id : *block.homeworkIds)
            ids.emplace_back("hwid[]", id);
    }
    const std::string url = Utils::AppendQuery(GetApiBase() + "/Homework/finishCount", ids);
    // Keyed by kcid, so if the reply repeats one, the last count stands.
    std::map<std::string, std::string> counts;
    const bool read = Exchange(kMethodGet, url, nullptr, "查询学生作业提交人数失败", [&](const Json::Value& reply) {
        for (const Json::Value* element : WebReply::ArrayElements(reply["data"]))
            counts[WebReply::Text(*element, "kcid")] = WebReply::Text(*element, "count");
        return true;
    });
    if (!read || counts.empty())
        return false;
    // Stored before the callback, which can therefore read the new counts from the store; if the
    // write fails, the callback is not called.
    if (!Written(Store().SaveSubmitCounts(m_user ? m_user->uid : std::string(), counts)))
        return false;
    if (block.callback)
        block.callback(&block, block.owner);
    return true;
}

int WebApiClient::UploadRaceRandom(RaceRandomInfoThParam& block)
{
    if (!block.records || block.records->empty())
        return 1;
    Utils::FormFields fields;
    int i = 0;
    for (const auto& record : *block.records) {
        // The index ties the fields of one record together: the second record is sent as
        // data[1][uid], data[1][zytype] and so on.
        const std::string prefix = Utils::FormatString("data[%d]", i++);
        fields.emplace_back(prefix + "[uid]", record->uid);
        fields.emplace_back(prefix + "[zytype]", record->zytype);
        fields.emplace_back(prefix + "[classid]", record->classid);
        fields.emplace_back(prefix + "[schoolid]", record->schoolid);
        fields.emplace_back(prefix + "[kcid]", record->kcid);
        fields.emplace_back(prefix + "[type]", record->type);
        fields.emplace_back(prefix + "[create_time]", record->create_time);
        fields.emplace_back(prefix + "[zyid]", record->zyid);
    }
    const std::string body = Utils::EncodeFormFields(fields);
    Json::Value reply;
    if (!SendRequest(GetApiBase() + "/Class/answering", &body, reply, nullptr, true, kMethodPost))
        return 1;
    // Reached only after the post succeeded; after a failure the records stay in the store.
    CDbManager& store = Store();
    for (const auto& record : *block.records)
        store.DeleteRaceRandomRecord(*record);
    return 0;
}

// True says only that a thread was started. The query's own result is dropped in the lambda, and
// the callback runs only on success.
bool QueryUnsentLessonsAsync(WebApiClient* client, std::unique_ptr<LessonInfoCheckParam> block)
{
    return StartOwnedBlock(client, std::move(block), [](LessonInfoCheckParam& b) { b.client->QueryUnsentLessons(b); });
}

// A list without a chosen lesson still starts a thread, which then ends without a request.
bool SendLessonsAsync(WebApiClient* client, std::unique_ptr<LessonInfoCheckParam> block)
{
    return StartOwnedBlock(client, std::move(block), [](LessonInfoCheckParam& b) { b.client->SendLessons(b); });
}

bool QueryHomeworkFinishCountAsync(WebApiClient* client, std::unique_ptr<HomeworkFinCntQuery> block)
{
    return StartOwnedBlock(client, std::move(block),
                           [](HomeworkFinCntQuery& b) { b.client->QueryHomeworkFinishCount(b); });
}

bool UploadRaceRandomAsync(WebApiClient* client, const std::shared_ptr<RaceRandomList>& records)
{
    // Checked before the block is made, so that no thread is started for nothing.
    if (!records || records->empty())
        return false;
    std::unique_ptr<RaceRandomInfoThParam> block(new RaceRandomInfoThParam);
    // The list is shared with the caller, not copied. It must stay unchanged until the work ends,
    // because it is walked once to post and again to delete: a record added in between would be
    // deleted without having been sent.
    block->records = records;
    return StartOwnedBlock(client, std::move(block), [](RaceRandomInfoThParam& b) { b.client->UploadRaceRandom(b); });
}
