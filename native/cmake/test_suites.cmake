# The native tests as ctest tests: one per GoogleTest suite, each running that
# suite's tests in one process (every test still gets a fresh home, see
# native/src/testing/test_main.cpp). A process per test spent most of its time
# starting: the program links some two hundred shared libraries, which took a
# third of a second to load per process, over a second under the sanitizers.
#
# The suites are listed when ctest starts, from the built program, so a new
# test needs no CMake change. Each suite writes GoogleTest's JSON report into
# <build>/test-reports/, which scripts/sum-test-results.mjs counts test by test.
function(wendrosil_add_test_suites target)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${script} CONTENT
"set(program \"$<TARGET_FILE:${target}>\")
set(reports \"${CMAKE_CURRENT_BINARY_DIR}/test-reports\")
include(\"${CMAKE_SOURCE_DIR}/native/cmake/test_suites_list.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
