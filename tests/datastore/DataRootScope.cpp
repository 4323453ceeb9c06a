#include "tests/datastore/DataRootScope.h"

#include "datastore/CacheFolders.h"
#include "datastore/DataRoot.h"
#include "datastore/DbManager.h"
#include "tests/support/TempFolder.h"

#include <windows.h>

namespace StoreTesting {

DataRootScope::DataRootScope()
{
    // The store and the cache folders outlive any one test: so does their folder.
    static TestSupport::TempFolder root;
    m_hadValue = ReadCacheRootValue(m_savedValue);
    WriteCacheRootValue(root.Path());
    static CCacheUtil folders("u1");
    // A sign-in of another test may have moved the cache folders since.
    folders.Init();
    m_ok = folders.IsOk() && CDbManager::GetInstance()->IsOpened();
}

DataRootScope::~DataRootScope()
{
    if (m_hadValue)
        WriteCacheRootValue(m_savedValue);
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, L"software\\Olvix\\", L"CacheRoot");
}

} // namespace StoreTesting
