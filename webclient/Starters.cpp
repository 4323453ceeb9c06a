/*
 * Turns blocking client calls into work for request threads. Most starters copy their arguments
 * into a heap block, move it into the thread's closure, run the request there, and pass the block
 * on to the listener, which then owns it. Failure details are kept per calling thread, so they
 * have to be read on the thread that made the request. The version check differs: its caller
 * blocks and receives the result through a reference.
 */
#include "webclient/Starters.h"

#include <memory>
#include <utility>

namespace {

// Hands the block with the result to the listener; without one the block is simply freed. The error
// text is this request's own, whatever other requests have failed meanwhile.
template<typename Block>
void Report(WebApiClient& client, void (DataListener::*operation)(int, std::string, std::unique_ptr<Block>),
            bool succeeded, std::unique_ptr<Block> block)
{
    // The shared pointer keeps this listener alive through the call, even if SetListener replaces
    // it meanwhile. The call runs on the request thread.
    const std::shared_ptr<DataListener> listener = client.Listener();
    if (listener)
        ((*listener).*operation)(succeeded ? 1 : 0, client.GetThreadErrorText(), std::move(block));
}

// After a failed request of the calling thread: why it failed, and its error text, for the block's
// reader. A reply that was not JSON says no more than that the service did not give what was asked.
template<typename Block> void NoteFailure(const WebApiClient& client, Block& block)
{
    // A ret of 40001 arrives here as kTokenRefused and is kept; a reply that is not JSON sets no
    // error in ReadReply, so kNone becomes kRefused.
    const RequestFailure failure = client.GetThreadFailure();
    block.failure = failure == RequestFailure::kNone ? RequestFailure::kRefused : failure;
    block.error = client.GetThreadErrorText();
}

} // namespace

bool LoginAsync(WebApiClient& client, const std::string& account, const std::string& password)
{
    std::unique_ptr<LoginThreadParam> block(new LoginThreadParam);
    block->client = &client;
    block->account = account;
    block->password = password;
    WebApiClient* owner = &client;
    // True means only that the thread was started, not that the sign-in succeeded.
    return static_cast<bool>(client.StartWorker([owner, block = std::move(block)]() mutable {
        const bool signedIn = owner->Contained([&] { return owner->RunSignIn(*block); });
        Report(*owner, &DataListener::OnLoginDone, signedIn, std::move(block));
    }));
}

void CheckVersionAndWait(WebApiClient& client, UpdateInfo& result)
{
    // Cleared first, so that every early way out leaves an empty record rather than the caller's
    // old values.
    result = UpdateInfo();
    // The thread fills its own record: should the wait give up, nothing writes into the caller's.
    auto checked = std::make_shared<UpdateInfo>();
    WebApiClient* owner = &client;
    // The closure holds its own reference to the record, which therefore outlives this function
    // when the wait times out.
    const SharedHandle thread = client.StartWorker([owner, checked]() { owner->CheckVersion(*checked); });
    if (!thread)
        return;
    // The copy is made only once the thread has ended, so the record is never read while it is
    // being written.
    if (WaitForSingleObject(thread.Get(), kVersionCheckWaitMs) == WAIT_OBJECT_0)
        result = *checked;
    else
        OutputDebugStringA("CheckVersionAndWait: the version check did not end within 15 s\n");
}

bool StartLessonAsync(WebApiClient& client, const std::string& classid, const std::string& ip)
{
    std::unique_ptr<StartLessonParam> block(new StartLessonParam);
    block->client = &client;
    block->classid = classid;
    block->ip = ip;
    WebApiClient* owner = &client;
    return static_cast<bool>(client.StartWorker([owner, block = std::move(block)]() mutable {
        const bool started = owner->Contained([&] { return owner->PutStartLesson(*block); });
        // Must come before Report, which takes the block away: afterwards the pointer is empty.
        if (!started)
            NoteFailure(*owner, *block);
        Report(*owner, &DataListener::OnStartLessonDone, started, std::move(block));
    }));
}

bool EndLessonAsync(WebApiClient& client, const std::string& classid)
{
    std::unique_ptr<StartLessonParam> block(new StartLessonParam);
    block->client = &client;
    block->classid = classid;
    WebApiClient* owner = &client;
    // The address stays unset, which makes this the releasing form of the request StartLessonAsync
    // sends. The result is dropped, and the block is freed with the closure.
    return static_cast<bool>(
        client.StartWorker([owner, block = std::move(block)]() mutable { owner->PutStartLesson(*block); }));
}

bool QueryCourseListAsync(WebApiClient& client, const std::string& classid, const std::string& startTime,
                          const std::string& endTime)
{
    std::unique_ptr<CourseListQueryParam> block(new CourseListQueryParam);
    block->client = &client;
    block->classid = classid;
    block->startTime = startTime;
    block->endTime = endTime;
    WebApiClient* owner = &client;
    return static_cast<bool>(client.StartWorker([owner, block = std::move(block)]() mutable {
        // The result is stored before the block is moved; calling this inside Report's argument
        // list could read an already emptied block, as argument order is not fixed.
        const bool fetched =
            owner->Contained([&] { return owner->QueryCourseList(block->classid, block->startTime, block->endTime); });
        if (!fetched)
            NoteFailure(*owner, *block);
        Report(*owner, &DataListener::OnCourseListDone, fetched, std::move(block));
    }));
}

bool QueryClassResAsync(WebApiClient& client, const std::string& kclx, const std::string& kcid)
{
    std::unique_ptr<ClassResQueryParam> block(new ClassResQueryParam);
    block->client = &client;
    block->kcid = kcid;
    block->kclx = kclx;
    WebApiClient* owner = &client;
    return static_cast<bool>(client.StartWorker([owner, block = std::move(block)]() mutable {
        // Both arguments are strings, so swapping them would still compile: kclx goes first, as in
        // the starter's own parameters.
        const bool fetched = owner->Contained([&] { return owner->QueryClassRes(block->kclx, block->kcid); });
        if (!fetched)
            NoteFailure(*owner, *block);
        Report(*owner, &DataListener::OnClassResDone, fetched, std::move(block));
    }));
}
