/*
 * Keeps the latest failure reason for each material in one table in memory, shared by all threads
 * behind a single lock and gone when the program ends.
 */
#include "datastore/DownloadFailures.h"

#include <map>
#include <mutex>

namespace {

struct FailureTable {
    std::mutex lock;
    std::map<std::string, std::wstring> reasons;
};

FailureTable& Table()
{
    // Built on the first call, which C++ guarantees happens once even when threads race for it.
    static FailureTable table;
    return table;
}

} // namespace

void NoteDownloadFailure(const std::string& materialId, const std::wstring& reason)
{
    FailureTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.reasons[materialId] = reason;
}

void ForgetDownloadFailure(const std::string& materialId)
{
    FailureTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.reasons.erase(materialId);
}

std::wstring DownloadFailureOf(const std::string& materialId)
{
    FailureTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.reasons.find(materialId);
    // Returned as a copy, made while the lock is still held.
    return found == table.reasons.end() ? std::wstring() : found->second;
}
