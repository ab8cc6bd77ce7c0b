# The sanitizer build: a build folder of its own, configured with Debian's clang
# and -DWENDROSIL_SANITIZE=ON (see the Makefile). The core, the program and the
# native tests are built with AddressSanitizer and UndefinedBehaviorSanitizer;
# a finding stops the process, so the test that met it fails. The core also
# carries libFuzzer's coverage hooks, so the fuzz targets link against it.
#
# Fuzz targets: any native/src/**/<name>_fuzz.cpp that defines
# LLVMFuzzerTestOneInput becomes the executable <name>_fuzz, linked with
# -fsanitize=fuzzer,address,undefined against that core. Its seed corpus is
# written at build time into <build>/fuzz/<name>_fuzz/seeds by the script beside
# it, <name>_fuzz.seeds.mjs (run as `node <script> <folder>`); a target without
# one starts from an empty corpus. Adding a target is adding those files.
option(WENDROSIL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer, plus the fuzz targets" OFF)

set(WENDROSIL_FUZZ_TARGETS "")
if(WENDROSIL_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The sanitizer build needs clang (-DCMAKE_CXX_COMPILER=clang++).")
  endif()
  # Without optimisation: the core then compiles in half the time it takes
  # at -O1 (on a two-core machine with an empty compiler cache this build is
  # the longest part of `make test`), and the tests' run takes about a sixth
  # longer, mostly in the few tests that push tens of megabytes through
  # byte-by-byte parsers. Reports are as exact as they get.
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O0 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O0 -g1 -DNDEBUG")
  set(SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${SANITIZERS})
  add_link_options(${SANITIZERS})
endif()

# Called once the core library exists.
function(wendrosil_fuzz_targets core)
  if(NOT WENDROSIL_SANITIZE)
    return()
  endif()
  target_compile_options(${core} PRIVATE -fsanitize=fuzzer-no-link)
  file(GLOB_RECURSE FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/native/src/*_fuzz.cpp)
  set(all_seeds "")
  foreach(source ${FUZZ_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    # Compiled as the core is (libFuzzer linked in only at the end), so that
    # the target can use the core's precompiled header.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${core})
    get_target_property(core_header ${core} PRECOMPILE_HEADERS)
    if(core_header)
      target_precompile_headers(${name} REUSE_FROM ${core})
    endif()
    set(seeds ${CMAKE_BINARY_DIR}/fuzz/${name}/seeds)
    string(REPLACE "_fuzz.cpp" "_fuzz.seeds.mjs" script ${source})
    if(EXISTS ${script})
      add_custom_command(OUTPUT ${seeds}/.made
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${seeds}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds}
        COMMAND node ${script} ${seeds}
        COMMAND ${CMAKE_COMMAND} -E touch ${seeds}/.made
        DEPENDS ${script}
        COMMENT "Writing the seed corpus of ${name}")
    else()
      add_custom_command(OUTPUT ${seeds}/.made
        COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds}
        COMMAND ${CMAKE_COMMAND} -E touch ${seeds}/.made)
    endif()
    list(APPEND all_seeds ${seeds}/.made)
    list(APPEND targets ${name})
  endforeach()
  add_custom_target(fuzz_targets DEPENDS ${targets} ${all_seeds})
  # The list the fuzz runner reads: one target name per line.
  list(JOIN targets "\n" lines)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${lines}\n")
endfunction()
