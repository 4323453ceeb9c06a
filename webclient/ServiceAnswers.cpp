/*
 * Takes an answer from the service's JSON to the form the store keeps, in two steps.
 * ReadServiceAnswer fills the listed fields; the caller then sets xtid and xtlx, by which
 * ToStoredAnswer chooses its treatment.
 */
#include "webclient/ServiceAnswers.h"

#include "datastore/CachePictures.h"
#include "datastore/DbManager.h"
#include "webclient/AnswerChecks.h"
#include "webclient/ReplyReader.h"

namespace {

const WebReply::KeyField<AnswerInfo> kAnswerKeys[] = {
    {"create_time", &AnswerInfo::date}, {"uid", &AnswerInfo::uid},           {"is_true", &AnswerInfo::is_true},
    {"flag", &AnswerInfo::flag},        {"realname", &AnswerInfo::realname}, {"sxda", &AnswerInfo::sxda},
};

} // namespace

void ReadServiceAnswer(const Json::Value& element, AnswerInfo& answer)
{
    WebReply::FillByKeys(element, kAnswerKeys, answer);
}

void ToStoredAnswer(CDbManager& store, const std::string& userId, AnswerInfo& answer, Utils::CTransferStop* stop)
{
    // Every type but "wendt" goes through the option lookup, an empty xtlx included.
    if (answer.xtlx != "wendt") {
        std::string letters;
        store.GetOptionTextsInAnswer(letters, answer.xtid, answer.sxda);
        answer.sxda = letters;
    } else {
        DownloadAnswerPictures(userId, answer, stop);
        NormalizeWendtCorrectness(answer);
    }
}
