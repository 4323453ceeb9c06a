#pragma once

// Settings of a school's local deployment that the installer switches and the card base-station
// service start from. They name machines of the school's own network, never the public service.

namespace DeploymentSettings {

// One line of the hosts file: the deployment's machine at a private address.
struct HostEntry {
    const char* address;
    const char* hostName;
};

// In the order the hosts file lists them: the main site, the file-transfer server, resource servers 1
// and 2, video servers 1 and 2, the offline service. A hosts line that mentions any of these names
// belongs to the deployment.
constexpr HostEntry kHostEntries[] = {
    {"10.0.0.10", "www.olvix.internal"},     {"10.0.0.11", "transfer.olvix.internal"},
    {"10.0.0.12", "res1.olvix.internal"},    {"10.0.0.13", "res2.olvix.internal"},
    {"10.0.0.14", "video1.olvix.internal"},  {"10.0.0.15", "video2.olvix.internal"},
    {"10.0.0.16", "offline.olvix.internal"},
};
constexpr int kHostEntryCount = sizeof(kHostEntries) / sizeof(kHostEntries[0]);

// The card base station a class uses until its own address is stored.
constexpr char kDefaultCardIp[] = "10.0.0.100";
constexpr int kDefaultCardPort = 1231;

// The site's name as the lesson window's tab strip shows it beside the program's version.
constexpr wchar_t kSiteCaption[] = L"Olvix智慧课堂";

} // namespace DeploymentSettings
