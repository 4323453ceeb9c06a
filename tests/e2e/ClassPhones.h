#pragma once

// The phones of a class answering one exercise on the classroom server (127.0.0.1:8888): each sends its
// student's letters ("myanswer") on a thread of its own, after its own delay, and again while the server
// refuses it unread. A phone whose turn comes after Silence() sends nothing, as no phone reaches a program
// that is gone; so a test that ends the program knows which answers were sent at all and which were told
// they were taken. The caller has started Winsock.

#include <windows.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace E2E {

class ClassPhones {
public:
    // `answerRoute` is "/myanswer?..." naming the class, the exercise and the lesson; `letters` maps each
    // student's uid to the letters sent; `delaysMs` holds one delay per student in the order of `letters`.
    ClassPhones(const std::string& answerRoute, const std::map<std::string, std::string>& letters,
                const std::vector<DWORD>& delaysMs, DWORD replyWaitMs);
    // Silences the phones and joins them.
    ~ClassPhones();

    ClassPhones(const ClassPhones&) = delete;
    ClassPhones& operator=(const ClassPhones&) = delete;

    // True once `count` phones were told their answer was taken, within `timeoutMs`.
    bool WaitForTaken(size_t count, DWORD timeoutMs);
    // No phone sends from now on; those that did go on waiting for their replies.
    void Silence();
    // Returns once every phone has sent, or was silenced first, and has its reply (or none): each phone's
    // asks are bounded.
    void Join();

    // After Join or Silence: uid to letters of each phone that sent, and of each one told its answer was taken.
    std::map<std::string, std::string> Sent() const;
    std::map<std::string, std::string> Taken() const;
    // After Join or Silence: uid to the last reply's body of each phone that sent ("" when none came).
    std::map<std::string, std::string> Replies() const;

private:
    struct Phone {
        std::string uid;
        std::string letters;
        bool sent = false;
        std::string reply;
    };

    void Answer(Phone& phone, DWORD delayMs, const std::string& target, DWORD replyWaitMs);

    std::vector<Phone> m_phones;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_silenced = false;
    size_t m_taken = 0;
    std::vector<std::thread> m_threads;
};

} // namespace E2E
