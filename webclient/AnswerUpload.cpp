// Answer sets, open-question pictures and marks to the web service, and the resend of what is still
// pending after an online sign-in.

#include "webclient/AnswerUpload.h"

#include "datastore/CacheDownload.h"
#include "datastore/DbManager.h"
#include "datastore/QuestionTypes.h"
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/FormEncoding.h"
#include "foundation/HttpProgress.h"
#include "foundation/StringUtils.h"
#include "webclient/AnswerKeys.h"
#include "webclient/MultipartParts.h"

#include <cstdlib>

namespace {

// The body of a multipart reply: the transfer hands back the status line and headers first (an
// interim "100 Continue" block among them). False unless the final status is 2xx.
bool SplitFormReply(const std::string& response, std::string& body)
{
    std::string::size_type start = 0;
    int status = 0;
    while (response.compare(start, 5, "HTTP/") == 0) {
        const std::string::size_type end = response.find("\r\n\r\n", start);
        if (end == std::string::npos)
            return false;
        const std::string::size_type space = response.find(' ', start);
        status = space < end ? std::atoi(response.c_str() + space + 1) : 0;
        start = end + 4;
        if (status >= 200)
            break;
    }
    if (status < 200 || status >= 300)
        return false;
    body = response.substr(start);
    return true;
}

template<typename Work> bool StartOwned(WebApiClient* client, std::unique_ptr<AnswerUploadParam> block, Work work)
{
    block->client = client;
    return static_cast<bool>(client->StartWorker([block = std::move(block), work]() mutable { work(*block); }));
}

} // namespace

bool WebApiClient::UploadAnswers(AnswerUploadParam& block)
{
    if (!block.answers || block.answers->empty())
        return false;
    const AnswerInfo& first = *block.answers->front();
    XTInfo exercise;
    // The service takes letters as its own option ids, which only the stored exercise knows: without it
    // (a program killed before the lesson reached the file) the set stays pending until the lesson
    // brings the exercise back, rather than reaching the service with every answer empty.
    if (!Store().LoadExercise(first.xtid, exercise)) {
        SetError("上传学生答题信息失败：找不到习题 " + first.xtid);
        return false;
    }

    Utils::FormFields fields = {
        {"classid", first.bjid},
        {"kcid", first.kcid},
        {"jieid", first.jieid},
        {"ytlx", first.sksylx},
        {"xtid", first.xtid},
        {"start_time", first.start_time},
        {"zqda", GetOptionIdsForLetters(exercise, exercise.dastr)},
    };
    int n = 0;
    for (const auto& answer : *block.answers) {
        if (answer->sxda.empty())
            continue;
        const std::string prefix = Utils::FormatString("answer[%d]", n++);
        fields.emplace_back(prefix + "[uid]", answer->uid);
        fields.emplace_back(prefix + "[sxda]", GetOptionIdsForLetters(exercise, answer->sxda));
        fields.emplace_back(prefix + "[answer_time]", answer->date);
    }
    const std::string body = Utils::EncodeFormFields(fields);
    Json::Value reply;
    if (!SendRequest(GetApiBase() + "/Class/answer", &body, reply, "上传学生答题信息失败", true, kMethodPost))
        return false;

    // A later run of the exercise may have changed the set while this post was on its way: only what
    // was posted counts as sent.
    return Written(Store().MarkAnswerSetSent(*block.answers, Utils::ToDayStartEpochString(Utils::Now())));
}

