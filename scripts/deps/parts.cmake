# Builds a library's target from only the files whose objects the program's links take: the target named in
# OLVIX_PARTS ("<target>;<parts file>") keeps, of its C and C++ files, those whose object the parts file
# names (scripts/deps/record-parts writes it: one archive member a line, "<file name>.obj"). Its other files
# (headers, resources) stay. The archive then holds just what a link of the program would take from the whole
# one, so the program is linked from the same objects.
include_guard(GLOBAL)

function(_olvix_keep_parts)
  list(GET OLVIX_PARTS 0 target)
  list(GET OLVIX_PARTS 1 parts_file)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "no target ${target} to build the parts of ${parts_file} for")
  endif()
  file(STRINGS "${parts_file}" members REGEX "^[^#]")
  list(TRANSFORM members REPLACE "\\.obj$" "")
  get_target_property(sources ${target} SOURCES)
  set(kept)
  set(found)
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME)
    # Not if(IN_LIST): an older library's policies may not know it.
    list(FIND members "${name}" index)
    if(NOT name MATCHES "\\.(c|cc|cpp|cxx)$")
      list(APPEND kept "${source}")
    elseif(NOT index EQUAL -1)
      list(APPEND kept "${source}")
      list(APPEND found "${name}")
    endif()
  endforeach()
  # A member the target has no file for means the parts were recorded from another version of the library.
  if(found)
    list(REMOVE_ITEM members ${found})
  endif()
  if(members)
    message(FATAL_ERROR "${target} has no files for ${members} of ${parts_file}; record the parts again")
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES "${kept}")
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _olvix_keep_parts)
