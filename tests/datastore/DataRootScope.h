#pragma once

// The registry's CacheRoot on a folder of the test program's own (made once, with user "u1"'s cache
// folders) while the object lives; the value before is put back afterwards. The process's store
// (CDbManager::GetInstance) is opened too: the cache reads materials from it.

#include <string>

namespace StoreTesting {

class DataRootScope {
public:
    DataRootScope();
    ~DataRootScope();
    DataRootScope(const DataRootScope&) = delete;
    DataRootScope& operator=(const DataRootScope&) = delete;

    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_hadValue = false;
    std::wstring m_savedValue;
};

} // namespace StoreTesting
