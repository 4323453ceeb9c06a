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
# program's elsewhere.
function(olvix_precompile_headers)
  olvix_targets_below("${CMAKE_SOURCE_DIR}" targets)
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
    set(header "${CMAKE_SOURCE_DIR}/cmake/precompiled/program.h")
    if(dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
      set(header "${CMAKE_SOURCE_DIR}/cmake/precompiled/tests.h")
    endif()
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
endfunction()
