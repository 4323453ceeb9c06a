#pragma once

// Starters of the answer polls and of the fetch of a lesson's answers. A poll block stays the
// owner's: the starter sets its client and thread handle, and the owner ends the poll by setting the
// block's stop flag and waiting for that handle before it frees the block. False when no thread was
// started (the client is stopping or out of threads).

#include "webclient/WebApiClient.h"

#include <memory>

bool Poll4GAnswersAsync(WebApiClient* client, Query4GAnswerParam* block);
bool Poll4GRaceAsync(WebApiClient* client, Query4GRaceParam* block);
bool PollCardAnswersAsync(WebApiClient* client, CardQueryParam* block);
// The poll keeps a share of its block: an owner that waited for the block's idle event after its stop
// may go, while the poll sends the service its start or end command.
bool Poll4GAnswersAsync(WebApiClient* client, const std::shared_ptr<Query4GAnswerParam>& block);
bool PollCardAnswersAsync(WebApiClient* client, const std::shared_ptr<CardQueryParam>& block);
bool Poll4GRaceAsync(WebApiClient* client, const std::shared_ptr<Query4GRaceParam>& block);

// The fetch owns its block and frees it once the fetch has run.
bool QueryExerciseAnswersAsync(WebApiClient* client, std::unique_ptr<XtAnswersQueryParam> block);

// Card events of one poll turned into answers (collecting mode), and the helpers it uses.
void SaveCardAnswers(CardQueryParam& block);
// One event per student, in uid order: a later key of the same student replaces the stored one, or,
// for a multiple-choice exercise, is added to it unless already there.
void MergeCardKeys(const CardList& events, std::map<std::string, CardInfo>& byStudent, bool multiple);
// Appends each character of `source` that `target` does not hold yet, in source order.
void AppendMissingChars(const std::string& source, std::string& target);
