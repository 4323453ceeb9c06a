#pragma once

// The local IPv4 address shown to the phones of the classroom.

#include <cstdint>
#include <string>

struct _IP_ADAPTER_INFO;

namespace Utils {

struct LocalAdapterInfo {
    std::string address;
    std::string mask;
    std::string gateway;
};

// Among the adapters that are wired (type 6) or wireless (type 71), whose description holds neither
// "Virtual" nor "VPN", and whose first address is neither "0.0.0.0" nor self-assigned (169.254.x.x):
// the first in the system's order that has a gateway, else the first.
bool GetLocalAdapterInfo(LocalAdapterInfo& info);

// The same choice over an adapter list as GetAdaptersInfo returns it.
bool ChooseLocalAdapter(const _IP_ADAPTER_INFO* adapters, LocalAdapterInfo& info);

// A dotted quad of `length` characters as an address with the first field in its lowest byte (network
// order in memory). 0xFFFFFFFF when the length is 6 or less or above 15, or the text is not exactly
// four fields of 1 to 3 decimal digits up to 255 joined by dots (no sign, no empty field, nothing after).
std::uint32_t ParseIPv4(const char* text, int length);

} // namespace Utils
