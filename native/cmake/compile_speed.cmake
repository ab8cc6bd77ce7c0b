# How the build keeps compile time down: on a two-core machine with an empty
# compiler cache the whole of `make test` has to fit CI's budget.
#
# 1. The compiler cache is keyed by paths relative to the source folder and
#    leaves the working folder out, so a clone in another folder (CI builds a
#    fresh clone) is served from the cache a previous clone filled. Only the
#    generated build_paths.cpp names absolute paths. The launcher
#    (ccache-launch.sh) sets this up and also keys clang's precompiled
#    headers by what went into them rather than by their bytes, which hold
#    the folder they were built in (see 3).
# 2. Debug information is line tables only (-g1): backtraces and sanitizer
#    reports keep their file names and lines, and full debug information would
#    nearly double the time of every compile. A Debug build keeps full debug
#    information for stepping through with variables.
# 3. With clang (the sanitizer build), precompiled headers for the heavy
#    headers every file includes (the standard library, JSON, Asio,
#    SQLCipher; GoogleTest in the tests): native/src/precompiled/. Clang
#    loads a precompiled header lazily, and it saves a fifth of that build
#    (5.6 against 7.1 minutes on two cores). GCC reads its whole precompiled
#    header (over 100 MB) into every compile, which took as long as parsing
#    the headers, so the GCC build goes without.
# 4. Sources are compiled eight at a time (see wendrosil_batched_sources):
#    the headers and the templates they instantiate (GoogleTest, JSON, Asio)
#    are then compiled once for eight files. For the tests this took a third
#    of the processor time of compiling the files one by one, for the core
#    about the same. The core's batches hold one module's files each. Two
#    files of a batch must not define the same helper in the same namespace
#    (an unnamed namespace is shared within a batch): a helper two files
#    need belongs in a header they share.
# 5. The tests themselves are compiled without optimisation (see
#    wendrosil_compile_tests_lightly): the code they test is the optimised
#    core, and GoogleTest's macros make large functions that take the
#    optimiser long for nothing.
# 6. LLVM's linker, where installed, links the large programs (the tests,
#    the sanitizer build's fuzz targets) several times faster than the
#    system's default linker.
find_program(CCACHE ccache)
if(CCACHE)
  set(WENDROSIL_CCACHE_LAUNCHER bash ${CMAKE_SOURCE_DIR}/native/cmake/ccache-launch.sh ${CMAKE_SOURCE_DIR})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${WENDROSIL_CCACHE_LAUNCHER})
  set(CMAKE_C_COMPILER_LAUNCHER ${WENDROSIL_CCACHE_LAUNCHER})
endif()

find_program(LLD ld.lld)
if(LLD)
  add_link_options(-fuse-ld=lld)
endif()

set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Without it clang writes the header's time into the precompiled header,
  # and the compiler cache could never serve a file that uses it.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# HEADER is given from the source folder (native/src/precompiled/core.hpp).
# It is named in angle brackets, found through the include path, so the
# generated cmake_pch.hxx holds no folder of this clone (see 1 above).
function(wendrosil_precompile_headers target header)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    string(REGEX REPLACE "^native/src/" "" from_include_path ${header})
    target_precompile_headers(${target} PRIVATE "<${from_include_path}>")
  endif()
endfunction()

# Writes one file per eight sources into BINARY_DIR/FOLDER, each including
# its sources by their path below native/src, and sets OUT to those files.
# CMake's own unity build includes sources by their absolute path, so every
# clone would write other batch files and miss the compiler cache; these are
# the same in every clone, and only rewritten when their list changes.
#   wendrosil_batched_sources(OUT FOLDER [BY_FOLDER] SOURCES...)
# BY_FOLDER keeps each source folder's files in batches of their own, so that
# adding a file rewrites only its own folder's batches (the others stay in the
# compiler cache), and files of one module, which share most headers, are
# compiled together.
function(wendrosil_batched_sources out folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "BY_FOLDER" "" "")
  set(batches "")
  set(content "")
  set(in_batch 0)
  set(last_folder "")
  foreach(source ${arg_UNPARSED_ARGUMENTS})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/native/src ${source})
    get_filename_component(source_folder ${relative} DIRECTORY)
    if(in_batch EQUAL 8 OR (arg_BY_FOLDER AND in_batch GREATER 0 AND NOT source_folder STREQUAL last_folder))
      _wendrosil_write_batch(batches ${folder} "${content}")
      set(content "")
      set(in_batch 0)
    endif()
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    set(last_folder ${source_folder})
  endforeach()
  if(in_batch GREATER 0)
    _wendrosil_write_batch(batches ${folder} "${content}")
  endif()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

# Appends BINARY_DIR/FOLDER/batch_<n>.cpp holding CONTENT to the list named LIST_NAME.
function(_wendrosil_write_batch list_name folder content)
  set(written ${${list_name}})
  list(LENGTH written number)
  set(batch ${CMAKE_BINARY_DIR}/${folder}/batch_${number}.cpp)
  file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
  list(APPEND written ${batch})
  set(${list_name} ${written} PARENT_SCOPE)
endfunction()

function(wendrosil_compile_tests_lightly target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()
