// Answers and buzz-ins that reach the client through the web service: phones answering over the
// mobile network and a race run through the service.

#include "webclient/AnswerPolls.h"

#include "datastore/DbManager.h"
#include "foundation/FormEncoding.h"
#include "foundation/HttpProgress.h"
#include "webclient/PollTicks.h"
#include "webclient/ReplyReader.h"
#include "webclient/ServiceAnswers.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

const char kAnswerPollPrefix[] = "查询学生4G答题信息失败";

// The numeric id of a polled element, 0 when it has none that can be read.
long ElementId(const Json::Value& element)
{
    try {
        return std::atol(WebReply::Text(element, "id").c_str());
    } catch (const std::exception&) {
        return 0;
    }
}

// Signalled at first: a poll not yet polling has nothing to end.
template<typename Block> void MakeIdleEvent(Block& block)
{
    block.idle.Assign(::CreateEventW(nullptr, TRUE, TRUE, nullptr));
}

// `share`, when given, is `block`'s owner's: the poll holds it until its end.
template<typename Block>
bool StartPoll(WebApiClient* client, Block* block, int priority, bool (WebApiClient::*run)(Block&),
               std::shared_ptr<Block> share = nullptr)
{
    if (!client || !block)
        return false;
    block->client = client;
    const SharedHandle thread = client->StartWorker([client, block, priority, run, share]() {
        SetThreadPriority(GetCurrentThread(), priority);
        (client->*run)(*block);
    });
    if (!thread)
        return false;
    block->thread = thread;
    return true;
}

// What every answer of an answer poll shares: the class, the exercise, the lesson and its kind, the
// question's type, and that the student submitted it.
AnswerInfo AnswerModel(const Query4GAnswerParam& block)
{
    AnswerInfo model;
    model.bjid = block.classid;
    model.xtid = block.xtid;
    model.kcid = block.kcid;
    model.sksylx = block.ytlx;
    model.xtlx = block.questionType;
    model.submitted = "1";
    return model;
}

} // namespace

bool WebApiClient::Post4GAnswerCommand(const std::string& classid, const std::string& kcid, const std::string& xtid,
                                       const std::string& ytlx, bool clear)
{
    Utils::FormFields fields = {{"classid", classid}, {"kcid", kcid}, {"xtid", xtid}, {"ytlx", ytlx}};
    if (clear)
        fields.emplace_back("clear", "1");
    const std::string body = Utils::EncodeFormFields(fields);
    Json::Value reply;
    return SendRequest(GetApiBase() + "/Exercises/answer", &body, reply, "向服务器传送4G答题信息失败", true,
                       kMethodPost);
}

bool WebApiClient::Post4GRaceCommand(const std::string& classid, bool clear)
{
    Utils::FormFields fields = {{"classid", classid}, {"race", "1"}};
    if (clear)
        fields.emplace_back("clear", "1");
    const std::string body = Utils::EncodeFormFields(fields);
    Json::Value reply;
    return SendRequest(GetApiBase() + "/Exercises/answer", &body, reply, "向服务器传送4G抢答开始/停止命令失败", true,
                       kMethodPost);
}

bool WebApiClient::Run4GAnswerPoll(Query4GAnswerParam& block)
{
    const CPollCommandOrder::Hold inOrder =
        m_answerCommandOrder.Take([&] { return block.stop.load() != 0 || IsStopping(); });
    // Stopped before its start went out, a poll sends nothing: its end would only end a later run.
    if (block.stop.load() != 0)
        return true;
    if (!Post4GAnswerCommand(block.classid, block.kcid, block.xtid, block.ytlx, false) && block.startFailed)
        RunUnlessStopped(block.stop, block.idle.Get(), [&] { block.startFailed(&block, block.owner); });
    AnswerList results;
    block.results = &results;
    const std::string url = Utils::AppendQuery(
        GetApiBase() + "/Exercises/answer",
        {{"classid", block.classid}, {"xtid", block.xtid}, {"kcid", block.kcid}, {"ytlx", block.ytlx}});
    const AnswerInfo model = AnswerModel(block);
    const std::string userId = m_user ? m_user->uid : std::string();
    CDbManager& store = Store();
    long lastId = 0;
    bool storeFailed = false;
    // An answer's pictures are not waited for once the poll is stopped: they keep their web addresses.
    Utils::CTransferStop stop([&] { return block.stop.load() != 0 || IsStopping(); });

    RunPollTicks(
        *this, block.stop, block.interval,
        [&]() {
            Json::Value reply;
            if (!SendPollRequest(Utils::AppendQuery(url, {{"id", std::to_string(lastId)}}), reply, kAnswerPollPrefix,
                                 &block.stop))
                return true;
            const Json::Value& data = reply["data"];
            if (!data.isArray() || data.empty())
                return true;
            results.clear();
            // Answers this poll has already reported come again only when the service repeats itself.
            const long seenUpTo = lastId;
            for (const Json::Value* element : WebReply::Elements(data)) {
                const long id = ElementId(*element);
                if (id > 0 && id <= seenUpTo)
                    continue;
                lastId = std::max(lastId, id);
                auto answer = std::make_shared<AnswerInfo>(model);
                // One malformed answer is left out; the others of the reply still count.
                const bool read = RunGuarded([&] {
                    ReadServiceAnswer(*element, *answer);
                    return !answer->uid.empty();
                });
                if (!read)
                    continue;
                ToStoredAnswer(store, userId, *answer, &stop);
                // An answer the service repeats keeps what is stored; either way its run is pending.
                bool kept = false;
                const bool saved = RunGuarded([&] {
                    kept = store.SaveTakenAnswer(*answer, false);
                    return true;
                });
                if (!saved) {
                    storeFailed = true;
                    return false;
                }
                // Not on the disk: no tile, as for a phone that is not told "1".
                if (!kept)
                    continue;
                results.push_back(answer);
                if (block.callback)
                    block.callback(&block, block.owner);
            }
            return true;
        },
        block.idle.Get());

    block.results = nullptr;
    if (storeFailed)
        return false;
    Post4GAnswerCommand(block.classid, block.kcid, block.xtid, block.ytlx, true);
    return true;
}

