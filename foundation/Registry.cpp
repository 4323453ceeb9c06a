/*
 * Keeps a stack of open registry keys, each opened relative to the one below it, and reads or
 * writes text values on the key at the top. Open, OpenRead and Create all check the depth, ask the
 * registry and push the new key; a failure leaves the stack as it was. The destructor unwinds the
 * stack.
 */
#include "foundation/Registry.h"

#include <vector>

namespace Utils {

CRegHelper::CRegHelper(HKEY root) : m_root(root)
{
}

CRegHelper::~CRegHelper()
{
    while (m_count > 0)
        RegCloseKey(m_keys[--m_count]);
}

bool CRegHelper::OpenWithAccess(const std::wstring& subkey, REGSAM access)
{
    if (m_count >= kMaxKeys)
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(Top(), subkey.c_str(), 0, access, &key) != ERROR_SUCCESS)
        return false;
    Push(key);
    return true;
}

bool CRegHelper::Open(const std::wstring& subkey)
{
    return OpenWithAccess(subkey, KEY_ALL_ACCESS);
}

bool CRegHelper::OpenRead(const std::wstring& subkey)
{
    return OpenWithAccess(subkey, KEY_QUERY_VALUE);
}

bool CRegHelper::Create(const std::wstring& subkey)
{
    if (m_count >= kMaxKeys)
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExW(Top(), subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    Push(key);
    return true;
}

bool CRegHelper::OpenOrCreate(const std::wstring& subkey)
{
    // Any failure of Open leads to Create, not just a missing key; at full depth both refuse.
    return Open(subkey) || Create(subkey);
}

bool CRegHelper::ReadString(const wchar_t* name, std::wstring& value) const
{
    // The value may change size between the two calls; ask again until it fits.
    std::vector<BYTE> buffer;
    // The first pass, with an empty buffer, learns the size and the second reads the value, which
    // leaves two passes for a value that grows in between.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(buffer.size());
        const LONG status =
            RegQueryValueExW(Top(), name, nullptr, &type, buffer.empty() ? nullptr : buffer.data(), &size);
        if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && buffer.size() < size)) {
            buffer.resize(size + sizeof(wchar_t));
            continue;
        }
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return false;
        // The stored text may or may not carry its terminating zero; either way it ends at the first.
        const auto* text = reinterpret_cast<const wchar_t*>(buffer.data());
        // Whole characters count: an odd last byte is dropped, so 7 bytes give 3 characters.
        size_t length = size / sizeof(wchar_t);
        size_t end = 0;
        while (end < length && text[end] != L'\0')
            ++end;
        value.assign(text, end);
        return true;
    }
    return false;
}

bool CRegHelper::WriteString(const wchar_t* name, const std::wstring& value) const
{
    // In bytes, with the terminating zero: "abc" takes (3 + 1) * 2 = 8.
    const DWORD size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(Top(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), size) == ERROR_SUCCESS;
}

} // namespace Utils
