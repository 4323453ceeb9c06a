/*
 * Creates a uniquely named folder for a test, reads and writes whole files as raw bytes, and
 * deletes the tree in the destructor. The constructor settles the path once and the other methods
 * build on it, so files must be closed before the object goes: deletion ignores errors and would
 * leave an open file behind.
 */
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace TestSupport {

TempFolder::TempFolder()
{
    // Tells apart folders that one process makes within the same clock tick.
    static std::atomic<unsigned> counter{0};
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, base);
    for (;;) {
        m_path = std::wstring(base) + L"olvix-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(counter++);
        // Only a name already taken is worth another try. Any other error ends the loop too, with
        // a path that was not created, and Write then returns false.
        if (CreateDirectoryW(m_path.c_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
}

TempFolder::~TempFolder()
{
    RemoveTree(m_path);
}

std::wstring TempFolder::File(const std::wstring& name) const
{
    return m_path + L"\\" + name;
}

bool TempFolder::Write(const std::wstring& name, const std::string& contents) const
{
    HANDLE file =
        CreateFileW(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    size_t offset = 0;
    bool ok = true;
    while (ok && offset < contents.size()) {
        DWORD written = 0;
        // Pieces of at most 1 MiB keep the length within a DWORD. Empty contents skip the loop and
        // leave an empty file, which counts as written.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(contents.size() - offset, 1u << 20));
        ok = WriteFile(file, contents.data() + offset, chunk, &written, nullptr) && written > 0;
        offset += written;
    }
    CloseHandle(file);
    return ok;
}

std::string TempFolder::Read(const std::wstring& path)
{
    // Sharing for writing lets a test read a file, such as a log, that a writer still holds open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string contents;
    char buffer[64 * 1024];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        contents.append(buffer, read);
    CloseHandle(file);
    return contents;
}

void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // Following "." would recurse without end, and ".." would climb out of the tree.
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // DeleteFileW refuses a read-only file, so the attributes are reset first.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &data));
        // An open search keeps the directory in use, so it must be closed before the folder is
        // removed.
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

} // namespace TestSupport
