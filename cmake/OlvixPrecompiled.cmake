# Precompiled headers. Under mingw-w64 most of a file's compile time goes to the system headers nearly every
# file includes: <windows.h> (which brings the compiler's intrinsics headers with it), the standard library
# and, in the tests, GoogleTest. Each C++ target of several files compiles them once, as a precompiled header
# of its own (a precompiled header serves only files compiled with its target's flags).

# Targets of fewer C++ files than this pay more for their precompiled header than it saves them.
set(OLVIX_PRECOMPILE_MIN_FILES 3)

function(olvix_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    olvix_targets_below("${subdir}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every C++ target under the source tree its precompiled header: the tests' one under tests/, the
# program's elsewhere. Each header is compiled once, by a target of its own that nothing else depends on
# (olvix_precompiled_<group>), and the group's targets reuse it. GCC takes a precompiled header only with
# the flags it was made with (else it reads the header as text and -Winvalid-pch says so): the owner has the
# group's flags, and the definitions the targets' libraries add (CURL_STATICLIB, POCO_STATIC, ...) concern
# no header it holds.
function(olvix_precompile_headers)
  olvix_targets_below("${CMAKE_SOURCE_DIR}" targets)
  set(program_targets)
  set(tests_targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources files)
    if(files LESS OLVIX_PRECOMPILE_MIN_FILES)
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    if(dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
      list(APPEND tests_targets ${target})
    else()
      list(APPEND program_targets ${target})
    endif()
  endforeach()

  foreach(group program tests)
    if(NOT ${group}_targets)
      continue()
    endif()
    set(owner olvix_precompiled_${group})
    set(source "${CMAKE_BINARY_DIR}/precompiled/${group}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Compiles the ${group}' precompiled header.\n")
    add_library(${owner} OBJECT "${source}")
    target_precompile_headers(${owner} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/precompiled/${group}.h>")
    foreach(target IN LISTS ${group}_targets)
      target_precompile_headers(${target} REUSE_FROM ${owner})
    endforeach()
  endforeach()
  # The tests' code is compiled as tests/CMakeLists.txt says, with GoogleTest's headers and settings.
  if(TARGET olvix_precompiled_tests)
    target_compile_options(olvix_precompiled_tests PRIVATE -O0)
    target_link_libraries(olvix_precompiled_tests PRIVATE GTest::gtest)
  endif()
endfunction()
