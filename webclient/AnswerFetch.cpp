// The answers the web service holds for the exercises of one lesson of a class, fetched into the
// store when the lesson window shows the lesson online.

#include "webclient/WebApiClient.h"

#include "datastore/DbManager.h"
#include "foundation/FormEncoding.h"
#include "foundation/HttpProgress.h"
#include "webclient/ReplyReader.h"
#include "webclient/ServiceAnswers.h"

bool WebApiClient::QueryExerciseAnswers(XtAnswersQueryParam& block)
{
    CDbManager& store = Store();
    const std::string userId = m_user ? m_user->uid : std::string();
    const std::string head = Utils::AppendQuery(GetApiBase() + "/Exercises/answers", {{"classid", block.classid}});
    // The client going gives up the picture downloads; a set they left unfinished is not stored.
    Utils::CTransferStop stop([this] { return IsStopping(); });
    // One exercise's answers as the service holds them; false when one of them cannot be read.
    auto readSet = [&](const Json::Value& elements, const AnswerInfo& model, AnswerList& answers) {
        for (const Json::Value* element : WebReply::Elements(elements)) {
            if (stop.Stopped())
                return false;
            auto answer = std::make_shared<AnswerInfo>(model);
            const bool read = RunGuarded([&] {
                ReadServiceAnswer(*element, *answer);
                return true;
            });
            if (!read)
                return false;
            ToStoredAnswer(store, userId, *answer, &stop);
            if (stop.Stopped())
                return false;
            answers.push_back(answer);
        }
        return true;
    };
    for (const auto& group : block.exercisesByType) {
        const std::string& ytlx = group.first;
        Utils::FormFields query = {{"ytlx", ytlx}, {"kcid", block.kcid}};
        for (const std::string& id : group.second)
            query.emplace_back("xtid[]", id);
        // A usage type the service refuses is passed over; a reply that cannot be read ends the fetch.
        Json::Value reply;
        if (!SendRequest(Utils::AppendQuery(head, query), nullptr, reply, "获取习题答题信息失败", true, kMethodGet))
            continue;
        const bool read = RunGuarded([&] {
            const Json::Value& data = reply["data"];
            // The service sends a usage type without answers as [] (or {}, or null): nothing to add.
            if (data.empty())
                return true;
            for (const std::string& xtid : WebReply::MemberNames(data)) {
                AnswerInfo model;
                model.bjid = block.classid;
                model.kcid = block.kcid;
                model.sksylx = ytlx;
                model.xtid = xtid;
                const auto type = block.questionTypes.find(xtid);
                model.xtlx = type == block.questionTypes.end() ? std::string() : type->second;
                AnswerList answers;
                // The fetched set replaces the stored one only when all of it could be read; the store
                // keeps a set whose answers the service does not all hold yet.
                if (readSet(data[xtid], model, answers))
                    store.ReplaceFetchedAnswerSet(model, answers);
            }
            return true;
        });
        if (!read)
            return false;
    }
    if (IsStopping())
        return false;
    if (block.callback)
        block.callback(&block, block.owner);
    return true;
}
