# olvix_add_test(NAME <name> SOURCES <files...> LIBS <targets...>
#                [SHARDS <count>] [SERVICE] [DEVICES] [REGISTER <COM server target>]
#                [RESOURCE_LOCK <names...>] [TIMEOUT <seconds>] [COST <seconds>] [ALONE <files...>])
# One GoogleTest program, run by CTest under wine64 in a sandbox of its own (scripts/wine/sandbox: its
# own Wine prefix, program folder and, with SERVICE, stand-in web service), so that programs run side by
# side; DEVICES starts the device simulators there too. SHARDS splits it into that many CTest entries, <name>_<i>of<count>, each running every
# <count>-th case in a process and sandbox of its own (GoogleTest's sharding). REGISTER registers that
# COM server's DLL in each sandbox's prefix first. TIMEOUT (600 s unless given) is each entry's limit, so
# that a hung Wine process fails its entry instead of the whole run: ten times what an entry takes on a quiet
# machine at least, which a busy one does not reach (a program whose entry would need more is sharded). COST, the seconds one entry takes
# about, lets CTest start the long entries first on a fresh build folder, where it has no timings yet. ALONE
# names test files compiled each on its own rather than in a batch with others (CMAKE_UNITY_BUILD): test
# files keep short file-local names (fixtures, constants, helpers) that clash with another file's.
# Every program runs its cases in an order shuffled by this seed (GoogleTest writes it first), so that a case
# that leans on what an earlier one left shows; a failure is repeated with the seed its output names
# (cmake -DOLVIX_TEST_SEED=<seed>), another order tried with another.
set(OLVIX_TEST_SEED 72 CACHE STRING "GoogleTest's seed for the order of each test program's cases (1-99999)")

function(olvix_add_test)
  cmake_parse_arguments(T "SERVICE;DEVICES" "NAME;TIMEOUT;SHARDS;REGISTER;COST" "SOURCES;LIBS;RESOURCE_LOCK;ALONE" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_source_files_properties(${T_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} olvix_test_support GTest::gmock GTest::gtest)

  # The program is ended before CTest's own limit, so that what it printed is still shown; the sandbox's
  # set-up (a prefix clone, a service start, a registration), which a busy machine slows as much as the
  # program, comes out of that margin: a sixth of the limit.
  math(EXPR own_limit "${T_TIMEOUT} - ${T_TIMEOUT} / 6")
  set(environment "OLVIX_TEST_TIME_LIMIT=${own_limit}")
  if(T_SERVICE)
    list(APPEND environment "OLVIX_SANDBOX_SERVICE=1")
  endif()
  if(T_DEVICES)
    list(APPEND environment "OLVIX_SANDBOX_DEVICES=1")
  endif()
  if(T_REGISTER)
    add_dependencies(${T_NAME} ${T_REGISTER})
    string(REPLACE "/" "\\" server "Z:${CMAKE_BINARY_DIR}/bin/${T_REGISTER}.dll")
    list(APPEND environment "OLVIX_SANDBOX_REGISTER=${server}")
  endif()

  math(EXPR last "${T_SHARDS} - 1")
  foreach(index RANGE ${last})
    if(T_SHARDS EQUAL 1)
      set(entry ${T_NAME})
      set(entry_environment ${environment})
    else()
      math(EXPR number "${index} + 1")
      set(entry ${T_NAME}_${number}of${T_SHARDS})
      set(entry_environment ${environment} "GTEST_TOTAL_SHARDS=${T_SHARDS}" "GTEST_SHARD_INDEX=${index}")
    endif()
    add_test(NAME ${entry}
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine/sandbox ${CMAKE_BINARY_DIR} ${entry}
              $<TARGET_FILE:${T_NAME}> --gtest_color=no --gtest_shuffle --gtest_random_seed=${OLVIX_TEST_SEED})
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "${entry_environment}")
    if(T_COST)
      set_tests_properties(${entry} PROPERTIES COST ${T_COST})
    endif()
    if(T_RESOURCE_LOCK)
      set_tests_properties(${entry} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
    endif()
  endforeach()
endfunction()
