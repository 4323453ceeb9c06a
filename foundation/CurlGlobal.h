#pragma once

namespace Utils {

// libcurl's global set-up is not thread-safe and must run before any handle is made. Every entry into
// libcurl calls this first; the set-up runs once, on whichever thread gets there first, and the others
// wait for it to finish.
void EnsureCurlGlobalInit();

} // namespace Utils
