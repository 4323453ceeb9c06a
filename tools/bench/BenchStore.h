#pragma once

// The store benches each start from an empty store of their own.

#include "datastore/DbManager.h"
#include "foundation/StringUtils.h"

#include <cstdio>
#include <memory>
#include <string>

namespace Bench {

// A store on a new data file at `path` (a file left there by an earlier run is deleted first); null, with
// the reason on standard error, when it cannot be opened.
inline std::unique_ptr<CDbManager> OpenFreshStore(const std::wstring& path)
{
    DeleteFileW(path.c_str());
    auto store = std::make_unique<CDbManager>(path);
    if (store->IsOpened())
        return store;
    std::fprintf(stderr, "store not opened: %s\n", Utils::WideToUtf8(store->GetLastErrorText()).c_str());
    return nullptr;
}

} // namespace Bench
