# Imported targets for the cross-built third-party libraries in OLVIX_DEPS_PREFIX (static builds).
if(NOT OLVIX_DEPS_PREFIX OR NOT EXISTS "${OLVIX_DEPS_PREFIX}/include")
  message(FATAL_ERROR "OLVIX_DEPS_PREFIX does not name the libraries' prefix; run scripts/setup first")
endif()

# olvix_import(<target> <library file> [DEFINES ...] [LINKS ...])
function(olvix_import target file)
  cmake_parse_arguments(I "" "" "DEFINES;LINKS" ${ARGN})
  set(path "${OLVIX_DEPS_PREFIX}/lib/${file}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "missing ${path}; run scripts/setup")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${path}"
    INTERFACE_INCLUDE_DIRECTORIES "${OLVIX_DEPS_PREFIX}/include"
    INTERFACE_COMPILE_DEFINITIONS "${I_DEFINES}"
    INTERFACE_LINK_LIBRARIES "${I_LINKS}")
endfunction()

olvix_import(Olvix::sqlite3 libsqlite3.a)
olvix_import(Olvix::jsoncpp libjsoncpp.a)
olvix_import(Olvix::libevent libevent.a LINKS ws2_32 iphlpapi shell32 advapi32 bcrypt)
olvix_import(Olvix::curl libcurl.a DEFINES CURL_STATICLIB
  LINKS z ws2_32 crypt32 bcrypt secur32 normaliz wldap32 advapi32)
olvix_import(Olvix::poco libPocoFoundation.a DEFINES POCO_STATIC POCO_NO_AUTOMATIC_LIBS
  LINKS iphlpapi ws2_32)
set_property(TARGET Olvix::poco APPEND PROPERTY
  INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/win-case-aliases")
olvix_import(Olvix::qrencode libqrencode.a)
olvix_import(Olvix::libxml2 libxml2.a DEFINES LIBXML_STATIC LINKS ws2_32)
set_property(TARGET Olvix::libxml2 APPEND PROPERTY
  INTERFACE_INCLUDE_DIRECTORIES "${OLVIX_DEPS_PREFIX}/include/libxml2")

# The document viewer's renderer: poppler's core and Splash, over FreeType. Poppler's headers include
# one another by their bare names, so their folder is on the path itself.
olvix_import(Olvix::freetype libfreetype.a)
set_property(TARGET Olvix::freetype APPEND PROPERTY
  INTERFACE_INCLUDE_DIRECTORIES "${OLVIX_DEPS_PREFIX}/include/freetype2")
olvix_import(Olvix::poppler libpoppler.a DEFINES POPPLER_PRIVATE_STATIC_DEFINE
  LINKS Olvix::freetype shell32 advapi32 gdi32)
set_property(TARGET Olvix::poppler APPEND PROPERTY
  INTERFACE_INCLUDE_DIRECTORIES "${OLVIX_DEPS_PREFIX}/include/poppler")

# Only the test programs link GoogleTest, and only the tree that builds them has it.
if(OLVIX_BUILD_TESTS)
  set(GTest_DIR "${OLVIX_DEPS_PREFIX}/lib/cmake/GTest")
  find_package(GTest CONFIG REQUIRED)
endif()
