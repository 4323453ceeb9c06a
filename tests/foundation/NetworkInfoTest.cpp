/*
 * Exercises two things: the choice of this machine's address from a linked list of network
 * adapters, and the reading of dotted-quad text into a 32-bit number. MakeAdapters turns short
 * rows of plain fields into the linked records that GetAdaptersInfo would return, so
 * ChooseLocalAdapter can be run on invented machines. One test asks the real machine instead and
 * hands the address it gets to ParseIPv4, which ties the two halves together. The others compare
 * fixed inputs with their expected results.
 */
#include "foundation/NetworkInfo.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct AdapterFields {
    UINT type;
    const char* description;
    const char* address;
    const char* mask;
    const char* gateway;
};

// A list laid out as GetAdaptersInfo fills it.
std::vector<IP_ADAPTER_INFO> MakeAdapters(const std::vector<AdapterFields>& fields)
{
    // Sized once and not grown afterwards, because the Next pointers set below lead to elements of
    // this same storage.
    std::vector<IP_ADAPTER_INFO> adapters(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        IP_ADAPTER_INFO& adapter = adapters[i];
        // Zeroing leaves Next null in the last record, which ends the list, and gives each record
        // a single address and gateway entry.
        std::memset(&adapter, 0, sizeof(adapter));
        adapter.Type = fields[i].type;
        std::strcpy(adapter.Description, fields[i].description);
        std::strcpy(adapter.IpAddressList.IpAddress.String, fields[i].address);
        std::strcpy(adapter.IpAddressList.IpMask.String, fields[i].mask);
        std::strcpy(adapter.GatewayList.IpAddress.String, fields[i].gateway);
    }
    // Written as i + 1 < size() because size() - 1 would wrap round for an empty vector.
    for (size_t i = 0; i + 1 < adapters.size(); ++i)
        adapters[i].Next = &adapters[i + 1];
    // The Next pointers stay valid because elision or a move keeps the same heap block; a copied
    // vector would still point into its source.
    return adapters;
}

} // namespace

// Each of the first five adapters is passed over for a reason of its own, such as its type, a word
// in its description or the address 0.0.0.0. The VPN adapter has a gateway, so having one does not
// save it. The last two both qualify, and the wireless one wins by coming first: wired is not
// preferred.
TEST(NetworkInfoTest, FirstWiredOrWirelessRealAdapterWins)
{
    const auto adapters = MakeAdapters({
        {24, "Software Loopback Interface", "127.0.0.1", "255.0.0.0", ""},
        {6, "VirtualBox Host-Only Ethernet Adapter", "192.168.56.1", "255.255.255.0", ""},
        {6, "Cisco AnyConnect VPN Adapter", "10.8.0.2", "255.255.255.0", "10.8.0.1"},
        {6, "Realtek PCIe GbE (unplugged)", "0.0.0.0", "0.0.0.0", ""},
        {23, "PPP adapter", "100.64.0.2", "255.255.255.255", ""},
        {71, "Intel Wireless-AC 9560", "192.168.1.23", "255.255.255.0", "192.168.1.1"},
        {6, "Intel Ethernet I219", "10.0.0.5", "255.255.0.0", "10.0.0.1"},
    });
    Utils::LocalAdapterInfo info;
    ASSERT_TRUE(Utils::ChooseLocalAdapter(adapters.data(), info));
    EXPECT_EQ("192.168.1.23", info.address);
    EXPECT_EQ("255.255.255.0", info.mask);
    EXPECT_EQ("192.168.1.1", info.gateway);
}

TEST(NetworkInfoTest, ExclusionsAreCaseSensitive)
{
    // "virtual" and "vpn" in lower case do not exclude an adapter.
    const auto adapters = MakeAdapters({{6, "virtual switch", "172.16.0.9", "255.255.0.0", "172.16.0.1"}});
    Utils::LocalAdapterInfo info;
    ASSERT_TRUE(Utils::ChooseLocalAdapter(adapters.data(), info));
    EXPECT_EQ("172.16.0.9", info.address);
}

TEST(NetworkInfoTest, NoSuitableAdapter)
{
    const auto adapters = MakeAdapters({
        {24, "Loopback", "127.0.0.1", "255.0.0.0", ""},
        {71, "Microsoft Wi-Fi Direct Virtual Adapter", "192.168.137.1", "255.255.255.0", ""},
        {6, "Ethernet", "0.0.0.0", "0.0.0.0", ""},
    });
    Utils::LocalAdapterInfo info;
    // A marker value, to show that a failed choice leaves the caller's structure as it was.
    info.address = "unchanged";
    EXPECT_FALSE(Utils::ChooseLocalAdapter(adapters.data(), info));
    // A null list counts as a machine without adapters.
    EXPECT_FALSE(Utils::ChooseLocalAdapter(nullptr, info));
    EXPECT_EQ("unchanged", info.address);
}

