#pragma once

// Parameter blocks of the upload requests: answer sets, open-question pictures and marks, the
// unsent-lesson list and its sending, homework counts, race and random-pick results. Each block is
// owned by the thread that runs it, which frees it when its request has returned; the owner keeps
// only what it shares through shared pointers.

#include "datastore/DbRecords.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class WebApiClient;

// One answer set to post, the answers whose pictures are to be posted, or the answer whose mark is
// to be sent.
struct AnswerUploadParam {
    std::shared_ptr<AnswerList> answers;
    std::shared_ptr<AnswerInfo> answer;
    // Read before each answer by the picture posts: non-zero ends them.
    std::atomic<int> stop{0};
    WebApiClient* client = nullptr;
};

// The class's lessons not yet sent to its students: the list the query fills, or the lessons to send.
struct LessonInfoCheckParam {
    typedef void (*Callback)(LessonInfoCheckParam* block, void* owner);

    WebApiClient* client = nullptr;
    void* owner = nullptr;
    Callback callback = nullptr;
    std::string classid;
    LessonList lessons;
};

// The number of students who handed in each homework of the list.
struct HomeworkFinCntQuery {
    typedef void (*Callback)(HomeworkFinCntQuery* block, void* owner);

    WebApiClient* client = nullptr;
    void* owner = nullptr;
    Callback callback = nullptr;
    std::shared_ptr<std::vector<std::string>> homeworkIds;
    // The day the counts were asked for ("year-month-day"), for the owner to match with its shown day.
    std::string date;
};

// Race and random-pick results recorded in the store, to be sent and then removed from it.
struct RaceRandomInfoThParam {
    WebApiClient* client = nullptr;
    std::shared_ptr<RaceRandomList> records;
};