bool WebApiClient::Run4GRacePoll(Query4GRaceParam& block)
{
    if (!Post4GRaceCommand(block.classid, false) && block.startFailed)
        RunUnlessStopped(block.stop, block.idle.Get(), [&] { block.startFailed(&block, block.owner); });
    const std::string url = Utils::AppendQuery(GetApiBase() + "/Class/answering", {{"classid", block.classid}});

    RunPollTicks(
        *this, block.stop, block.interval,
        [&]() {
            Json::Value reply;
            if (!SendPollRequest(url, reply, kAnswerPollPrefix, &block.stop))
                return true;
            const Json::Value& data = reply["data"];
            if (data.isNull() || (data.isArray() && data.empty()))
                return true;
            if (data.isArray()) {
                std::vector<std::pair<long, std::string>> buzzIns;
                for (const Json::Value* element : WebReply::Elements(data)) {
                    RunGuarded([&] {
                        const std::string uid = WebReply::Text(*element, "uid");
                        const long time = std::atol(WebReply::Text(*element, "create_time").c_str());
                        if (!uid.empty())
                            buzzIns.emplace_back(time, uid);
                        return true;
                    });
                }
                if (buzzIns.empty())
                    return true;
                // Times are whole seconds: among equal times the first in the reply wins.
                std::stable_sort(buzzIns.begin(), buzzIns.end(),
                                 [](const std::pair<long, std::string>& a, const std::pair<long, std::string>& b) {
                                     return a.first < b.first;
                                 });
                block.winner = buzzIns.front().second;
            } else if (data.isObject()) {
                const bool read = RunGuarded([&] {
                    block.winner = WebReply::Text(data, "uid");
                    return true;
                });
                if (!read)
                    return true;
            }
            if (block.callback)
                block.callback(&block, block.owner);
            block.stop = 1;
            return false;
        },
        block.idle.Get());

    Post4GRaceCommand(block.classid, true);
    return true;
}

bool Poll4GAnswersAsync(WebApiClient* client, Query4GAnswerParam* block)
{
    return StartPoll(client, block, THREAD_PRIORITY_NORMAL, &WebApiClient::Run4GAnswerPoll);
}

bool Poll4GAnswersAsync(WebApiClient* client, const std::shared_ptr<Query4GAnswerParam>& block)
{
    if (block)
        MakeIdleEvent(*block);
    return StartPoll(client, block.get(), THREAD_PRIORITY_NORMAL, &WebApiClient::Run4GAnswerPoll, block);
}

bool Poll4GRaceAsync(WebApiClient* client, Query4GRaceParam* block)
{
    return StartPoll(client, block, THREAD_PRIORITY_NORMAL, &WebApiClient::Run4GRacePoll);
}

bool Poll4GRaceAsync(WebApiClient* client, const std::shared_ptr<Query4GRaceParam>& block)
{
    if (block)
        MakeIdleEvent(*block);
    return StartPoll(client, block.get(), THREAD_PRIORITY_NORMAL, &WebApiClient::Run4GRacePoll, block);
}

bool PollCardAnswersAsync(WebApiClient* client, CardQueryParam* block)
{
    return StartPoll(client, block, THREAD_PRIORITY_ABOVE_NORMAL, &WebApiClient::RunCardPoll);
}

bool PollCardAnswersAsync(WebApiClient* client, const std::shared_ptr<CardQueryParam>& block)
{
    if (block)
        MakeIdleEvent(*block);
    return StartPoll(client, block.get(), THREAD_PRIORITY_ABOVE_NORMAL, &WebApiClient::RunCardPoll, block);
}

bool QueryExerciseAnswersAsync(WebApiClient* client, std::unique_ptr<XtAnswersQueryParam> block)
{
    if (!client || !block)
        return false;
    block->client = client;
    return static_cast<bool>(
        client->StartWorker([block = std::move(block)]() mutable { block->client->QueryExerciseAnswers(*block); }));
}
