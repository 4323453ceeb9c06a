/*
 * Carries the outcome of a finished request from the request's thread to a window. The base class
 * ignores each report, and the block, taken by value, dies with the call. The derived class hands
 * result and block to Utils::PostOwned under a message of its own for each operation, so the
 * window's thread does the handling.
 */
#include "webclient/DataListener.h"

#include "foundation/OwnedMessage.h"
#include "webclient/WebClientMessages.h"

DataListener::~DataListener() = default;

void DataListener::OnLoginDone(int, std::string, std::unique_ptr<LoginThreadParam>)
{
}
void DataListener::OnStartLessonDone(int, std::string, std::unique_ptr<StartLessonParam>)
{
}
void DataListener::OnCourseListDone(int, std::string, std::unique_ptr<CourseListQueryParam>)
{
}
void DataListener::OnClassResDone(int, std::string, std::unique_ptr<ClassResQueryParam>)
{
}

MyDataListener::MyDataListener(HWND target) : m_target(target)
{
}

void MyDataListener::OnLoginDone(int result, std::string, std::unique_ptr<LoginThreadParam> block)
{
    // The block is moved out, so nothing here may touch it afterwards; 0 and 1 pass through WPARAM
    // unchanged.
    Utils::PostOwned(m_target, UWM_LOGIN_RESULT, static_cast<WPARAM>(result), std::move(block));
}

void MyDataListener::OnStartLessonDone(int result, std::string, std::unique_ptr<StartLessonParam> block)
{
    Utils::PostOwned(m_target, UWM_START_LESSON_RESULT, static_cast<WPARAM>(result), std::move(block));
}

void MyDataListener::OnCourseListDone(int result, std::string, std::unique_ptr<CourseListQueryParam> block)
{
    Utils::PostOwned(m_target, UWM_COURSE_LIST_RESULT, static_cast<WPARAM>(result), std::move(block));
}

void MyDataListener::OnClassResDone(int result, std::string, std::unique_ptr<ClassResQueryParam> block)
{
    Utils::PostOwned(m_target, UWM_CLASS_RES_RESULT, static_cast<WPARAM>(result), std::move(block));
}
