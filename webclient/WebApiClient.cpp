#include "webclient/WebApiClient.h"

#include "datastore/DbManager.h"
#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"
#include "webclient/RunModeConfig.h"

#include <json/reader.h>

#include <process.h>

#include <iterator>
#include <memory>

namespace {

const char kNetworkHint[] = "，请检查网络连接！";
// The service's "ret" for a token it does not know (it forgot its sign-ins) and for one whose time is
// over: either way only a new sign-in gets a token it takes.
const int kTokenUnknown = 40001;
const int kTokenExpired = 40004;

// True when the thread has ended; a thread that could not be opened counts as ended, so that its
// text is never handed to another.
bool HasEnded(const SharedHandle& thread)
{
    return !thread || WaitForSingleObject(thread.Get(), 0) != WAIT_TIMEOUT;
}

// What the teacher reads of a reply that could not be read: the reader's own texts are its internals.
const char kUnreadableReply[] = "服务器返回的数据无法读取";

// What the teacher reads of a reply longer than any the service sends (Utils::kReplyLimitBytes).
const char kOversizedReply[] = "服务器返回的数据过大";

// What the teacher reads of a reply whose values are not of the types the request reads.
const char kMalformedReply[] = "服务器返回的数据格式有误";

// What the teacher reads of a request that raised where none expects it.
const char kRequestNotCompleted[] = "请求未能完成：程序内部出错";

enum class ParseResult { kJson, kNotJson, kUnreadable };

// The reader reports text that is not JSON by its result, but raises where a reply nests deeper than
// its stack limit (a thousand levels) or runs it out of memory. No good reply comes near either, and
// whoever sits between the program and the service can send one: it fails the request like the rest.
ParseResult ParseJson(const std::string& text, Json::Value& value)
{
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(text.data(), text.data() + text.size(), &value, &errors) ? ParseResult::kJson
                                                                                      : ParseResult::kNotJson;
    } catch (const std::exception&) {
        value = Json::Value();
        return ParseResult::kUnreadable;
    }
}

} // namespace

struct WebApiClient::TaskStart {
    WebApiClient* client;
    std::unique_ptr<RequestTask> task;
};

WebApiClient::WebApiClient(UserInfo* user, CDbManager* store)
    : m_user(user), m_store(store), m_runModeFile(RunModeIniPath())
{
}

WebApiClient::~WebApiClient()
{
    m_runCtrl.SetState(Utils::kRunStateStop);
    StopStudentThreads();
    // Every worker is within one transfer of its end once the client is stopping, and a transfer ends
    // within its limits or, for the answer pictures, at the stop; one still running past this wait is
    // stuck, and waiting on would hang the program's exit with it.
    if (!WaitForWorkers(kWorkerJoinMs)) {
        Utils::ScopedLock guard(m_lock);
        const std::string text = "WebApiClient: " + std::to_string(m_workers.size()) +
            " request thread(s) or student queries still running after 15 s; going without them\n";
        OutputDebugStringA(text.c_str());
    }
}

bool WebApiClient::IsStopping() const
{
    return m_runCtrl.GetState() == Utils::kRunStateStop;
}

void WebApiClient::SetListener(std::shared_ptr<DataListener> listener)
{
    Utils::ScopedLock guard(m_lock);
    m_listener = std::move(listener);
}

std::shared_ptr<DataListener> WebApiClient::Listener() const
{
    Utils::ScopedLock guard(m_lock);
    return m_listener;
}

void WebApiClient::SetRunModeFile(const std::wstring& path)
{
    Utils::ScopedLock guard(m_lock);
    m_runModeFile = path;
}

std::string WebApiClient::GetApiBase() const
{
    Utils::ScopedLock guard(m_lock);
    return m_apiBase;
}

std::string WebApiClient::GetLinkBase() const
{
    Utils::ScopedLock guard(m_lock);
    return m_linkBase;
}

Utils::HeaderMap WebApiClient::GetHeaders() const
{
    Utils::ScopedLock guard(m_lock);
    return m_headers;
}

