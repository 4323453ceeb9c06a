#pragma once

// The card base-station service's parameter block and the thread that runs the service of Parlune.dll.

#include "platform/parlune/include/Parlune.h"

#include <windows.h>

#include <string>

struct CardServiceParam {
    CardServiceParam();

    // Copies the address into the block, cut to the field's 49 bytes and terminated. False when the
    // address did not fit whole (or holds a zero): the block then holds an address the service refuses.
    bool SetService(const std::string& address, unsigned short port);

    TcpServiceCallback callback;
    TcpService service;
    unsigned threadId;
    HANDLE threadHandle;
    void* user;
};

// The service thread's body (param: the CardServiceParam): 0 when the service ran until it was
// closed, -1 when it refused to start.
unsigned __stdcall CardServiceThreadProc(void* param);
