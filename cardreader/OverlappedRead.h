#pragma once

// One read of up to length bytes from a handle opened with FILE_FLAG_OVERLAPPED, through overlap, whose
// hEvent is a manual-reset event. Waits up to timeoutMs; a read still pending then is cancelled and
// waited for, so that nothing is left writing into buffer or holding overlap when this returns. The
// event is reset before returning.

#include "cardreader/HidIo.h"

HidIoResult ReadOverlapped(HANDLE file, OVERLAPPED& overlap, BYTE* buffer, DWORD length, DWORD timeoutMs);
