// The system headers most of the program's files include, compiled once per target (cmake/OlvixPrecompiled.cmake).
// Windows Sockets 2 comes before <windows.h>, which would otherwise bring the first version's declarations.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
