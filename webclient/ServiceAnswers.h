#pragma once

// Answers as the web service hands them back, to the answer fetch and to the phone answer poll.

#include "datastore/DbRecords.h"

#include <json/value.h>

#include <string>

class CDbManager;

namespace Utils {
class CTransferStop;
}

// Reads an answer element's "create_time" (into date), "uid", "is_true", "flag", "realname" and
// "sxda"; throws Json::LogicError as WebReply::Text does.
void ReadServiceAnswer(const Json::Value& element, AnswerInfo& answer);

// Brings a read answer (its xtid and xtlx set) into the form the store keeps: a choice answer's option
// ids become letters; an open question's pictures are fetched into `userId`'s cache and its mark is
// normalised. `stop` (may be null) gives up the picture downloads, as DownloadAnswerPictures does.
void ToStoredAnswer(CDbManager& store, const std::string& userId, AnswerInfo& answer,
                    Utils::CTransferStop* stop = nullptr);
