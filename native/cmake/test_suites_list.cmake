# Run by ctest (through the file wendrosil_add_test_suites writes): adds one
# test per GoogleTest suite of `program`, whose reports go into `reports`.
if(NOT EXISTS "${program}")
  add_test(native_tests_not_built "${program}")
  return()
endif()
execute_process(COMMAND "${program}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  # Listing failed: one test that runs the program, so the failure shows.
  add_test(native_tests_listing "${program}" --gtest_list_tests)
  return()
endif()
# Parameter comments may hold semicolons, CMake's list separator.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends its name with a dot;
  # its tests' lines are indented below it.
  if(line MATCHES "^([^ ][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(REPLACE "/" "_" report "${suite}")
    add_test("${suite}" "${program}" "--gtest_filter=${suite}.*" "--gtest_output=json:${reports}/${report}.json")
    # A whole suite under the sanitizers on a two-core machine.
    set_tests_properties("${suite}" PROPERTIES TIMEOUT 1500)
  endif()
endforeach()
