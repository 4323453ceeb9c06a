#pragma once

// Parameter blocks of the answer polls and of the fetch of a lesson's answers. A poll block belongs to
// the window that started the poll: the poll thread only reads its settings and writes the fields
// named below, and never frees it. The owner ends a poll by setting the stop flag (a request in flight
// is given up at once) and waits for the thread through the block's handle before freeing the block,
// unless the poll was started with a share of the block. Callbacks run on the poll thread, which waits
// for them to return.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"
#include "foundation/SharedHandle.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class WebApiClient;

using CardList = std::vector<std::shared_ptr<CardInfo>>;

// Answers that students give on their phones through the service.
struct Query4GAnswerParam {
    typedef void (*Callback)(Query4GAnswerParam* block, void* owner);
    typedef void (*StartFailed)(Query4GAnswerParam* block, void* owner);

    SharedHandle thread;
    WebApiClient* client = nullptr;
    void* owner = nullptr;
    // Called once per answer; the answer is the last element of `results`.
    Callback callback = nullptr;
    // Called when the service refused the start command (the client's last error says why); the poll
    // goes on.
    StartFailed startFailed = nullptr;
    std::atomic<int> stop{0};
    // Set by the starter; set (signalled) whenever the poll is not polling. An owner that set the stop
    // flag and then sees it set is called no more and gets no more answers stored, while the poll may
    // still be sending the service its end command.
    SharedHandle idle;
    // Written by the poll: the answers of the current poll.
    AnswerList* results = nullptr;
    std::string classid;
    std::string xtid;
    std::string kcid;
    std::string ytlx;
    std::string questionType;
    int interval = 1000;
};

// A quick-answer race run through the service: the first buzz-in wins.
struct Query4GRaceParam {
    typedef void (*Callback)(Query4GRaceParam* block, void* owner);
    typedef void (*StartFailed)(Query4GRaceParam* block, void* owner);

    SharedHandle thread;
    WebApiClient* client = nullptr;
    void* owner = nullptr;
    // Called once, for the winner; the poll then stops itself.
    Callback callback = nullptr;
    // Called when the service refused the start command (the client's last error says why); the poll
    // goes on.
    StartFailed startFailed = nullptr;
    std::atomic<int> stop{0};
    // Set by the starter; set (signalled) whenever the poll is not polling. An owner that set the stop
    // flag and then sees it set is called no more, while the poll may still be sending the service its
    // start or end command.
    SharedHandle idle;
    std::string classid;
    // Written by the poll before the callback.
    std::string winner;
    int interval = 1000;
};

// Radio-card key presses that the card base station reported to the service.
struct CardQueryParam {
    typedef void (*Callback)(CardQueryParam* block, void* owner);

    enum Mode : int {
        kCollectAnswers = 0,
        kFirstBuzzIn = 1,
    };

    SharedHandle thread;
    WebApiClient* client = nullptr;
    void* owner = nullptr;
    // Collecting: called after each poll whose card events were stored as answers. Race: called once,
    // for the first buzz-in, after the poll has set the stop flag.
    Callback callback = nullptr;
    std::atomic<int> stop{0};
    // Set by the starter; set (signalled) whenever the poll is not polling. An owner that set the stop
    // flag and then sees it set is called no more and gets no more answers stored, while the poll may
    // still be sending the service its end command.
    SharedHandle idle;
    // Written by the poll: the card events of the current poll.
    CardList* cards = nullptr;
    // The lesson resource being answered (its lesson id and usage type) and its exercise with options.
    const CourseResInfo* resource = nullptr;
    const XTInfo* exercise = nullptr;
    std::string jieid;
    std::string classid;
    int mode = kCollectAnswers;
    int interval = 1000;
};

// The answers the service holds for the exercises of one lesson of a class. The fetch's thread owns
// the block and frees it after the fetch.
struct XtAnswersQueryParam {
    typedef void (*Callback)(XtAnswersQueryParam* block, void* owner);

    WebApiClient* client = nullptr;
    void* owner = nullptr;
    Callback callback = nullptr;
    std::string classid;
    std::string kcid;
    // Exercise ids by usage type (ytlx).
    std::map<std::string, std::vector<std::string>> exercisesByType;
    // Question type ("danxt", "duoxt", "pdt", "wendt") by exercise id.
    std::map<std::string, std::string> questionTypes;
};
