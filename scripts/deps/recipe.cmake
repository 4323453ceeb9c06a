# Included after a library's project() call (CMAKE_PROJECT_INCLUDE): what its recipe asks of the library's
# targets, without touching its sources.
if(OLVIX_PRECOMPILE)
  include("${CMAKE_CURRENT_LIST_DIR}/precompile.cmake")
endif()
if(OLVIX_PARTS)
  include("${CMAKE_CURRENT_LIST_DIR}/parts.cmake")
endif()
