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
# Which build runs a suite, as labels for scripts/run-tests.sh. Each suite runs
# once: under the sanitizers, which check more than the plain build does,
# unless most of its time goes to processes the sanitizers don't look into:
# WebKit under the desktop window, the account server and PostgreSQL (the
# sanitizer build leaves wendrosil-server out), children killed on purpose.
# Those suites watch the clock as well, so they run in the plain build
# ("plain-only"), as does every suite of a program the sanitizer build
# doesn't build (`plain_build_only`). The random property test of three
# computers runs in both ("both-builds"): the plain build affords eight times
# as many seeds.
set(plain_only_suites "^(Window[A-Za-z]*Test|EmailWindowTest|PrintWindowJobTest|OnlineAccount|OnlineAccountShortTokens|OnlineAccountAddress|TwoServersOnePostgres|RealSyncServer|ConversionKill|AccountPasswordCheck|ProtectionSetUp|SnapshotFigures|UpdateCheck|UpdateRestart)$")
set(both_builds_suites "^ThreeComputers$")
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
    if(plain_build_only OR suite MATCHES "${plain_only_suites}")
      set_tests_properties("${suite}" PROPERTIES LABELS plain-only)
    elseif(suite MATCHES "${both_builds_suites}")
      set_tests_properties("${suite}" PROPERTIES LABELS both-builds)
    endif()
  endif()
endforeach()
