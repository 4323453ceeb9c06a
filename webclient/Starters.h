#pragma once

// Starters that run the client's requests on request threads. Each returns at once (false when no
// thread could be started: the client is stopping or out of threads); the result reaches the client's
// listener with the request's block, except for the lesson release, which reports nothing. A request
// that raises is reported as failed (WebApiClient::Contained), so that no window waits on for it.

#include "webclient/WebApiClient.h"

#include <string>

// The whole sign-in; DataListener::OnLoginDone.
bool LoginAsync(WebApiClient& client, const std::string& account, const std::string& password);

// Runs the version check on a request thread and waits for it, at most kVersionCheckWaitMs (more than
// the request's own limits). `result` holds the check's outcome, or nothing when it failed or did not
// end in time.
const DWORD kVersionCheckWaitMs = 15000;
void CheckVersionAndWait(WebApiClient& client, UpdateInfo& result);

// Starts the lesson of a class from this machine's address; DataListener::OnStartLessonDone.
bool StartLessonAsync(WebApiClient& client, const std::string& classid, const std::string& ip);
// Releases the class (an empty address); no report.
bool EndLessonAsync(WebApiClient& client, const std::string& classid);
// The lessons between two times into the store; DataListener::OnCourseListDone.
bool QueryCourseListAsync(WebApiClient& client, const std::string& classid, const std::string& startTime,
                          const std::string& endTime);
// A lesson's resources into the store (replacing the stored list only once everything has arrived);
// DataListener::OnClassResDone.
bool QueryClassResAsync(WebApiClient& client, const std::string& kclx, const std::string& kcid);
