#pragma once

// "runmode.ini" in the program folder chooses the deployment of the web service: section [run], keys
// `domain` (a custom service address, which wins), `mode` ("Online", "Dev", "Test" or "Omra", any case),
// `linkdomain` (the base of the web application pages) and `showmode` (how resource windows show
// themselves, 0 to 3). A missing file selects the production service and display mode 0.

#include <string>

// Reader of one INI file through the private-profile functions.
class IniFile {
public:
    explicit IniFile(const std::wstring& path);

    // The value, or "" when the file, the section or the key is missing.
    std::wstring ReadString(const wchar_t* section, const wchar_t* key) const;
    int ReadInt(const wchar_t* section, const wchar_t* key, int defaultValue) const;

private:
    std::wstring m_path;
    // A value can never be longer than the file itself.
    int m_bufferSize;
};

// Program folder + "runmode.ini".
std::wstring RunModeIniPath();

class RunModeConfig {
public:
    enum Mode : int {
        kOnline = 0,
        kDev = 1,
        kTest = 2,
        kOmra = 3,
        kCustomDomain = 4,
    };

    explicit RunModeConfig(int defaultMode = kOnline);

    // Reads the file beside the program.
    void Load();
    void Load(const std::wstring& path);

    int GetMode() const { return m_mode; }
    // Base of every route but the sign-in, without a trailing "/".
    std::string GetApiBase() const { return m_apiBase; }
    std::string GetLoginUrl() const { return m_loginUrl; }
    std::string GetLinkBase() const { return m_linkBase; }

private:
    int m_mode;
    int m_defaultMode;
    std::string m_apiBase;
    std::string m_loginUrl;
    std::string m_linkBase;
};

// The display mode of the resource windows, 0 to 3 (anything else in the file reads as 0). Read from
// the file once per process.
int GetShowMode();
