// Radio-card key presses that the card base station reported to the web service, read back as
// answers (collecting mode) or as the first buzz-in of a race.

#include "webclient/AnswerPolls.h"

#include "datastore/AnswerLesson.h"
#include "datastore/DbManager.h"
#include "datastore/QuestionTypes.h"
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/FormEncoding.h"
#include "webclient/AnswerKeys.h"
#include "webclient/PollTicks.h"
#include "webclient/ReplyReader.h"

#include <algorithm>
#include <cstdlib>
#include <set>

void AppendMissingChars(const std::string& source, std::string& target)
{
    for (const char c : source) {
        if (target.find(c) == std::string::npos)
            target += c;
    }
}

void MergeCardKeys(const CardList& events, std::map<std::string, CardInfo>& byStudent, bool multiple)
{
    for (const auto& event : events) {
        auto found = byStudent.find(event->uid);
        if (found == byStudent.end()) {
            byStudent.emplace(event->uid, *event);
            continue;
        }
        std::string& keys = found->second.key_name;
        if (!multiple)
            keys = event->key_name;
        else if (keys.find(event->key_name) == std::string::npos)
            keys += event->key_name;
    }
}

void SaveCardAnswers(CardQueryParam& block)
{
    if (!block.cards || !block.exercise || !block.resource)
        return;
    const XTInfo& exercise = *block.exercise;
    const bool multiple = exercise.tx == QuestionType::kMultipleChoice;
    std::map<std::string, CardInfo> byStudent;
    MergeCardKeys(*block.cards, byStudent, multiple);

    AnswerInfo model;
    model.bjid = block.classid;
    model.xtid = exercise.id;
    model.kcid = AnswerLessonId(*block.resource);
    model.sksylx = block.resource->ytlx;
    model.date = Utils::ToEpochSecondsString(Utils::Now());
    model.jieid = block.jieid;
    model.xtlx = exercise.tx;
    CDbManager& store = block.client->Store();
    std::set<std::string> notKept;
    for (const auto& entry : byStudent) {
        AnswerInfo answer = model;
        answer.uid = entry.first;
        const std::string keys = NormalizeAnswerKey(exercise, entry.second.key_name);
        if (multiple && store.LoadStudentAnswer(answer))
            AppendMissingChars(keys, answer.sxda);
        else
            answer.sxda = keys;
        answer.is_true = IsAnswerCorrect(exercise, answer.sxda) ? "1" : "0";
        std::sort(answer.sxda.begin(), answer.sxda.end(),
                  [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
        if (!store.SaveTakenAnswer(answer))
            notKept.insert(answer.uid);
    }
    // A press whose answer is not on the disk gets no tile: the teacher would count an answer that a
    // crash could take away.
    CardList& cards = *block.cards;
    cards.erase(std::remove_if(cards.begin(), cards.end(),
                               [&](const std::shared_ptr<CardInfo>& card) { return notKept.count(card->uid) != 0; }),
                cards.end());
}

namespace {

// One key press read from a poll's reply. Collecting answers, a valid answer key is kept; in a race the
// first press of key "0" is the buzz-in, which stops the poll. True when the reply's later presses are
// not read.
bool TakeCardEvent(CardQueryParam& block, const std::shared_ptr<CardInfo>& card, CardList& cards, bool& buzzIn)
{
    if (block.mode == CardQueryParam::kCollectAnswers) {
        if (block.exercise && IsValidAnswerKey(*block.exercise, card->key_name))
            cards.push_back(card);
        return false;
    }
    if (card->key_value != "0")
        return false;
    cards.push_back(card);
    if (block.callback) {
        block.stop = 1;
        buzzIn = true;
        block.callback(&block, block.owner);
    }
    return true;
}

} // namespace

bool WebApiClient::RunCardPoll(CardQueryParam& block)
{
    const CPollCommandOrder::Hold inOrder =
        m_cardCommandOrder.Take([&] { return block.stop.load() != 0 || IsStopping(); });
    // Stopped before its start went out, a poll sends nothing: its end would only end a later run.
    if (block.stop.load() != 0)
        return true;
    CardList cards;
    block.cards = &cards;
    const std::string base = Utils::AppendQuery(GetApiBase() + "/Card/lists", {{"classid", block.classid}});
    Json::Value reply;
    SendPollRequest(Utils::AppendQuery(base, {{"method", "start"}}), reply, "向服务器发送 start 命令失败", &block.stop);
    unsigned long startId = 0;
    bool failed = false;
    bool buzzIn = false;

    RunPollTicks(
        *this, block.stop, block.interval,
        [&]() {
            Json::Value reply;
            if (!SendPollRequest(Utils::AppendQuery(base, {{"method", "query"}, {"start_id", std::to_string(startId)}}),
                                 reply, "从服务器获取答题卡信息失败", &block.stop))
                return true;
            cards.clear();
            const Json::Value& data = reply["data"];
            if (!data.isArray())
                return true;
            for (const Json::Value* element : WebReply::Elements(data)) {
                auto card = std::make_shared<CardInfo>();
                // A malformed event is left out; the others of the reply still count.
                const bool read = RunGuarded([&] {
                    startId = std::max(startId, std::strtoul(WebReply::Text(*element, "id").c_str(), nullptr, 10));
                    card->key_name = WebReply::Text(*element, "key_name");
                    if (card->key_name.empty())
                        return false;
                    card->uid = WebReply::Text(*element, "uid");
                    card->key_value = WebReply::Text(*element, "key_value");
                    return true;
                });
                if (read && TakeCardEvent(block, card, cards, buzzIn))
                    break;
            }
            if (cards.empty())
                return true;
            if (block.mode != CardQueryParam::kCollectAnswers)
                return false;
            const bool saved = RunGuarded([&] {
                SaveCardAnswers(block);
                return true;
            });
            if (!saved) {
                failed = true;
                return false;
            }
            if (block.callback)
                block.callback(&block, block.owner);
            return true;
        },
        block.idle.Get());

    block.cards = nullptr;
    if (failed)
        return false;
    if (block.stop.load() != 0 || buzzIn) {
        Json::Value ended;
        SendRequest(Utils::AppendQuery(base, {{"method", "end"}}), nullptr, ended, "向服务器发送 end 命令失败", true,
                    kMethodGet);
    }
    return true;
}
