#pragma once

#include <windows.h>

#include <string>

namespace Utils {

// Walks down a registry path one subkey at a time: each operation opens (or creates) its subkey under
// the key opened last (the root when none is) and pushes it. Values are read and written by the caller
// on Top(). The keys opened are closed, from the top down, when the helper is destroyed; the root is
// never closed.
class CRegHelper {
public:
    static constexpr int kMaxKeys = 30;

    explicit CRegHelper(HKEY root);
    virtual ~CRegHelper();

    CRegHelper(const CRegHelper&) = delete;
    CRegHelper& operator=(const CRegHelper&) = delete;

    // Each returns false, with nothing pushed, when the key cannot be opened or created or when
    // kMaxKeys keys are already open (the registry is then not asked at all).
    virtual bool Open(const std::wstring& subkey); // all access
    virtual bool OpenRead(const std::wstring& subkey); // query values only
    virtual bool Create(const std::wstring& subkey); // opened when it already exists
    virtual bool OpenOrCreate(const std::wstring& subkey);

    HKEY Top() const { return m_count > 0 ? m_keys[m_count - 1] : m_root; }
    int OpenCount() const { return m_count; }

    // Reads a REG_SZ or REG_EXPAND_SZ value of Top() whole, whatever its length (no expansion).
    // False when there is no such text value.
    bool ReadString(const wchar_t* name, std::wstring& value) const;

    // Writes a REG_SZ value of Top() holding the text and its terminating zero.
    bool WriteString(const wchar_t* name, const std::wstring& value) const;

private:
    bool OpenWithAccess(const std::wstring& subkey, REGSAM access);
    void Push(HKEY key) { m_keys[m_count++] = key; }

    HKEY m_root;
    HKEY m_keys[kMaxKeys] = {};
    int m_count = 0;
};

} // namespace Utils
