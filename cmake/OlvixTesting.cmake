# olvix_add_test(NAME <name> SOURCES <files...> LIBS <targets...>
#                [RESOURCE_LOCK <names...>] [TIMEOUT <seconds>])
# One GoogleTest program, run by CTest under wine64 with a time limit, so that a hung Wine process
# fails its test instead of the whole run.
function(olvix_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;RESOURCE_LOCK" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} olvix_test_support GTest::gmock GTest::gtest)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  # The program is ended a little before CTest's own limit, so that what it printed is still shown.
  math(EXPR own_limit "${T_TIMEOUT} - 10")
  set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "OLVIX_TEST_TIME_LIMIT=${own_limit}")
  if(T_RESOURCE_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()
