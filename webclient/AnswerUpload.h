#pragma once

// Starters of the answer uploads. Each runs its request on a request thread of the client and returns
// at once: false when no thread was started (nothing to send, the client is stopping or out of
// threads). The thread owns its block.

#include "webclient/WebApiClient.h"

#include <memory>

// Posts one answer set; on success the set's upload state becomes "2".
bool UploadAnswersAsync(const std::shared_ptr<AnswerList>& answers, WebApiClient* client);
// Posts the pictures of the open-question answers not yet uploaded.
bool UploadWendtImagesAsync(const std::shared_ptr<AnswerList>& answers, WebApiClient* client);
bool UploadWendtImagesCopyAsync(WebApiClient* client, const std::shared_ptr<AnswerInfo>& answer);

// Sends the teacher's mark of an open-question answer; the caller has stored it already. `done`, when
// given, hears on the request thread whether the service accepted the mark.
typedef void (*WendtFlagDone)(bool accepted, const AnswerInfo& answer, void* owner);
bool UpdateWendtFlagAsync(WebApiClient* client, const std::shared_ptr<AnswerInfo>& answer, WendtFlagDone done = nullptr,
                          void* owner = nullptr);

// After an online sign-in: the answer sets still at "1", in table order, then the open-question
// pictures not yet uploaded, one after another on this thread. False when a store failure ended it.
bool ResendPendingUploads(WebApiClient* client);
bool ResendPendingUploadsAsync(WebApiClient* client);
