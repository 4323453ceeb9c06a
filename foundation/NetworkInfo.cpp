#include "foundation/NetworkInfo.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Utils {

namespace {

constexpr UINT kTypeEthernet = MIB_IF_TYPE_ETHERNET; // 6
constexpr UINT kTypeWireless = 71; // IF_TYPE_IEEE80211
constexpr std::uint32_t kBadAddress = 0xFFFFFFFF;

bool IsSuitable(const IP_ADAPTER_INFO& adapter)
{
    if (adapter.Type != kTypeEthernet && adapter.Type != kTypeWireless)
        return false;
    if (std::strstr(adapter.Description, "Virtual") || std::strstr(adapter.Description, "VPN"))
        return false;
    return std::strstr(adapter.IpAddressList.IpAddress.String, "0.0.0.0") == nullptr;
}

// atoi's reading; twelve digits (the most that fit) cannot overflow a 64-bit value.
unsigned LowByteOf(const char* field)
{
    return static_cast<unsigned>(std::strtoll(field, nullptr, 10) & 0xFF);
}

} // namespace

bool ChooseLocalAdapter(const _IP_ADAPTER_INFO* adapters, LocalAdapterInfo& info)
{
    for (const IP_ADAPTER_INFO* adapter = adapters; adapter; adapter = adapter->Next) {
        if (!IsSuitable(*adapter))
            continue;
        info.address = adapter->IpAddressList.IpAddress.String;
        info.mask = adapter->IpAddressList.IpMask.String;
        info.gateway = adapter->GatewayList.IpAddress.String;
        return true;
    }
    return false;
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
    unsigned fields[4] = {};
    int dots = 0;
    const char* start = copy;
    for (char* p = copy; *p; ++p) {
        if (*p != '.')
            continue;
        if (dots == 3)
            return kBadAddress;
        *p = '\0';
        fields[dots++] = LowByteOf(start);
        start = p + 1;
    }
    if (dots != 3)
        return kBadAddress;
    fields[3] = LowByteOf(start);
    return fields[0] | (fields[1] << 8) | (fields[2] << 16) | (fields[3] << 24);
}

} // namespace Utils
