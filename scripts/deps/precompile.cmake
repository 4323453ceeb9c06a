# Gives a library's targets a precompiled header without touching its sources: included after the library's
# project() call (CMAKE_PROJECT_INCLUDE), it waits until the whole source tree is read, then gives each target
# named in OLVIX_PRECOMPILE ("<target>=<header>", a list) that header for its C++ files. Under mingw-w64 most
# of such a library's compile time goes to parsing <windows.h> and the standard headers in every file.
include_guard(GLOBAL)

function(_olvix_precompile)
  foreach(entry IN LISTS OLVIX_PRECOMPILE)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 header)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "no target ${target} to precompile ${header} for")
    endif()
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _olvix_precompile)
