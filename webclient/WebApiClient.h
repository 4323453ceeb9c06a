#pragma once

// The program's one client of the web service. Every request is a synchronous method that runs on the
// calling thread through one request frame, SendRequest; the starters in Starters.h run them on
// request threads and report through a DataListener. A request writes the store only after its whole
// reply (and every reply it depends on) has been read without error, so a refused, broken or
// malformed reply leaves the store as it was.
//
// Request threads are the client's: it keeps their handles and, when it is destroyed, turns its run
// control to stop (no request starts after that) and waits for them, up to kWorkerJoinMs, before
// anything goes away.

#include "datastore/DbRecords.h"
#include "foundation/CriticalSection.h"
#include "webclient/PollCommandOrder.h"
#include "foundation/Event.h"
#include "foundation/HttpTransfer.h"
#include "foundation/SharedHandle.h"
#include "webclient/DataListener.h"
#include "webclient/PollBlocks.h"
#include "webclient/RequestBlocks.h"
#include "webclient/UploadBlocks.h"

#include <json/value.h>

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class CDbManager;
class CStuInfoQryThread;
class CStuPicCacheThread;

// Request methods of SendRequest; any other value is sent as a GET.
enum RequestMethod : int {
    kMethodGet = 0,
    kMethodPost = 1,
    kMethodPut = 2,
};

// Work run on a request thread of the client.
class RequestTask {
public:
    virtual ~RequestTask() = default;
    virtual void Run() = 0;
};

class WebApiClient {
public:
    // How long destruction waits for running requests and student queries before it says so and goes
    // without them: one request is cut off by its transfer limits (3 s to connect, 6 s in all), the
    // answer pictures' uploads and downloads, which have no such limit, give up within about a second of
    // the stop, and no transfer starts once the client is stopping.
    static const DWORD kWorkerJoinMs = 15000;

    // `user` is the controller's record of the signed-in user (not owned). Without a store the
    // process's store is used, opened on first use.
    explicit WebApiClient(UserInfo* user, CDbManager* store = nullptr);
    ~WebApiClient();

    WebApiClient(const WebApiClient&) = delete;
    WebApiClient& operator=(const WebApiClient&) = delete;

    // The controller's data-ready gate: 1 while a list is being fetched, 2 when handled, 3 when the
    // controller goes; at 3 the client sends no more requests.
    Utils::CThreadRunCtrol& RunControl() { return m_runCtrl; }
    bool IsStopping() const;

    void SetListener(std::shared_ptr<DataListener> listener);
    // The file each sign-in reads its deployment from; the program's is "runmode.ini" beside it.
    void SetRunModeFile(const std::wstring& path);

    std::string GetApiBase() const;
    std::string GetLinkBase() const;
    Utils::HeaderMap GetHeaders() const;
    UserInfo* User() const { return m_user; }

    // The latest failure of any request, in the ANSI code page.
    std::string GetLastErrorText() const;
    // The latest failure of a request made on the calling thread ("" when it had none), and its kind
    // (kNone when it had none).
    std::string GetThreadErrorText() const;
    RequestFailure GetThreadFailure() const;
    void SetLastErrorText(const std::string& text);

    // The request frame. The URL and body go out as given: callers percent-encode every value they put
    // in them. A transport failure sets the error prefix (UTF-8) followed by "，请检查网络连接！" when a
    // prefix is given; a reply that is not JSON keeps the previous error, and one nested past the JSON
    // reader's limit says it could not be read; a reply whose "ret" is not 0 sets its "msg"; a "ret"
    // that is not a number says the reply's data has the wrong format. Errors are kept in the ANSI code
    // page.
    bool SendRequest(const std::string& url, const std::string* body, Json::Value& reply, const char* errorPrefix,
                     bool sendHeaders, int method);

    // Token, Source and Version headers of every request after the sign-in: the token of the user's
    // record, or the one given.
    void SetSessionHeaders();
    void SetSessionHeaders(const std::string& token);

    // Waits for the running request threads and student queries; true when all have ended within the
    // time.
    bool WaitForWorkers(DWORD milliseconds);

