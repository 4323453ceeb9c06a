#pragma once

// Starters of the lesson-sending, homework-count and race-result requests. Each thread owns its block
// and frees it when its request has returned. False when no thread was started (nothing to send, the
// client is stopping or out of threads).

#include "webclient/WebApiClient.h"

#include <memory>

// The class's unsent lessons in the block's list, then the block's callback (none when there are none).
bool QueryUnsentLessonsAsync(WebApiClient* client, std::unique_ptr<LessonInfoCheckParam> block);
// Sends the lessons of the block's list whose is_push is "1"; nothing is reported.
bool SendLessonsAsync(WebApiClient* client, std::unique_ptr<LessonInfoCheckParam> block);
// Handed-in counts of the listed homework into the store, then the block's callback.
bool QueryHomeworkFinishCountAsync(WebApiClient* client, std::unique_ptr<HomeworkFinCntQuery> block);
// Posts the race and random-pick results and removes each from the store once the service has them.
bool UploadRaceRandomAsync(WebApiClient* client, const std::shared_ptr<RaceRandomList>& records);
