/*
 * Pairs message numbers with the type of the heap block in their lParam, so that a block nobody
 * handled can still be deleted. The drain takes a window's queued messages out one by one and
 * gives each to the freer it was passed.
 */
#include "shell/OwnedParameters.h"

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"
#include "foundation/OwnedMessage.h"
#include "foundation/PostedAction.h"
#include "shell/AppMessages.h"
#include "shell/ControllerNeighbours.h"
#include "webclient/RequestBlocks.h"
#include "webclient/UploadBlocks.h"

#include <memory>
#include <string>

namespace {

// An LPARAM carries no type, so T must be exactly what the sender allocated; a wrong case label
// would run the wrong destructor.
template<typename T> bool Free(LPARAM lParam)
{
    Utils::TakeOwned<T>(lParam);
    return true;
}

} // namespace

bool FreeOwnedParameter(UINT message, LPARAM lParam)
{
    if (lParam == 0)
        return false;
    switch (message) {
    case UWM_LOGIN_RESULT:
        return Free<LoginThreadParam>(lParam);
    case UWM_START_LESSON_RESULT:
        return Free<StartLessonParam>(lParam);
    case UWM_COURSE_LIST_RESULT:
        return Free<CourseListQueryParam>(lParam);
    case UWM_CLASS_RES_RESULT:
        return Free<ClassResQueryParam>(lParam);
    case UWM_CLASS_STUDENTS_UPDATED:
    case UWM_CARD_QXUSB_DATA:
    case UWM_HOMEWORK_COUNTS_READY:
    case UWM_SELECT_DATE:
    case UWM_SELECT_COURSE:
    case UWM_SHOW_CONTAINER_POPUP:
        return Free<std::string>(lParam);
    case UWM_ANSWER_POLL_FAILED:
    case UWM_STORE_NOTICE:
        return Free<std::wstring>(lParam);
    case UWM_RES_DOWNLOAD_PROGRESS:
        return Free<ResProgressInfo>(lParam);
    case UWM_ANSWERS_SAVED:
        return Free<StudentInfo>(lParam);
    case UWM_WDT_ANSWER_RECORD:
        return Free<AnswerInfo>(lParam);
    case UWM_HTTP_OPEN_RESOURCE:
    case UWM_HTTP_TAB_CTRL:
        return Free<QueryMap>(lParam);
    case UWM_OPEN_RESOURCE:
        return Free<CourseResPtr>(lParam);
    case UWM_RELEASE_LENT_WINDOW:
        // Here the block is itself a shared_ptr on the heap: freeing it gives up one reference,
        // and the window object lives on while others hold it.
        return Free<std::shared_ptr<ResourceWindow>>(lParam);
    case UWM_REMOTE_ACTION:
        return Free<std::shared_ptr<Utils::CPostedAction>>(lParam);
    case UWM_COURSE_SELECTED:
        return Free<std::shared_ptr<CourseInfo>>(lParam);
    case UWM_UNSENT_LESSONS_READY:
        return Free<LessonInfoCheckParam>(lParam);
    default:
        return false;
    }
}

void DrainOwnedParameters(HWND window, int limit, OwnedParameterFreer freeBlock)
{
    MSG message;
    // The limit is tested before the peek, so no message is removed without reaching the freer:
    // with a limit of 2 and three queued, two are freed and the third stays in the queue.
    for (int i = 0; i < limit && PeekMessageW(&message, window, WM_APP, 0xBFFF, PM_REMOVE); ++i)
        freeBlock(message.message, message.lParam);
}