    // Sign-in, user data and version check, filling `user`.
    bool Login(const std::string& loginUrl, const std::string& account, const std::string& password, UserInfo& user);
    bool QueryUserBaseInfo(UserInfo& user);
    std::string QueryRemindCount(const std::string& uid);
    // Clears `info` first, so a failed check offers nothing; true when at least one attachment was read.
    bool CheckVersion(UpdateInfo& info);
    // The whole sign-in of LoginAsync: deployment, sign-in, headers, user data into `block.user`.
    bool RunSignIn(LoginThreadParam& block);
    // UI thread: what a sign-in's record tells goes into the user's record this client was given. Once
    // the sign-in reply came, its fields (and the picture fields of the user data); with `signedIn`, the
    // whole sequence's, schools and reminder count too.
    void TakeSignedInUser(const LoginThreadParam& block, bool signedIn);

    // Lessons, resources and students.
    bool PutStartLesson(StartLessonParam& block);
    bool QueryLessonInfo(StartLessonParam& block);
    bool QueryCourseList(const std::string& classid, const std::string& startTime, const std::string& endTime);
    bool QueryClassRes(const std::string& kclx, const std::string& kcid);
    // The details of the listed materials; elements without a file address are left out.
    bool QueryMaterialInfos(const std::vector<std::string>& ids, SCInfoList& materials);
    // The details of the exercises (id -> title); an id the reply adds gets an empty title.
    bool QueryExerciseInfos(std::map<std::string, std::string>& titles, XTInfoList& exercises);
    // Observes the pause and stop of `runCtrl` (may be null) before anything is written.
    bool QueryClassStudents(Utils::CThreadRunCtrol* runCtrl, StudentList& students, const std::string& classid);

    // Student threads: the class's students refreshed from the service in the background, then their
    // pictures cached. `userValue` is the window that hears UWM_CLASS_STUDENTS_UPDATED with the class
    // id when the query failed or the pictures are in place. Each restart stops the previous run.
    bool StartStudentQuery(const std::string& classid, void* userValue);
    bool StartStudentPicCache(const std::string& classid, const std::shared_ptr<StudentList>& stored,
                              const std::shared_ptr<StudentList>& fetched, void* userValue = nullptr);

    // Answer sets, open-question pictures and marks. A set is recorded as sent, and an answer's
    // pictures as uploaded, only once the service has accepted every request of it.
    bool UploadAnswers(AnswerUploadParam& block);
    bool UploadWendtImages(AnswerUploadParam& block);
    bool UpdateWendtFlag(AnswerUploadParam& block);

    // Answer polling. Each poll runs until its block's stop flag is set (or, for a race, a winner is
    // found); every request has the frame's time limits and is given up as soon as the flag is set.
    bool Post4GAnswerCommand(const std::string& classid, const std::string& kcid, const std::string& xtid,
                             const std::string& ytlx, bool clear);
    bool Post4GRaceCommand(const std::string& classid, bool clear);
    bool Run4GAnswerPoll(Query4GAnswerParam& block);
    bool Run4GRacePoll(Query4GRaceParam& block);
    bool RunCardPoll(CardQueryParam& block);
    // The answers the service holds for a lesson's exercises into the store; sets this machine still has
    // to send are kept as they are.
    bool QueryExerciseAnswers(XtAnswersQueryParam& block);
    // The request frame as a GET that is given up (as a transport failure) once `*stop` is non-zero.
    bool SendPollRequest(const std::string& url, Json::Value& reply, const char* errorPrefix,
                         const std::atomic<int>* stop);

    // Unsent lessons, lesson sending, homework counts, race and random-pick results. The results are
    // the request threads' exit codes: 0 done, 1 not.
    int QueryUnsentLessons(LessonInfoCheckParam& block);
    int SendLessons(LessonInfoCheckParam& block);
    bool QueryHomeworkFinishCount(HomeworkFinCntQuery& block);
    int UploadRaceRandom(RaceRandomInfoThParam& block);

    // Redirect token of the web application pages: Base64(hex(("Token=...&Version=...") XOR key)).
    std::string MakeRedirectToken() const;
    static std::string ScrambleText(int count, const std::string& text);

    // Runs the work on a new request thread. Returns a copy of its handle, empty when the client is
    // stopping or the thread could not be created (the work is then dropped).
    template<typename Work> SharedHandle StartWorker(Work&& work)
    {
        struct Task : RequestTask {
            explicit Task(Work&& w) : work(std::forward<Work>(w)) { }
            void Run() override { work(); }
            typename std::decay<Work>::type work;
        };
        return StartTask(std::unique_ptr<RequestTask>(new Task(std::forward<Work>(work))));
    }

    // Runs `request()` for its result. Whatever it raises (memory running out, a failure no request
    // expects) fails it instead: the error says the request could not be completed, and the result is
    // false. Every request thread runs its work through it, so nothing a request raises ends the program.
    template<typename Request> bool Contained(Request&& request)
    {
        try {
            return request();
        } catch (const std::exception& error) {
            SetUnexpectedError(error.what());
        } catch (...) {
            SetUnexpectedError("a value that is no exception");
        }
        return false;
    }