std::string WebApiClient::GetLastErrorText() const
{
    Utils::ScopedLock guard(m_lock);
    return m_lastError;
}

std::string WebApiClient::GetThreadErrorText() const
{
    Utils::ScopedLock guard(m_lock);
    auto found = m_threadErrors.find(GetCurrentThreadId());
    if (found == m_threadErrors.end() || HasEnded(found->second.thread))
        return std::string();
    return found->second.text;
}

RequestFailure WebApiClient::GetThreadFailure() const
{
    Utils::ScopedLock guard(m_lock);
    auto found = m_threadErrors.find(GetCurrentThreadId());
    if (found == m_threadErrors.end() || HasEnded(found->second.thread))
        return RequestFailure::kNone;
    return found->second.failure;
}

void WebApiClient::SetLastErrorText(const std::string& text)
{
    SetError(text);
}

void WebApiClient::SetError(const std::string& text, RequestFailure failure)
{
    Utils::ScopedLock guard(m_lock);
    m_lastError = text;
    for (auto it = m_threadErrors.begin(); it != m_threadErrors.end();)
        it = HasEnded(it->second.thread) ? m_threadErrors.erase(it) : std::next(it);
    const DWORD id = GetCurrentThreadId();
    ThreadError& entry = m_threadErrors[id];
    if (!entry.thread)
        entry.thread.Assign(OpenThread(SYNCHRONIZE, FALSE, id));
    entry.text = text;
    entry.failure = failure;
}

void WebApiClient::ForgetThreadError()
{
    Utils::ScopedLock guard(m_lock);
    m_threadErrors.erase(GetCurrentThreadId());
}

void WebApiClient::SetReadError(const std::exception& error, const char* errorPrefix)
{
    if (dynamic_cast<const Json::Exception*>(&error) == nullptr) {
        SetError(error.what());
        return;
    }
    SetError(Utils::Utf8ToAnsi(errorPrefix ? std::string(errorPrefix) + "：" + kMalformedReply : kMalformedReply));
}

void WebApiClient::SetUnexpectedError(const char* what)
{
    OutputDebugStringA(("WebApiClient: a request raised " + std::string(what) + "\n").c_str());
    SetError(Utils::Utf8ToAnsi(kRequestNotCompleted));
}

const Json::Value* WebApiClient::RequiredData(const Json::Value& reply, const char* errorPrefix)
{
    const Json::Value& data = reply["data"];
    if (!data.isNull())
        return &data;
    SetError(Utils::Utf8ToAnsi(errorPrefix));
    return nullptr;
}

bool WebApiClient::Written(bool written)
{
    if (!written)
        SetError(Utils::WideToAnsi(Store().GetLastErrorText()));
    return written;
}

CDbManager& WebApiClient::Store() const
{
    return m_store ? *m_store : *CDbManager::GetInstance();
}

bool WebApiClient::SendRequest(const std::string& url, const std::string* body, Json::Value& reply,
                               const char* errorPrefix, bool sendHeaders, int method)
{
    if (IsStopping())
        return false;
    const Utils::HeaderMap headers = GetHeaders();
    const Utils::HeaderMap* sent = sendHeaders ? &headers : nullptr;
    const std::string empty;
    const std::string& content = body ? *body : empty;
    std::string response;
    int code;
    switch (method) {
    case kMethodPost:
        code = Utils::HttpPost(std::string(), url, content, response, sent);
        break;
    case kMethodPut:
        code = Utils::HttpPut(std::string(), url, content, response, sent);
        break;
    default:
        code = Utils::HttpGet(std::string(), url, response, sent);
        break;
    }
    if (code != 0) {
        SetTransportError(code, errorPrefix);
        return false;
    }
    return ReadReply(response, reply);
}

void WebApiClient::SetTransportError(int code, const char* errorPrefix)
{
    if (code == Utils::kReplyTooLarge) {
        SetError(Utils::Utf8ToAnsi(errorPrefix ? std::string(errorPrefix) + "：" + kOversizedReply : kOversizedReply));
        return;
    }
    if (errorPrefix)
        SetError(Utils::Utf8ToAnsi(std::string(errorPrefix) + kNetworkHint), RequestFailure::kUnreachable);
}

