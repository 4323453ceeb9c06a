/*
 * Turns one overlapped read into a call with a time limit, which starts the read, waits on its
 * event and sorts the outcome into a status.
 */
#include "cardreader/OverlappedRead.h"

namespace {

HidIoResult FinishRead(HANDLE file, OVERLAPPED& overlap, DWORD waitResult)
{
    DWORD bytes = 0;
    if (waitResult == WAIT_OBJECT_0) {
        if (GetOverlappedResult(file, &overlap, &bytes, FALSE))
            return {HidIoStatus::Done, bytes};
        return {HidIoStatus::Failed, 0};
    }

    // The cancel is only a request. The blocking call after it waits until the read has really
    // ended.
    CancelIoEx(file, &overlap);
    if (GetOverlappedResult(file, &overlap, &bytes, TRUE)) {
        // The report arrived between the end of the wait and the cancel: keep it.
        return {HidIoStatus::Done, bytes};
    }
    // An aborted read counts as a time-out only if the wait itself timed out; a failed wait is
    // reported as Failed.
    if (waitResult == WAIT_TIMEOUT && GetLastError() == ERROR_OPERATION_ABORTED)
        return {HidIoStatus::TimedOut, 0};
    return {HidIoStatus::Failed, 0};
}

} // namespace

HidIoResult ReadOverlapped(HANDLE file, OVERLAPPED& overlap, BYTE* buffer, DWORD length, DWORD timeoutMs)
{
    const HANDLE event = overlap.hEvent;
    // Clears what the previous read left behind; the event handle must survive this.
    overlap = OVERLAPPED{};
    overlap.hEvent = event;

    HidIoResult result{HidIoStatus::Failed, 0};
    // A read that completes at once takes the same path, since its event is already set.
    if (ReadFile(file, buffer, length, nullptr, &overlap) || GetLastError() == ERROR_IO_PENDING)
        result = FinishRead(file, overlap, WaitForSingleObject(event, timeoutMs));
    ResetEvent(event);
    return result;
}