    std::shared_ptr<DataListener> Listener() const;
    // The store the requests write: the one given at construction, else the process's.
    CDbManager& Store() const;

private:
    struct TaskStart;
    static unsigned __stdcall TaskThread(void* param);
    SharedHandle StartTask(std::unique_ptr<RequestTask> task);
    // A manual-reset event counted among the running workers until it is set, for work that runs on
    // a thread the client did not start; empty when the client is stopping.
    SharedHandle AddWorkerEndEvent();
    void PruneEndedWorkers();

    // The frame of a request that reads its reply: the request goes out through SendRequest with the
    // sign-in headers, then `read(const Json::Value& reply)` reads the accepted reply and gives the
    // request's result. A failure raised while it reads becomes the error and fails the request, so a
    // request writes nothing before its reply has been read whole.
    template<typename Read>
    bool Exchange(int method, const std::string& url, const std::string* body, const char* errorPrefix, Read&& read)
    {
        Json::Value reply;
        if (!SendRequest(url, body, reply, errorPrefix, true, method))
            return false;
        const Json::Value& accepted = reply;
        return RunGuarded([&]() -> bool { return read(accepted); }, errorPrefix);
    }
    // Runs `work()` for its result; a failure it raises becomes the error text (after the prefix, when
    // one is given and the failure is the reply's), and the result false.
    template<typename Work> bool RunGuarded(Work&& work, const char* errorPrefix = nullptr)
    {
        try {
            return work();
        } catch (const std::exception& error) {
            SetReadError(error, errorPrefix);
            return false;
        }
    }
    // The reply's "data" where a reply without it says nothing: null then, with the prefix as the error.
    const Json::Value* RequiredData(const Json::Value& reply, const char* errorPrefix);
    // The result of a store write; a failed one's text becomes the error.
    bool Written(bool written);

    // Steps after the transfer: a failed transfer sets the prefix and the network hint, a reply past the
    // transfers' limit says so after the prefix; a reply is read as JSON with its "ret" and "msg".
    void SetTransportError(int code, const char* errorPrefix);
    bool ReadReply(const std::string& response, Json::Value& reply);
    void StopStudentThreads();
    // Records a failure for every reader and for the calling thread's own report.
    void SetError(const std::string& text, RequestFailure failure = RequestFailure::kRefused);
    void ForgetThreadError();
    // A failure raised while a reply was read. A reply of the wrong shape is told in the program's own
    // words, after the request's prefix when it has one: the JSON library's texts are its internals.
    // Any other failure (the store's) keeps its own text.
    void SetReadError(const std::exception& error, const char* errorPrefix);
    // A failure raised where no request expects one: the teacher reads that the request could not be
    // completed, the debugger what was raised.
    void SetUnexpectedError(const char* what);

    Utils::CThreadRunCtrol m_runCtrl;
    UserInfo* m_user;
    CDbManager* m_store;

    // Guards the fields below, which request threads read while the sign-in thread writes them.
    mutable Utils::CriticalSection m_lock;
    std::string m_apiBase;
    std::string m_linkBase;
    Utils::HeaderMap m_headers;
    std::shared_ptr<DataListener> m_listener;
    std::wstring m_runModeFile;
    std::string m_lastError;
    // A thread's failure, with a handle that tells when the thread has ended: its id may then be
    // handed to a new thread, which must not inherit the text.
    struct ThreadError {
        SharedHandle thread;
        std::string text;
        RequestFailure failure = RequestFailure::kNone;
    };
    std::map<DWORD, ThreadError> m_threadErrors;
    // Handles of the request threads and end events of the student queries, signalled once ended.
    std::vector<SharedHandle> m_workers;

    // The student workers belong to the thread registry once started; each pointer is guarded by its
    // own lock, since the information thread starts the picture thread while a new query may begin.
    Utils::CriticalSection m_stuInfoLock;
    CStuInfoQryThread* m_stuInfoThread = nullptr;
    Utils::CriticalSection m_stuPicLock;
    CStuPicCacheThread* m_stuPicThread = nullptr;

    // The order of the answer polls' start and end commands, the phones' and the cards'. A race's own
    // poll is waited for by its popup's stop and needs none.
    CPollCommandOrder m_answerCommandOrder;
    CPollCommandOrder m_cardCommandOrder;
};