bool WebApiClient::ReadReply(const std::string& response, Json::Value& reply)
{
    reply = Json::Value();
    switch (ParseJson(response, reply)) {
    case ParseResult::kJson:
        break;
    case ParseResult::kNotJson:
        return false;
    case ParseResult::kUnreadable:
        SetError(Utils::Utf8ToAnsi(kUnreadableReply));
        return false;
    }
    int ret = 0;
    if (!RunGuarded([&] {
            ret = reply["ret"].asInt();
            return true;
        }))
        return false;
    if (ret == 0)
        return true;
    const bool tokenRefused = ret == kTokenUnknown || ret == kTokenExpired;
    RunGuarded([&] {
        SetError(Utils::Utf8ToAnsi(reply["msg"].asString()),
                 tokenRefused ? RequestFailure::kTokenRefused : RequestFailure::kRefused);
        return true;
    });
    return false;
}

void WebApiClient::SetSessionHeaders()
{
    SetSessionHeaders(m_user ? m_user->access_token : std::string());
}

void WebApiClient::SetSessionHeaders(const std::string& token)
{
    Utils::HeaderMap headers;
    headers["Token"] = token;
    headers["Source"] = "teacher_pc";
    headers["Version"] = Utils::GetAppVersion();
    Utils::ScopedLock guard(m_lock);
    m_headers.swap(headers);
}

// --- Request threads ------------------------------------------------------------------------------

unsigned __stdcall WebApiClient::TaskThread(void* param)
{
    std::unique_ptr<TaskStart> start(static_cast<TaskStart*>(param));
    // Nothing of the client is touched after the task: a client that gave up waiting for this thread
    // may be gone by then. Its error text needs no clearing, as it goes with the thread. A task that
    // raises touches it once more, for its error, where the task itself would have gone on using it.
    const bool completed = start->client->Contained([&] {
        start->task->Run();
        return true;
    });
    return completed ? 0 : 1;
}

SharedHandle WebApiClient::StartTask(std::unique_ptr<RequestTask> task)
{
    Utils::ScopedLock guard(m_lock);
    if (IsStopping())
        return SharedHandle();
    PruneEndedWorkers();
    std::unique_ptr<TaskStart> start(new TaskStart{this, std::move(task)});
    unsigned threadId = 0;
    const uintptr_t thread = _beginthreadex(nullptr, 0, &WebApiClient::TaskThread, start.get(), 0, &threadId);
    if (thread == 0)
        return SharedHandle();
    start.release();
    SharedHandle handle(reinterpret_cast<HANDLE>(thread));
    m_workers.push_back(handle);
    return handle;
}

SharedHandle WebApiClient::AddWorkerEndEvent()
{
    Utils::ScopedLock guard(m_lock);
    if (IsStopping())
        return SharedHandle();
    PruneEndedWorkers();
    SharedHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (ended)
        m_workers.push_back(ended);
    return ended;
}

void WebApiClient::PruneEndedWorkers()
{
    std::vector<SharedHandle> running;
    for (const SharedHandle& handle : m_workers) {
        if (WaitForSingleObject(handle.Get(), 0) == WAIT_TIMEOUT)
            running.push_back(handle);
    }
    m_workers.swap(running);
}

bool WebApiClient::WaitForWorkers(DWORD milliseconds)
{
    std::vector<SharedHandle> workers;
    {
        Utils::ScopedLock guard(m_lock);
        workers = m_workers;
    }
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    bool allEnded = true;
    for (const SharedHandle& handle : workers) {
        DWORD wait = INFINITE;
        if (milliseconds != INFINITE) {
            const ULONGLONG now = GetTickCount64();
            wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        if (WaitForSingleObject(handle.Get(), wait) != WAIT_OBJECT_0)
            allEnded = false;
    }
    Utils::ScopedLock guard(m_lock);
    PruneEndedWorkers();
    return allEnded && m_workers.empty();
}
