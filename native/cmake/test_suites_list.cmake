# Run by ctest (through the file wendrosil_add_test_suites writes): adds one
# test per GoogleTest suite of `program`, whose reports go into `reports`.
get_filename_component(program_name "${program}" NAME)
if(NOT EXISTS "${program}")
  add_test(${program_name}_not_built "${program}")
  return()
endif()
execute_process(COMMAND "${program}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  # Listing failed: one test that runs the program, so the failure shows.
  add_test(${program_name}_listing "${program}" --gtest_list_tests)
  return()
endif()
# Which build runs a suite, as labels for scripts/run-tests.sh. Each suite runs
# once: under the sanitizers, which check more than the plain build does,
# unless its program runs in the plain build only (`plain_build_only`: the
# tests whose time goes into processes the sanitizers don't look into, and the
# account server's). The random property test of three computers runs in both
# ("both-builds"): the plain build affords eight times as many seeds.
set(both_builds_suites "^ThreeComputers$")
# Parameter comments may hold semicolons, CMake's list separator.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends its name with a dot;
  # its tests' lines are indented below it.
  if(line MATCHES "^([^ ][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    # A suite in two programs runs from the first that lists it.
    # (list(FIND): ctest reads this file under CMake's old policies.)
    list(FIND wendrosil_listed_suites "${suite}" listed)
    if(NOT listed EQUAL -1)
      continue()
    endif()
    list(APPEND wendrosil_listed_suites "${suite}")
    string(REPLACE "/" "_" report "${suite}")
    add_test("${suite}" "${program}" "--gtest_filter=${suite}.*" "--gtest_output=json:${reports}/${report}.json")
    # A whole suite under the sanitizers on a two-core machine.
    set_tests_properties("${suite}" PROPERTIES TIMEOUT 1500)
    if(suite MATCHES "${both_builds_suites}")
      set_tests_properties("${suite}" PROPERTIES LABELS both-builds)
    elseif(plain_build_only)
      set_tests_properties("${suite}" PROPERTIES LABELS plain-only)
    endif()
  endif()
endforeach()
