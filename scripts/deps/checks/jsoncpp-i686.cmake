# Written by scripts/deps/record-checks for jsoncpp on i686: the results of its configure checks.
set(HAVE_CLOCALE "1" CACHE INTERNAL "")
set(HAVE_DECIMAL_POINT "1" CACHE INTERNAL "")
set(HAVE_LCONV_SIZE "TRUE" CACHE INTERNAL "")
set(HAVE_LOCALECONV "1" CACHE INTERNAL "")
set(HAVE_STDDEF_H "1" CACHE INTERNAL "")
set(HAVE_STDINT_H "1" CACHE INTERNAL "")
set(HAVE_SYS_TYPES_H "1" CACHE INTERNAL "")
set(LCONV_SIZE "80" CACHE INTERNAL "")
