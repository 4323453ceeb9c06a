#pragma once

// Parameter blocks of the requests that report through the data listener. Each travels with its result
// to the listener and, posted with the result message, to the window that handles it, which frees it.

#include "datastore/DbRecords.h"

#include <string>

class WebApiClient;

// Sign-in: the account and password as typed (UTF-8) and, after a failure, the text to show.
struct LoginThreadParam {
    WebApiClient* client = nullptr;
    std::string account;
    std::string password;
    std::string error;
    // What the sign-in tells of the user, filled by the sign-in's own thread: the controller's record is
    // the UI thread's, which takes this one with the result (WebApiClient::TakeSignedInUser).
    UserInfo user;
};

// Why a request brought nothing back: the service could not be reached, it no longer takes the
// sign-in's token (the teacher must sign in again), or it refused for a reason of its own.
enum class RequestFailure {
    kNone,
    kUnreachable,
    kTokenRefused,
    kRefused,
};

// Start or release of a lesson for a class, with who holds the class as the service replied; after a
// failed start, why, and the request's error text (ANSI code page).
struct StartLessonParam {
    WebApiClient* client = nullptr;
    std::string classid;
    std::string ip;
    std::string uid;
    std::string realname;
    std::string time;
    std::string bjmc;
    std::string isOnline;
    int minute = 0;
    RequestFailure failure = RequestFailure::kNone;
    std::string error;
};

// The lessons of a class between two times ("YYYY-MM-DD hh:mm:ss"); after a failure, why, and the
// request's error text (ANSI code page).
struct CourseListQueryParam {
    WebApiClient* client = nullptr;
    std::string classid;
    std::string startTime;
    std::string endTime;
    RequestFailure failure = RequestFailure::kNone;
    std::string error;
};

// The resources of one lesson (kclx "0") or homework (kclx "1"); after a failure, why, and the request's
// error text (ANSI code page).
struct ClassResQueryParam {
    WebApiClient* client = nullptr;
    std::string kcid;
    std::string kclx;
    RequestFailure failure = RequestFailure::kNone;
    std::string error;
};
