/*
 * Gives the handlers the content of a received part, as a copied string or as a file on disk, and
 * finds parts by name in the list.
 */
#include "classroomserver/PostDataItem.h"

#include "foundation/StringUtils.h"

#include <windows.h>

#include <algorithm>

std::string PostDataItem::GetText() const
{
    if (!isText || data == nullptr)
        return std::string();
    return std::string(data, length);
}

bool PostDataItem::SaveToFile(const std::string& utf8Path) const
{
    if (isText)
        return false;
    const std::wstring path = Utils::Utf8ToWide(utf8Path);
    if (path.empty())
        return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool written = true;
    size_t offset = 0;
    while (written && offset < length) {
        // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 MiB: 2.5 MiB
        // takes three writes. A short write counts as a failure, and what was written stays on
        // disk.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length - offset, 1u << 20));
        DWORD done = 0;
        written = WriteFile(file, data + offset, chunk, &done, nullptr) && done == chunk;
        offset += done;
    }
    CloseHandle(file);
    if (!written)
        OutputDebugStringW((L"PostDataItem: writing failed: " + path + L"\n").c_str());
    return written;
}

std::string FindPostPartText(const std::string& name, const PostPartList& parts)
{
    for (const auto& part : parts) {
        if (part->name == name)
            return part->GetText();
    }
    return std::string();
}

std::string FindCmdPart(const PostPartList& parts)
{
    for (const auto& part : parts) {
        // Unlike FindPostPartText, which stops at the first match by name, this passes over a file
        // part named cmd and looks on.
        if (part->isText && part->name == "cmd")
            return part->GetText();
    }
    return std::string();
}
