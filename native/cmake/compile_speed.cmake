# How the build keeps compile time down: on a two-core machine with an empty
# compiler cache the whole of `make test` has to fit CI's budget.
#
# 1. The compiler cache is keyed by paths relative to the source folder and
#    leaves the working folder out, so a clone in another folder (CI builds a
#    fresh clone) is served from the cache a previous clone filled. Only the
#    generated build_paths.cpp names absolute paths. The sloppiness settings
#    are the ones the cache needs to serve files built with a precompiled
#    header.
# 2. Debug information is line tables only (-g1): backtraces and sanitizer
#    reports keep their file names and lines, and full debug information would
#    nearly double the time of every compile. A Debug build keeps full debug
#    information for stepping through with variables.
# 3. With clang (the sanitizer build), precompiled headers for the heavy
#    headers every file includes (the standard library, JSON, Asio,
#    SQLCipher; GoogleTest in the tests): native/src/precompiled/. Clang
#    loads a precompiled header lazily, and it saves a good part of each
#    compile there. GCC reads its whole precompiled header (over 100 MB)
#    into every compile, which took as long as parsing the headers, so the
#    GCC build goes without.
# 4. The native tests are compiled eight files at a time (see
#    wendrosil_batched_sources): the headers and the templates they
#    instantiate (GoogleTest, JSON) are then compiled once for eight files,
#    which took a third of the processor time of compiling the same files one
#    by one. Two test files of a batch must not define the same helper in the
#    same namespace (an unnamed namespace is shared within a batch).
# 5. The tests themselves are compiled at -O1 (see wendrosil_compile_tests_lightly):
#    the code they test is the optimised core, and GoogleTest's macros make
#    large functions that take the optimiser long for nothing.
find_program(CCACHE ccache)
if(CCACHE)
  set(WENDROSIL_CCACHE_LAUNCHER
    env
    "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}"
    CCACHE_NOHASHDIR=true
    CCACHE_INODECACHE=true
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${WENDROSIL_CCACHE_LAUNCHER})
  set(CMAKE_C_COMPILER_LAUNCHER ${WENDROSIL_CCACHE_LAUNCHER})
endif()

set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Without it clang writes the header's time into the precompiled header,
  # and the compiler cache could never serve a file that uses it.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

function(wendrosil_precompile_headers target header)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${target} PRIVATE ${header})
  endif()
endfunction()

# Writes one file per eight sources into BINARY_DIR/FOLDER, each including
# its sources by their path below native/src, and sets OUT to those files.
# CMake's own unity build includes sources by their absolute path, so every
# clone would write other batch files and miss the compiler cache; these are
# the same in every clone, and only rewritten when their list changes.
function(wendrosil_batched_sources out folder)
  set(batches "")
  set(content "")
  set(in_batch 0)
  set(number 0)
  foreach(source ${ARGN})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/native/src ${source})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL 8)
      set(batch ${CMAKE_BINARY_DIR}/${folder}/batch_${number}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
      list(APPEND batches ${batch})
      math(EXPR number "${number} + 1")
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    set(batch ${CMAKE_BINARY_DIR}/${folder}/batch_${number}.cpp)
    file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
    list(APPEND batches ${batch})
  endif()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

function(wendrosil_compile_tests_lightly target)
  target_compile_options(${target} PRIVATE -O1)
endfunction()
