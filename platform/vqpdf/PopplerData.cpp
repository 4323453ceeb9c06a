/*
 * Finds the data folder beside the module that holds this code and turns its path into one that is
 * pure ASCII. Each step that fails yields an empty string, which callers must take as "no folder".
 */
#include "platform/vqpdf/PopplerData.h"

#include <windows.h>

namespace vqpdf {

namespace {

bool IsAscii(const std::wstring& text)
{
    for (wchar_t c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

std::wstring ModuleFolder()
{
    HMODULE module = nullptr;
    // Looking the module up by the address of a function in it finds this library even when the
    // process was started from another folder. The reference count is left alone, so there is
    // nothing to free.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&PopplerDataFolder), &module))
        return {};
    // Poppler reads its files through paths of at most MAX_PATH characters.
    wchar_t buffer[MAX_PATH];
    DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
    // A result of MAX_PATH means the name was cut off.
    if (length == 0 || length >= MAX_PATH)
        return {};
    const std::wstring path(buffer, length);
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

} // namespace

std::string PopplerDataFolder()
{
    const std::wstring folder = ModuleFolder() + L"\\poppler-data";
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return AsciiPath(folder);
}

std::string AsciiPath(const std::wstring& path)
{
    std::wstring usable = path;
    if (!IsAscii(usable)) {
        wchar_t shortPath[MAX_PATH];
        DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
        // When the buffer is too small the result is the size needed, not a length written, so it
        // must not reach assign.
        if (length == 0 || length >= MAX_PATH)
            return {};
        usable.assign(shortPath, length);
        if (!IsAscii(usable))
            return {};
    }
    // Narrowing character by character loses nothing, as only 0x20 to 0x7E get this far.
    return std::string(usable.begin(), usable.end());
}

} // namespace vqpdf
