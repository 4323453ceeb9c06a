/*
 * Queries the Windows Firewall and authorises a program in it through the firewall's COM
 * interfaces. Initialize goes from the manager to the local policy to the current profile and
 * keeps just the profile, which the query and add operations need; without it they return
 * FW_ERR_INITIALIZED. AddApplication asks IsAppEnabled first and builds a new entry only when the
 * program is not enabled. Interfaces and strings obtained on the way sit in scope guards, so an
 * early return releases them.
 */
#include "foundation/Firewall.h"

#include <windows.h>
#include <netfw.h>
#include <oleauto.h>

namespace Utils {

namespace {

const CLSID kNetFwMgr = {0x304ce942, 0x6e39, 0x40d8, {0x94, 0x3a, 0xb9, 0x13, 0xc4, 0x0c, 0x9c, 0xd4}};
const CLSID kNetFwAuthorizedApplication = {
    0xec9846b3, 0x2762, 0x4a6b, {0xa2, 0x14, 0x6a, 0xcb, 0x60, 0x34, 0x62, 0xd2}};

const wchar_t kApplicationName[] = L"Olvix客户端";

// Releases a COM interface when the scope ends.
template<typename T> class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr()
    {
        if (m_ptr)
            m_ptr->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    // Passes the inner pointer to COM calls that fill it in. Use it only while the pointer is
    // null, as a value already held would be overwritten without a Release.
    T** operator&() { return &m_ptr; }
    T* operator->() const { return m_ptr; }
    T* get() const { return m_ptr; }
    T* release()
    {
        T* ptr = m_ptr;
        m_ptr = nullptr;
        return ptr;
    }

private:
    T* m_ptr = nullptr;
};

class Bstr {
public:
    // SysAllocString gives null for null text or when memory runs out, so users check get() before
    // passing it on; SysFreeString accepts null.
    explicit Bstr(const wchar_t* text) : m_text(SysAllocString(text)) { }
    ~Bstr() { SysFreeString(m_text); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const { return m_text; }

private:
    BSTR m_text;
};

} // namespace

CFirewallHelper::~CFirewallHelper()
{
    // Uninitialize leaves the pointer null, so the reference is released once either way.
    // CoUninitialize is not called here.
    if (m_profile)
        m_profile->Release();
}

int CFirewallHelper::Initialize()
{
    if (m_profile)
        return FW_ERR_INITIALIZED;
    ComPtr<INetFwMgr> manager;
    if (FAILED(CoCreateInstance(kNetFwMgr, nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwMgr),
                                reinterpret_cast<void**>(&manager))) ||
        !manager.get())
        return FW_ERR_CREATE_MANAGER;
    ComPtr<INetFwPolicy> policy;
    if (FAILED(manager->get_LocalPolicy(&policy)) || !policy.get())
        return FW_ERR_LOCAL_POLICY;
    ComPtr<INetFwProfile> profile;
    if (FAILED(policy->get_CurrentProfile(&profile)) || !profile.get())
        return FW_ERR_PROFILE;
    // Moves the reference to the member. With get() instead, the guard would release the profile
    // on return and leave m_profile dangling.
    m_profile = profile.release();
    return FW_NOERROR;
}

void CFirewallHelper::Uninitialize()
{
    // The profile goes before CoUninitialize, because an interface must not be used once COM has
    // been shut down on its thread.
    if (m_profile) {
        m_profile->Release();
        m_profile = nullptr;
    }
    // Runs even when no profile is held, so that a caller whose Initialize failed can still
    // balance its COM initialisation. A second call would take away one more COM reference.
    CoUninitialize();
}

int CFirewallHelper::IsFirewallOn(bool& on)
{
    on = false;
    if (!m_profile)
        return FW_ERR_INITIALIZED;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(m_profile->get_FirewallEnabled(&enabled)))
        return FW_ERR_FIREWALL_ENABLED;
    // VARIANT_TRUE is -1, so the value is compared with a VARIANT constant and not with C++ true.
    on = enabled != VARIANT_FALSE;
    return FW_NOERROR;
}

int CFirewallHelper::IsAppEnabled(const wchar_t* path, bool& enabled)
{
    enabled = false;
    if (!m_profile)
        return FW_ERR_INITIALIZED;
    if (!path)
        return FW_ERR_INVALID_PATH;
    ComPtr<INetFwAuthorizedApplications> applications;
    if (FAILED(m_profile->get_AuthorizedApplications(&applications)) || !applications.get())
        return FW_ERR_AUTHORIZED_APPLICATIONS;
    if (!*path)
        return FW_ERR_EMPTY_TEXT;
    Bstr image(path);
    if (!image.get())
        return FW_ERR_EMPTY_TEXT;
    ComPtr<INetFwAuthorizedApplication> application;
    if (FAILED(applications->Item(image.get(), &application)) || !application.get())
        return FW_NOERROR; // not listed
    VARIANT_BOOL on = VARIANT_FALSE;
    if (FAILED(application->get_Enabled(&on)))
        return FW_ERR_APP_ENABLED;
    enabled = on == VARIANT_TRUE;
    return FW_NOERROR;
}

int CFirewallHelper::AddApplication(const wchar_t* path)
{
    bool enabled = false;
    const int checked = IsAppEnabled(path, enabled);
    // An enabled program leaves here with FW_NOERROR, so adding it twice succeeds. Past this line
    // the profile is held and the path is neither null nor empty; an entry that is listed but
    // disabled also goes on to Add.
    if (checked != FW_NOERROR || enabled)
        return checked;

    ComPtr<INetFwAuthorizedApplications> applications;
    if (FAILED(m_profile->get_AuthorizedApplications(&applications)) || !applications.get())
        return FW_ERR_AUTHORIZED_APPLICATIONS;
    ComPtr<INetFwAuthorizedApplication> application;
    if (FAILED(CoCreateInstance(kNetFwAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(INetFwAuthorizedApplication), reinterpret_cast<void**>(&application))) ||
        !application.get())
        return FW_ERR_CREATE_APP_INSTANCE;
    Bstr image(path);
    if (!image.get())
        return FW_ERR_EMPTY_TEXT;
    if (FAILED(application->put_ProcessImageFileName(image.get())))
        return FW_ERR_PUT_IMAGE_NAME;
    Bstr name(kApplicationName);
    if (!name.get())
        return FW_ERR_EMPTY_TEXT;
    if (FAILED(application->put_Name(name.get())))
        return FW_ERR_PUT_NAME;
    if (FAILED(applications->Add(application.get())))
        return FW_ERR_ADD_TO_COLLECTION;
    return FW_NOERROR;
}

} // namespace Utils
