#include "foundation/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace Utils {

void EnsureCurlGlobalInit()
{
    static std::once_flag once;
    // The library stays initialised until the process ends: transfers may still run on worker threads
    // while static objects are destroyed, so there is no safe moment for curl_global_cleanup.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace Utils
