// The answers the web service holds for the exercises of one lesson of a class, fetched into the
// store when the lesson window shows the lesson online.

#include "webclient/WebApiClient.h"

#include "datastore/CachePictures.h"
#include "datastore/DbManager.h"
#include "foundation/FormEncoding.h"
#include "foundation/StringUtils.h"
#include "webclient/AnswerChecks.h"
#include "webclient/ReplyReader.h"

#include <set>
#include <tuple>

namespace {

const char kOpenQuestion[] = "wendt";

using SetKey = std::tuple<std::string, std::string, std::string, std::string>;

// The answer sets this machine recorded and has not sent yet: what the service holds of them is
// older than what is stored.
std::set<SetKey> PendingSets(CDbManager& store)
{
    XtAnswerStateList states;
    store.LoadAnswerUploadStates(states);
    std::set<SetKey> pending;
    for (const auto& state : states)
        pending.emplace(state->xtid, state->bjid, state->kcid, state->sksylx);
    return pending;
}

} // namespace

bool WebApiClient::QueryExerciseAnswers(XtAnswersQueryParam& block)
{
    CDbManager& store = Store();
    const std::string userId = m_user ? m_user->uid : std::string();
    const std::string head = Utils::AppendQuery(GetApiBase() + "/Exercises/answers", {{"classid", block.classid}});
    for (const auto& group : block.exercisesByType) {
        const std::string& ytlx = group.first;
        Utils::FormFields query = {{"ytlx", ytlx}, {"kcid", block.kcid}};
        for (const std::string& id : group.second)
            query.emplace_back("xtid[]", id);
        Json::Value reply;
        if (!SendRequest(Utils::AppendQuery(head, query), nullptr, reply, "获取习题答题信息失败", true, kMethodGet))
            continue;
        const std::set<SetKey> pending = PendingSets(store);
        try {
            const Json::Value& data = reply["data"];
            // The service sends a usage type without answers as [] (or {}, or null): nothing to add.
            if (data.empty())
                continue;
            for (const std::string& xtid : WebReply::MemberNames(data)) {
                if (pending.count(SetKey(xtid, block.classid, block.kcid, ytlx)) != 0)
                    continue;
                const auto type = block.questionTypes.find(xtid);
                const std::string xtlx = type == block.questionTypes.end() ? std::string() : type->second;
                AnswerList answers;
                std::string lastDate;
                bool complete = true;
                for (const Json::Value* element : WebReply::Elements(data[xtid])) {
                    auto answer = std::make_shared<AnswerInfo>();
                    answer->bjid = block.classid;
                    answer->kcid = block.kcid;
                    answer->sksylx = ytlx;
                    answer->xtid = xtid;
                    answer->xtlx = xtlx;
                    try {
                        answer->date = WebReply::Text(*element, "create_time");
                        answer->uid = WebReply::Text(*element, "uid");
                        answer->is_true = WebReply::Text(*element, "is_true");
                        answer->flag = WebReply::Text(*element, "flag");
                        answer->realname = WebReply::Text(*element, "realname");
                        answer->sxda = WebReply::Text(*element, "sxda");
                    } catch (const std::exception& error) {
                        SetReadError(error);
                        complete = false;
                        break;
                    }
                    if (xtlx != kOpenQuestion) {
                        std::string letters;
                        store.GetOptionTextsInAnswer(letters, xtid, answer->sxda);
                        answer->sxda = letters;
                    } else {
                        DownloadAnswerPictures(userId, *answer);
                        NormalizeWendtCorrectness(*answer);
                    }
                    lastDate = answer->date;
                    answers.push_back(answer);
                }
                // The fetched set replaces the stored one only when all of it could be read.
                if (!complete)
                    continue;
                store.DeleteAnswersByIds(xtid, block.classid, block.kcid, ytlx);
                for (const auto& answer : answers)
                    store.SaveAnswer(*answer, true);
                if (xtlx != kOpenQuestion) {
                    XtAnswerState state;
                    state.xtid = xtid;
                    state.bjid = block.classid;
                    state.kcid = block.kcid;
                    state.sksylx = ytlx;
                    state.date = lastDate;
                    state.status = "2";
                    store.SaveAnswerUploadState(state, true);
                }
            }
        } catch (const std::exception& error) {
            SetReadError(error);
            return false;
        }
    }
    if (block.callback)
        block.callback(&block, block.owner);
    return true;
}
