/* Some libraries include this header with capitals; mingw-w64 spells it in lower case. */
#include <ws2tcpip.h>
