# The build-and-test loop: ccache when present, test code compiled for speed of building, and one
# ctest entry per test binary (or a few shards) instead of one process per case.

# ccache makes a rebuild from an empty build directory a matter of seconds. Paths under the source
# tree are hashed relative to it, and the working directory is left out of the hash of debug
# builds, so a fresh clone elsewhere reuses the cache too (its debug info then names the directory
# of the first build). Depend mode takes the included files from the compiler's own dependency
# output instead of running the preprocessor a second time, so a cache miss costs nothing extra.
# Set before any target exists: targets take the launcher when created.
option(QV_CCACHE "Compile through ccache when it is installed" ON)
if(QV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QV_CCACHE_PROGRAM ccache)
  if(QV_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
        "${QV_CCACHE_PROGRAM}")
  endif()
endif()

# Unity batches: a few source files compiled as one translation unit. Each test file parses the
# gtest and JSON headers again and instantiates the same templates again, which was most of the
# test code's build time (under the sanitizers, where code generation is dearest, most of all).
# Every test file keeps its helpers in a namespace named after the file, so files never collide.
# Twelve files a batch keeps a one-file edit affordable, and gives a two-core machine several
# units to build side by side instead of one long unit at the end of the build.
set(QV_UNITY_BATCH 12)
#
# The batch files include the sources by their path below the source tree, so every clone hashes
# the same for ccache; CMake's own unity build writes absolute paths into them, and a fresh clone
# elsewhere then missed the cache for every batch. A source marked SKIP_UNITY_BUILD_INCLUSION is
# compiled on its own, as usual. Call this after marking.
function(qv_unity target)
  get_target_property(sources ${target} SOURCES)
  set(batches "")
  set(text "")
  set(count 0)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_source_file_property(alone "${path}" SKIP_UNITY_BUILD_INCLUSION)
    if(NOT path MATCHES "\\.cpp$" OR alone)
      continue()
    endif()
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    string(APPEND text "#include \"${relative}\"\n")
    set_source_files_properties("${path}" PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR count "${count} + 1")
    if(QV_UNITY_BATCH GREATER 0 AND count EQUAL QV_UNITY_BATCH)
      list(LENGTH batches index)
      set(batch "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp")
      file(CONFIGURE OUTPUT "${batch}" CONTENT "${text}")  # rewritten only when it changes
      list(APPEND batches "${batch}")
      set(text "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    list(LENGTH batches index)
    set(batch "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp")
    file(CONFIGURE OUTPUT "${batch}" CONTENT "${text}")
    list(APPEND batches "${batch}")
  endif()
  # Batches left from a larger file count would only confuse a reader of the build tree.
  file(GLOB stale "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_*.cpp")
  list(REMOVE_ITEM stale ${batches})
  if(stale)
    file(REMOVE ${stale})
  endif()
  target_sources(${target} PRIVATE ${batches})
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
endfunction()

# Test code is checked, not timed: unoptimised, its large case tables compile in about half the
# -O3 time (and three quarters of the -O1 time), while the product code it links keeps the build
# type's optimisation, so the release tests still test the product as it ships.
#
# In the sanitizer tree the test code itself is not instrumented: the product code it calls is,
# and the sanitizers' runtime is linked into every test binary, so every fault in the product is
# still caught where it happens. Instrumenting the test code too made it compile in about twice
# the time, for checks on the tests' own code only.
function(qv_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
  if(QV_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=address,undefined)
    # What the compiler would say of instrumented code, for tests that cannot run beside the
    # sanitizers (an address-space limit, a peak-memory figure).
    target_compile_definitions(${target} PRIVATE QV_SANITIZED_PRODUCT=1)
  endif()
  qv_unity(${target})
endfunction()

# qv_add_gtest(<target> [SHARDS n] [COST c] [PROPERTIES ...]): the binary as one ctest entry, or as n
# entries that each run every n-th case (gtest's own sharding), so ctest -j keeps the cores busy.
# COST: about how many seconds an entry takes; ctest starts the dearest first, so a long entry
# does not start last and hold up the end (a fresh tree has no timings of its own yet).
# gtest prints every case it runs and lists the failed ones at the end, and ctest shows that output
# for a failed entry, so a failure is still named by its case.
function(qv_add_gtest target)
  cmake_parse_arguments(arg "" "SHARDS;COST" "PROPERTIES" ${ARGN})
  if(NOT arg_COST)
    set(arg_COST 0)
  endif()
  if(NOT arg_SHARDS)
    set(arg_SHARDS 1)
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  foreach(i RANGE ${last})
    set(name ${target})
    if(arg_SHARDS GREATER 1)
      set(name ${target}.${i})
    endif()
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${i}"
      COST ${arg_COST}
      ${arg_PROPERTIES})
  endforeach()
endfunction()
