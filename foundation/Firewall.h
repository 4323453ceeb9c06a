#pragma once

// Authorising the program for incoming connections in the Windows Firewall (the installer's
// "-firewall" switch). The caller initialises COM before Initialize; Uninitialize ends that COM use.

struct INetFwProfile;

namespace Utils {

enum FW_ERROR_CODE : int {
    FW_NOERROR = 0,
    FW_ERR_INITIALIZED = 1, // initialised twice, or used before Initialize
    FW_ERR_CREATE_MANAGER = 2,
    FW_ERR_LOCAL_POLICY = 3,
    FW_ERR_PROFILE = 4,
    FW_ERR_FIREWALL_ENABLED = 5, // the firewall-enabled property cannot be read
    FW_ERR_INVALID_PATH = 7, // null program path
    FW_ERR_AUTHORIZED_APPLICATIONS = 8,
    FW_ERR_APP_ENABLED = 9, // the enabled property of the program's entry cannot be read
    FW_ERR_CREATE_APP_INSTANCE = 10,
    FW_ERR_EMPTY_TEXT = 11, // empty path or name
    FW_ERR_PUT_IMAGE_NAME = 12,
    FW_ERR_PUT_NAME = 13,
    FW_ERR_ADD_TO_COLLECTION = 14,
};

// Every operation returns an FW_ERROR_CODE (0 on success) and leaves the object usable.
class CFirewallHelper {
public:
    CFirewallHelper() = default;
    ~CFirewallHelper();

    CFirewallHelper(const CFirewallHelper&) = delete;
    CFirewallHelper& operator=(const CFirewallHelper&) = delete;

    // Keeps the current profile of the local firewall policy.
    int Initialize();
    // Releases the profile and calls CoUninitialize.
    void Uninitialize();

    int IsFirewallOn(bool& on);
    // A program not in the authorised list gives `enabled` false and code 0.
    int IsAppEnabled(const wchar_t* path, bool& enabled);
    // Adds the program to the authorised applications as "Olvix客户端" unless it is there and enabled.
    int AddApplication(const wchar_t* path);

private:
    INetFwProfile* m_profile = nullptr;
};

} // namespace Utils
