/*
 * Sets up the card service's parameter block and runs the service as a thread body. The block must
 * outlive the thread, which passes pointers into it.
 */
#include "classroomserver/devices/CardService.h"

#include "foundation/DeploymentSettings.h"

#include <cstring>

CardServiceParam::CardServiceParam() : callback(nullptr), service{}, threadId(0), threadHandle(nullptr), user(nullptr)
{
    SetService(DeploymentSettings::kDefaultCardIp, static_cast<unsigned short>(DeploymentSettings::kDefaultCardPort));
}

bool CardServiceParam::SetService(const std::string& address, unsigned short port)
{
    const size_t room = sizeof(service.address) - 1;
    const size_t copied = address.size() < room ? address.size() : room;
    std::memcpy(service.address, address.data(), copied);
    service.address[copied] = '\0';
    service.port = port;
    // A zero inside would end the C string early, so it is refused like an address longer than the
    // room.
    if (copied == address.size() && address.find('\0') == std::string::npos)
        return true;
    // An address that lost its end must not be taken for the shorter one it now starts with.
    service.address[0] = '\0';
    return false;
}

unsigned __stdcall CardServiceThreadProc(void* param)
{
    CardServiceParam* block = static_cast<CardServiceParam*>(param);
    const int served = StartTCPService(&block->service, block->callback, block->user);
    // The service's nonzero success becomes exit code 0.
    return served != 0 ? 0 : static_cast<unsigned>(-1);
}