// Phones reach the address of the network that leads somewhere: never one the system gave itself for
// want of a DHCP server, and an adapter with a gateway before one without.
TEST(NetworkInfoTest, SelfAssignedAddressesLoseAndAGatewayWins)
{
    struct Case {
        std::vector<AdapterFields> adapters;
        const char* address; // nullptr: none fits
        const char* why;
    };
    const Case cases[] = {
        {{{6, "Realtek PCIe GbE", "169.254.12.7", "255.255.0.0", ""},
          {71, "Intel Wireless-AC 9560", "192.168.1.23", "255.255.255.0", "192.168.1.1"}},
         "192.168.1.23",
         "a wired adapter without DHCP listed before the working Wi-Fi"},
        {{{6, "Realtek PCIe GbE", "169.254.12.7", "255.255.0.0", ""},
          {71, "Intel Wireless-AC 9560", "192.168.1.23", "255.255.255.0", ""}},
         "192.168.1.23",
         "without any gateway a self-assigned address still loses"},
        {{{6, "Realtek PCIe GbE", "10.1.1.5", "255.255.255.0", ""},
          {71, "Intel Wireless-AC 9560", "192.168.1.23", "255.255.255.0", "192.168.1.1"}},
         "192.168.1.23",
         "a cable to one machine, with a static address and no gateway"},
        {{{6, "Realtek PCIe GbE", "10.1.1.5", "255.255.255.0", "0.0.0.0"},
          {71, "Intel Wireless-AC 9560", "192.168.1.23", "255.255.255.0", "192.168.1.1"}},
         "192.168.1.23",
         "a gateway of 0.0.0.0 is none"},
        {{{6, "Realtek PCIe GbE", "10.1.1.5", "255.255.255.0", ""},
          {71, "Intel Wireless-AC 9560", "192.168.1.23", "255.255.255.0", ""}},
         "10.1.1.5",
         "no adapter has a gateway: the first in the system's order"},
        {{{6, "Realtek PCIe GbE", "169.254.12.7", "255.255.0.0", ""},
          {71, "Intel Wireless-AC 9560", "169.254.99.1", "255.255.0.0", ""}},
         nullptr,
         "only self-assigned addresses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto adapters = MakeAdapters(c.adapters);
        Utils::LocalAdapterInfo info;
        const bool found = Utils::ChooseLocalAdapter(adapters.data(), info);
        EXPECT_EQ(c.address != nullptr, found);
        // The null test also keeps the comparison below from building a string out of a null
        // pointer.
        if (c.address && found) {
            EXPECT_EQ(c.address, info.address);
        }
    }
}

TEST(NetworkInfoTest, ThisMachinesAddressParses)
{
    Utils::LocalAdapterInfo info;
    if (!Utils::GetLocalAdapterInfo(info))
        GTEST_SKIP() << "no wired or wireless adapter with an address on this machine";
    EXPECT_NE(0xFFFFFFFFu, Utils::ParseIPv4(info.address.c_str(), static_cast<int>(info.address.size())))
        << info.address;
}

TEST(NetworkInfoTest, DottedQuadParsing)
{
    const struct {
        const char* text;
        int length;
        std::uint32_t address;
    } cases[] = {
        {"192.168.1.10", 12, 0x0A01A8C0},
        {"1.2.3.4", 7, 0x04030201},
        {"255.255.255.254", 15, 0xFEFFFFFF},
        {"0.0.0.0", 7, 0},
        {"010.0.0.1", 9, 0x0100000A},
        // A field over 255 is refused, not cut to its low byte (383 would read as 127).
        {"383.0.0.1", 9, 0xFFFFFFFF},
        {"300.2.3.4", 9, 0xFFFFFFFF},
        {"1.2.3.256", 9, 0xFFFFFFFF},
        {"1.2.3.0255", 10, 0xFFFFFFFF},
        // Only digits: no sign, no blank, no empty field, nothing after the fourth field.
        {"a.b.c.d", 7, 0xFFFFFFFF},
        {"-1.2.3.4", 8, 0xFFFFFFFF},
        {"+1.2.3.4", 8, 0xFFFFFFFF},
        {" 1.2.3.4", 8, 0xFFFFFFFF},
        {"1.2.3.4 ", 8, 0xFFFFFFFF},
        {"10.0.0.1x", 9, 0xFFFFFFFF},
        {"1..2.3", 6, 0xFFFFFFFF},
        {"1..2.345", 8, 0xFFFFFFFF},
        {"1.2.3.", 7, 0xFFFFFFFF},
        {".1.2.3", 7, 0xFFFFFFFF},
        // A NUL inside the length ends the text.
        {"1.2.3.4\0\0", 9, 0x04030201},
        {"1.2.3\0.4", 9, 0xFFFFFFFF},
        // Length limits: more than 6 and at most 15 characters.
        {"1.2.3.4", 6, 0xFFFFFFFF},
        {"192.168.100.1000", 16, 0xFFFFFFFF},
        // Exactly three dots.
        {"192.168.1", 9, 0xFFFFFFFF},
        {"1.2.3.4.5", 9, 0xFFFFFFFF},
        {"1234567", 7, 0xFFFFFFFF},
        {nullptr, 7, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.address, Utils::ParseIPv4(c.text, c.length)) << (c.text ? c.text : "(null)");
}
