#pragma once

// The interface through which the web service client reports the results of its request threads.
// Each operation runs on the request's thread with the result (1 success, 0 failure), a copy of the
// error text of that request, and the request's block, which the listener now owns; the defaults
// free the block.

#include "webclient/RequestBlocks.h"

#include <windows.h>

#include <memory>
#include <string>

class DataListener {
public:
    virtual ~DataListener();

    virtual void OnLoginDone(int result, std::string error, std::unique_ptr<LoginThreadParam> block);
    virtual void OnStartLessonDone(int result, std::string error, std::unique_ptr<StartLessonParam> block);
    virtual void OnCourseListDone(int result, std::string error, std::unique_ptr<CourseListQueryParam> block);
    virtual void OnClassResDone(int result, std::string error, std::unique_ptr<ClassResQueryParam> block);
};

// Turns every report into a message posted to the controller window, the block in lParam. The error
// text is not posted: the sign-in block carries its own, the other receivers read the client's.
class MyDataListener : public DataListener {
public:
    explicit MyDataListener(HWND target);

    void OnLoginDone(int result, std::string error, std::unique_ptr<LoginThreadParam> block) override;
    void OnStartLessonDone(int result, std::string error, std::unique_ptr<StartLessonParam> block) override;
    void OnCourseListDone(int result, std::string error, std::unique_ptr<CourseListQueryParam> block) override;
    void OnClassResDone(int result, std::string error, std::unique_ptr<ClassResQueryParam> block) override;

private:
    HWND m_target;
};
