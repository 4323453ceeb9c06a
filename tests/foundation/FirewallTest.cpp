/*
 * Checks the firewall helper's return codes before, during and after initialisation. The order is
 * Initialize, queries, Uninitialize, and a query outside that span gives FW_ERR_INITIALIZED.
 * Systems without the firewall skip the second test.
 */
#include "foundation/Firewall.h"

#include <gtest/gtest.h>
#include <objbase.h>

TEST(FirewallTest, EveryOperationNeedsInitialize)
{
    Utils::CFirewallHelper firewall;
    // Starts as true so that the check below proves the failing call itself wrote false.
    bool flag = true;
    EXPECT_EQ(Utils::FW_ERR_INITIALIZED, firewall.IsFirewallOn(flag));
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_EQ(Utils::FW_ERR_INITIALIZED, firewall.IsAppEnabled(L"C:\\OlvixClient.exe", flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(Utils::FW_ERR_INITIALIZED, firewall.AddApplication(L"C:\\OlvixClient.exe"));
}

TEST(FirewallTest, InitialisedHelperChecksItsArguments)
{
    // COM must be running on this thread before the helper is initialised; SUCCEEDED also accepts
    // a thread where it already was.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    Utils::CFirewallHelper firewall;
    const int initialised = firewall.Initialize();
    if (initialised != Utils::FW_NOERROR) {
        firewall.Uninitialize();
        GTEST_SKIP() << "no Windows Firewall on this system (code " << initialised << ")";
    }
    // A second Initialize gives the same code as a call made too early.
    EXPECT_EQ(Utils::FW_ERR_INITIALIZED, firewall.Initialize());

    bool on = false;
    const int state = firewall.IsFirewallOn(on);
    EXPECT_TRUE(state == Utils::FW_NOERROR || state == Utils::FW_ERR_FIREWALL_ENABLED) << state;

    bool enabled = true;
    EXPECT_EQ(Utils::FW_ERR_INVALID_PATH, firewall.IsAppEnabled(nullptr, enabled));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(Utils::FW_ERR_INVALID_PATH, firewall.AddApplication(nullptr));
    // Either code is accepted for an empty path.
    const int empty = firewall.IsAppEnabled(L"", enabled);
    EXPECT_TRUE(empty == Utils::FW_ERR_EMPTY_TEXT || empty == Utils::FW_ERR_AUTHORIZED_APPLICATIONS) << empty;
    firewall.Uninitialize();

    // Usable again after Uninitialize, like a new object.
    bool flag = true;
    EXPECT_EQ(Utils::FW_ERR_INITIALIZED, firewall.IsFirewallOn(flag));
}
