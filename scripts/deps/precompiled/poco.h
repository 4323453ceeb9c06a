// Precompiled for Poco's Foundation (scripts/deps/precompile.cmake): each of its files includes this first,
// and it brings <windows.h> and the standard headers with it.
#include "Poco/Foundation.h"
