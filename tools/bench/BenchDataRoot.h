#pragma once

// A data root of the bench's own: while the object lives, the registry's cache root points at a folder
// of that name in the temporary folder, so the store and the material cache a bench fills are not the
// installation's. The earlier root is put back after.

#include <windows.h>

#include <cwchar>
#include <string>

namespace Bench {

class DataRoot {
public:
    explicit DataRoot(const wchar_t* name)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_root = std::wstring(temp) + name;
        CreateDirectoryW(m_root.c_str(), nullptr);
        DWORD size = sizeof(m_saved) - sizeof(wchar_t);
        m_hadRoot =
            RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_SZ, nullptr, m_saved, &size) == ERROR_SUCCESS;
        Set(m_root.c_str());
    }

    ~DataRoot()
    {
        if (m_hadRoot)
            Set(m_saved);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
    }

    DataRoot(const DataRoot&) = delete;
    DataRoot& operator=(const DataRoot&) = delete;

private:
    static constexpr wchar_t kKey[] = L"software\\Olvix\\";
    static constexpr wchar_t kValue[] = L"CacheRoot";

    static void Set(const wchar_t* root)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_SZ, root,
                        static_cast<DWORD>((wcslen(root) + 1) * sizeof(wchar_t)));
    }

    std::wstring m_root;
    wchar_t m_saved[2048] = {};
    bool m_hadRoot = false;
};

} // namespace Bench
