# The native tests as ctest tests: one per GoogleTest suite, each running that
# suite's tests in one process (every test still gets a fresh home, see
# native/src/testing/test_main.cpp). A process per test spent most of its time
# starting: the program links some two hundred shared libraries, which took a
# third of a second to load per process, over a second under the sanitizers.
#
# The suites are listed when ctest starts, from the built program, so a new
# test needs no CMake change. Each suite writes GoogleTest's JSON report into
# <build>/test-reports/, which scripts/sum-test-results.mjs counts test by test.
#
# PLAIN_BUILD_ONLY: the program's suites run in the plain build only (label
# "plain-only"), and a sanitizer build folder, which never builds it, lists
# none of them.
function(wendrosil_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PLAIN_BUILD_ONLY" "" "")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(list_file "${CMAKE_SOURCE_DIR}/native/cmake/test_suites_list.cmake")
  if(arg_PLAIN_BUILD_ONLY)
    set(include_list "set(plain_build_only TRUE)
if(EXISTS \"\${program}\" OR NOT \"${WENDROSIL_SANITIZE}\" STREQUAL \"ON\")
  include(\"${list_file}\")
endif()")
  else()
    set(include_list "set(plain_build_only FALSE)
include(\"${list_file}\")")
  endif()
  file(GENERATE OUTPUT ${script} CONTENT
"set(program \"$<TARGET_FILE:${target}>\")
set(reports \"${CMAKE_BINARY_DIR}/test-reports\")
${include_list}
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# A GoogleTest program of the given sources, compiled eight files at a time
# into BINARY_DIR/FOLDER, with its suites as ctest tests.
#   wendrosil_test_program(TARGET FOLDER [PLAIN_BUILD_ONLY] SOURCES...)
function(wendrosil_test_program target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "PLAIN_BUILD_ONLY" "" "")
  wendrosil_batched_sources(batches ${folder} ${arg_UNPARSED_ARGUMENTS})
  add_executable(${target} ${batches})
  target_link_libraries(${target} PRIVATE wendrosil_core wendrosil_build_paths GTest::gtest GTest::gmock)
  wendrosil_precompile_headers(${target} native/src/precompiled/tests.hpp)
  wendrosil_compile_tests_lightly(${target})
  add_dependencies(${target} wendrosil)
  if(arg_PLAIN_BUILD_ONLY)
    wendrosil_add_test_suites(${target} PLAIN_BUILD_ONLY)
  else()
    wendrosil_add_test_suites(${target})
  endif()
endfunction()