bool WebApiClient::UploadWendtImages(AnswerUploadParam& block)
{
    if (!block.answers)
        return false;
    const std::string url = GetApiBase() + "/Exercises/wendt";
    const Utils::HeaderMap headers = GetHeaders();
    // A picture takes as long as the uplink needs: a stop ends the post in flight, not only the next one.
    Utils::CTransferStop stop([&] { return block.stop.load() != 0 || IsStopping(); });
    bool allSent = true;
    for (const auto& answer : *block.answers) {
        if (stop.Stopped())
            return false;
        if (answer->is_true.compare("2") >= 0)
            continue;
        std::vector<std::string> pictures;
        Utils::Split(answer->sxda, ';', pictures);
        const int count = static_cast<int>(pictures.size());
        bool answerSent = true;
        for (int i = 1; i <= count && answerSent; ++i) {
            if (stop.Stopped())
                return false;
            const std::string order = Utils::FormatString("%d_%d", count, i);
            const std::wstring path = Utils::Utf8ToWide(pictures[i - 1]);
            const std::string ansiPath = !path.empty() && Utils::FileExists(path) ? AnsiPathFor(path) : std::string();
            PostDataList parts;
            AddTextPart(answer->xtid, parts, "xtid");
            AddTextPart(answer->kcid, parts, "kcid");
            AddTextPart(answer->uid, parts, "uid");
            AddTextPart(answer->sksylx, parts, "ytlx");
            AddTextPart(answer->flag, parts, "flag");
            AddTextPart(answer->bjid, parts, "classid");
            AddTextPart(answer->start_time, parts, "start_time");
            AddTextPart(answer->date, parts, "answer_time");
            AddTextPart(order, parts, "fileorder");
            if (!ansiPath.empty())
                AddFilePart(parts, "Filedata", ansiPath);
            std::string response;
            std::string replyBody;
            Json::Value reply;
            answerSent = Utils::HttpPostForm(std::string(), url, parts, response, &headers, &stop) == 0 &&
                SplitFormReply(response, replyBody) && ReadReply(replyBody, reply);
        }
        if (!answerSent) {
            allSent = false;
            continue;
        }
        // A store failure raised here ends the upload; the answers after it stay unmarked. An answer the
        // student replaced meanwhile is not marked: its new pictures are still to be sent.
        bool replaced = false;
        const bool marked = RunGuarded([&] {
            replaced = !Store().SetAnswerMarked(*answer);
            return true;
        });
        if (!marked)
            return false;
        if (!replaced)
            answer->is_true = UploadedIsTrueValue(answer->is_true);
    }
    return allSent;
}

bool WebApiClient::UpdateWendtFlag(AnswerUploadParam& block)
{
    if (!block.answer)
        return false;
    const AnswerInfo& a = *block.answer;
    const std::string body = Utils::EncodeFormFields({
        {"xtid", a.xtid},
        {"uid", a.uid},
        {"kcid", a.kcid},
        {"classid", a.bjid},
        {"ytlx", a.sksylx},
        {"flag", a.flag},
    });
    Json::Value reply;
    return SendRequest(GetApiBase() + "/Exercises/flag", &body, reply, "向服务器更新问答题标记命令失败", true,
                       kMethodPut);
}

bool UploadAnswersAsync(const std::shared_ptr<AnswerList>& answers, WebApiClient* client)
{
    if (!client || !answers || answers->empty())
        return false;
    std::unique_ptr<AnswerUploadParam> block(new AnswerUploadParam);
    block->answers = answers;
    return StartOwned(client, std::move(block), [](AnswerUploadParam& b) { b.client->UploadAnswers(b); });
}

bool UploadWendtImagesAsync(const std::shared_ptr<AnswerList>& answers, WebApiClient* client)
{
    if (!client || !answers || answers->empty())
        return false;
    std::unique_ptr<AnswerUploadParam> block(new AnswerUploadParam);
    block->answers = answers;
    return StartOwned(client, std::move(block), [](AnswerUploadParam& b) { b.client->UploadWendtImages(b); });
}

bool UploadWendtImagesCopyAsync(WebApiClient* client, const std::shared_ptr<AnswerInfo>& answer)
{
    if (!answer)
        return false;
    return UploadWendtImagesAsync(std::make_shared<AnswerList>(1, answer), client);
}

bool UpdateWendtFlagAsync(WebApiClient* client, const std::shared_ptr<AnswerInfo>& answer, WendtFlagDone done,
                          void* owner)
{
    if (!client || !answer)
        return false;
    std::unique_ptr<AnswerUploadParam> block(new AnswerUploadParam);
    block->answer = answer;
    return StartOwned(client, std::move(block), [done, owner](AnswerUploadParam& b) {
        const bool accepted = b.client->UpdateWendtFlag(b);
        if (done)
            done(accepted, *b.answer, owner);
    });
}

bool ResendPendingUploads(WebApiClient* client)
{
    CDbManager& store = client->Store();
    AnswerUploadParam block;
    block.client = client;
    block.answers = std::make_shared<AnswerList>();
    XtAnswerStateList states;
    store.LoadAnswerUploadStates(states);
    for (const auto& state : states) {
        if (client->IsStopping())
            return true;
        if (store.LoadAnswersForState(*state, *block.answers) && !block.answers->empty())
            client->UploadAnswers(block);
    }
    try {
        store.LoadUnmarkedOpenAnswers(*block.answers);
    } catch (const std::exception& error) {
        client->SetLastErrorText(error.what());
        return false;
    }
    if (!block.answers->empty())
        client->UploadWendtImages(block);
    return true;
}

bool ResendPendingUploadsAsync(WebApiClient* client)
{
    if (!client)
        return false;
    return static_cast<bool>(client->StartWorker([client]() { ResendPendingUploads(client); }));
}
