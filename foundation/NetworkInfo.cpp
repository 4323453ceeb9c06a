#include "foundation/NetworkInfo.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <cstring>
#include <vector>

namespace Utils {

namespace {

constexpr UINT kTypeEthernet = MIB_IF_TYPE_ETHERNET; // 6
constexpr UINT kTypeWireless = 71; // IF_TYPE_IEEE80211
constexpr std::uint32_t kBadAddress = 0xFFFFFFFF;

// An address the system gave itself for want of a DHCP server (169.254.0.0/16): no phone can reach it.
bool IsLinkLocal(const char* address)
{
    return std::strncmp(address, "169.254.", 8) == 0;
}

bool IsSuitable(const IP_ADAPTER_INFO& adapter)
{
    if (adapter.Type != kTypeEthernet && adapter.Type != kTypeWireless)
        return false;
    if (std::strstr(adapter.Description, "Virtual") || std::strstr(adapter.Description, "VPN"))
        return false;
    const char* address = adapter.IpAddressList.IpAddress.String;
    return std::strstr(address, "0.0.0.0") == nullptr && !IsLinkLocal(address);
}

bool HasGateway(const IP_ADAPTER_INFO& adapter)
{
    const char* gateway = adapter.GatewayList.IpAddress.String;
    return gateway[0] != '\0' && std::strcmp(gateway, "0.0.0.0") != 0;
}

constexpr unsigned kMaxFieldValue = 255;
constexpr int kFieldCount = 4;

// One field of 1 to 3 decimal digits up to 255, ended by `end`; advances `p` past the field.
bool ReadField(const char*& p, char end, unsigned& value)
{
    value = 0;
    const char* start = p;
    while (*p >= '0' && *p <= '9' && p - start < 3)
        value = value * 10 + static_cast<unsigned>(*p++ - '0');
    return p != start && *p == end && value <= kMaxFieldValue;
}

} // namespace

bool ChooseLocalAdapter(const _IP_ADAPTER_INFO* adapters, LocalAdapterInfo& info)
{
    // The classroom's network is the one that leads somewhere: an adapter with a gateway wins over one
    // listed before it without (a cable to nothing, a direct link to one machine).
    const IP_ADAPTER_INFO* chosen = nullptr;
    for (const IP_ADAPTER_INFO* adapter = adapters; adapter; adapter = adapter->Next) {
        if (!IsSuitable(*adapter))
            continue;
        if (HasGateway(*adapter)) {
            chosen = adapter;
            break;
        }
        if (!chosen)
            chosen = adapter;
    }
    if (!chosen)
        return false;
    info.address = chosen->IpAddressList.IpAddress.String;
    info.mask = chosen->IpAddressList.IpMask.String;
    info.gateway = chosen->GatewayList.IpAddress.String;
    return true;
}

bool GetLocalAdapterInfo(LocalAdapterInfo& info)
{
    // One record's room first; the system says how much it needs when there are more adapters.
    ULONG size = sizeof(IP_ADAPTER_INFO);
    std::vector<unsigned char> buffer(size);
    ULONG status = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    if (status == ERROR_BUFFER_OVERFLOW) {
        buffer.resize(size);
        status = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    }
    if (status != ERROR_SUCCESS)
        return false;
    return ChooseLocalAdapter(reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()), info);
}

std::uint32_t ParseIPv4(const char* text, int length)
{
    if (!text || length <= 6 || length > 15)
        return kBadAddress;
    char copy[16] = {};
    std::memcpy(copy, text, static_cast<size_t>(length));
    // A NUL inside the given length ends the text early, as it would for the C string functions.
    std::uint32_t address = 0;
    const char* p = copy;
    for (int field = 0; field < kFieldCount; ++field) {
        unsigned value = 0;
        if (!ReadField(p, field + 1 < kFieldCount ? '.' : '\0', value))
            return kBadAddress;
        address |= value << (8 * field);
        ++p;
    }
    return address;
}

} // namespace Utils
