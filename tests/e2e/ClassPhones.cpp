/*
 * Plays a class of phones answering in parallel: one thread per student waits out its delay, sends
 * that student's letters through AskServed and stores the reply. The threads and the query methods
 * share the phone list and counters under m_lock, while m_changed wakes both delayed phones and
 * WaitForTaken. Silence holds back phones still in their delay, and Join waits for the threads to
 * end.
 */
#include "tests/e2e/ClassPhones.h"

#include "tests/e2e/ClassroomRequests.h"

#include <chrono>

namespace E2E {

namespace {

// Compared with the whole reply, so even an extra space means not taken.
const char kTaken[] = "{\"status\":\"1\"}";

} // namespace

ClassPhones::ClassPhones(const std::string& answerRoute, const std::map<std::string, std::string>& letters,
                         const std::vector<DWORD>& delaysMs, DWORD replyWaitMs)
{
    for (const auto& student : letters) {
        Phone phone;
        phone.uid = student.first;
        phone.letters = student.second;
        m_phones.push_back(phone);
    }
    // Every phone is in place before the first thread reads the list.
    for (size_t i = 0; i < m_phones.size(); ++i) {
        const std::string target = answerRoute + "&xsid=" + m_phones[i].uid + "&xsda=" + m_phones[i].letters;
        // Delays pair with students in uid order; with three students and delays {50, 200}, the
        // third waits 0 ms.
        const DWORD delay = i < delaysMs.size() ? delaysMs[i] : 0;
        m_threads.emplace_back(
            [this, i, delay, target, replyWaitMs] { Answer(m_phones[i], delay, target, replyWaitMs); });
    }
}

ClassPhones::~ClassPhones()
{
    // Silencing first spares Join the remaining delays; the threads use this object, so they must
    // end before its members go.
    Silence();
    Join();
}

void ClassPhones::Answer(Phone& phone, DWORD delayMs, const std::string& target, DWORD replyWaitMs)
{
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // True means silenced, so the phone leaves unsent; another phone's notification only
        // resumes the wait.
        if (m_changed.wait_for(guard, std::chrono::milliseconds(delayMs), [this] { return m_silenced; }))
            return;
        // Set before the request, which runs unlocked so that phones can overlap.
        phone.sent = true;
    }
    const std::string reply = AskServed(target, replyWaitMs).body;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        phone.reply = reply;
        if (reply == kTaken)
            ++m_taken;
    }
    m_changed.notify_all();
}

bool ClassPhones::WaitForTaken(size_t count, DWORD timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Gives false if the timeout passes with fewer than count taken.
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this, count] { return m_taken >= count; });
}

void ClassPhones::Silence()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_silenced = true;
    }
    m_changed.notify_all();
}

void ClassPhones::Join()
{
    // The joinable check lets the destructor call this again after an explicit Join.
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

std::map<std::string, std::string> ClassPhones::Sent() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::map<std::string, std::string> sent;
    for (const Phone& phone : m_phones)
        if (phone.sent)
            sent[phone.uid] = phone.letters;
    return sent;
}

std::map<std::string, std::string> ClassPhones::Taken() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::map<std::string, std::string> taken;
    for (const Phone& phone : m_phones)
        if (phone.reply == kTaken)
            taken[phone.uid] = phone.letters;
    return taken;
}

std::map<std::string, std::string> ClassPhones::Replies() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::map<std::string, std::string> replies;
    // A phone still awaiting its answer appears with an empty reply.
    for (const Phone& phone : m_phones)
        if (phone.sent)
            replies[phone.uid] = phone.reply;
    return replies;
}

} // namespace E2E
