# Gives a library's target a precompiled header without touching its sources: included after the library's
# project() call (CMAKE_PROJECT_INCLUDE), it waits until the whole source tree is read, then gives the target
# named in OLVIX_PRECOMPILE ("<target>;<language>;<header>") that header for its files of that language (C or
# CXX). Under mingw-w64 most of such a library's compile time goes to parsing <windows.h> (with the compiler's
# intrinsics on x86_64) and the standard headers in every file.
include_guard(GLOBAL)

function(_olvix_precompile)
  list(GET OLVIX_PRECOMPILE 0 target)
  list(GET OLVIX_PRECOMPILE 1 language)
  list(GET OLVIX_PRECOMPILE 2 header)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "no target ${target} to precompile ${header} for")
  endif()
  target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:${language}>:${header}>")
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _olvix_precompile)
