/* Precompiled for libcurl (scripts/deps/precompile.cmake): curl's own set-up header, which each of its files
   includes first and which brings <winsock2.h> and <windows.h> with it. */
#include "curl_setup.h"
