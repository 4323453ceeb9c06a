# Cross-compiling for Windows with Debian's mingw-w64 (POSIX thread model).
# OLVIX_ARCH selects the target: i686 (the shipped program) or x86_64 (the tree the tests run under wine64).
# OLVIX_DEPS_PREFIX, when set, is the prefix of the cross-built third-party libraries for that target.

if(NOT OLVIX_ARCH)
  set(OLVIX_ARCH "$ENV{OLVIX_ARCH}")
endif()
if(NOT OLVIX_ARCH)
  set(OLVIX_ARCH x86_64)
endif()
if(NOT OLVIX_DEPS_PREFIX)
  set(OLVIX_DEPS_PREFIX "$ENV{OLVIX_DEPS_PREFIX}")
endif()
# try_compile projects see only the variables listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OLVIX_ARCH OLVIX_DEPS_PREFIX)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${OLVIX_ARCH})
set(_triple ${OLVIX_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_MC_COMPILER ${_triple}-windmc)
set(CMAKE_AR ${_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${OLVIX_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No MinGW runtime DLLs to ship or to find under wine: link the C++ runtime and winpthread statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
