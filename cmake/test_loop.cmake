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
        CCACHE_SLOPPINESS=pch_defines,time_macros
        "${QV_CCACHE_PROGRAM}")
  endif()
endif()

# Test code is checked, not timed: unoptimised, its large case tables compile in about half the
# -O3 time (and three quarters of the -O1 time), while the product code it links keeps the build
# type's optimisation, so the release tests still test the product as it ships.
#
# The test code itself is never instrumented: it is compiled once and linked both against the
# release product and against the instrumented one (QV_SANITIZED_TESTS), whose binaries carry the
# sanitizers' runtime, so every fault in the product is still caught where it happens.
# Instrumenting the test code too made it compile in about twice the time, for checks on the
# tests' own code only.
#
# Which programs a test starts (QV_CLI_PATH and the like, support/built_programs.hpp) is known when
# it runs, not when it is compiled: every test file is compiled with that header included first.
#
# All test code built on gtest shares one precompiled header: that header, gtest and the JSON
# library, which every batch of test files parsed again (about 2 s of each batch's compile). The
# first such target builds it; the others, compiled with the same options, reuse it. PLAIN: code
# without gtest (a helper program's), which only has the header included first.
set(qv_test_precompiled_headers "${CMAKE_SOURCE_DIR}/tests/support/built_programs.hpp" <gtest/gtest.h>
    <nlohmann/json.hpp> <string> <vector> <optional> <map> <chrono> <thread> <functional>)
function(qv_test_code target)
  cmake_parse_arguments(arg "PLAIN" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  if(QV_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=address,undefined)
  endif()
  get_property(owner GLOBAL PROPERTY qv_test_pch_owner)
  if(arg_PLAIN)
    target_compile_options(${target} PRIVATE -include support/built_programs.hpp)
  elseif(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${qv_test_precompiled_headers})
    set_property(GLOBAL PROPERTY qv_test_pch_owner ${target})
  endif()
  qv_unity(${target})
endfunction()

# The targets that build everything one variant's tests run: scripts/test.sh builds one of them
# and starts its tests while the rest is built.
add_custom_target(qv_release_set)
add_custom_target(qv_sanitized_set)

# Programs built in both variants; a test binary that RUNS one runs the one of its own variant.
set(qv_variant_programs qv-cli qv-mcp qv_hidden_tree_cli)

# qv_built_programs(<target> <suffix> <sanitized>): the object that tells test code which programs
# it runs (support/built/built_programs.cpp), for the programs named <program><suffix>.
function(qv_built_programs target suffix sanitized)
  add_library(${target} OBJECT "${CMAKE_SOURCE_DIR}/tests/support/built/built_programs.cpp")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_compile_definitions(${target} PRIVATE
    QV_BUILT_CLI="$<TARGET_FILE:qv-cli${suffix}>"
    QV_BUILT_MCP="$<TARGET_FILE:qv-mcp${suffix}>"
    QV_BUILT_STANDIN="$<TARGET_FILE:qv-standin>"
    QV_BUILT_HIDDEN_TREE_CLI="$<TARGET_FILE:qv_hidden_tree_cli${suffix}>"
    QV_BUILT_SANITIZED=${sanitized})
endfunction()

# What the instrumented test binaries run with: a fault ends the run at once, with its stack.
set(qv_sanitizer_test_environment ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
                                  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

# qv_test_binary(<name> SOURCES <files>... [PRODUCT <layers>...] [LIBS <libraries>...]
#                [RUNS <targets>...] [SHARDS n] [COST c]): the test code compiled once, as the
# object library <name>_code, and linked into <name> with the release layers and, with
# QV_SANITIZED_TESTS, into san/<name> with the instrumented ones; each registered with ctest
# (the instrumented one as <name>_san, labelled "sanitized"). LIBS are linked as they are into
# both; RUNS are the programs the tests start, each variant depending on its own.
function(qv_test_binary name)
  cmake_parse_arguments(arg "" "SHARDS;COST" "SOURCES;PRODUCT;LIBS;RUNS" ${ARGN})
  if(NOT TARGET qv_built_programs)
    qv_built_programs(qv_built_programs "" $<BOOL:${QV_SANITIZE}>)
    if(QV_SANITIZED_TESTS)
      qv_built_programs(qv_built_programs_san _san 1)
    endif()
  endif()
  add_library(${name}_code OBJECT ${arg_SOURCES})
  # The layers' headers only: which layers are linked is the variant's choice.
  target_link_libraries(${name}_code PRIVATE qv_src_headers ${arg_LIBS})
  qv_test_code(${name}_code)

  add_executable(${name})
  target_link_libraries(${name} PRIVATE ${name}_code ${arg_LIBS} ${arg_PRODUCT} qv_built_programs)
  if(arg_RUNS)
    add_dependencies(${name} ${arg_RUNS})
  endif()
  add_dependencies(qv_release_set ${name})
  qv_add_gtest(${name} SHARDS ${arg_SHARDS} COST ${arg_COST})

  if(QV_SANITIZED_TESTS)
    add_executable(${name}_san)
    list(TRANSFORM arg_PRODUCT APPEND _san)
    target_link_libraries(${name}_san PRIVATE ${name}_code ${arg_LIBS} ${arg_PRODUCT} qv_built_programs_san)
    target_link_options(${name}_san PRIVATE ${qv_sanitizer_link_options})
    set_target_properties(${name}_san PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/san")
    foreach(program ${arg_RUNS})
      if(program IN_LIST qv_variant_programs)
        add_dependencies(${name}_san ${program}_san)
      else()
        add_dependencies(${name}_san ${program})
      endif()
    endforeach()
    add_dependencies(qv_sanitized_set ${name}_san)
    qv_add_gtest(${name}_san SHARDS ${arg_SHARDS} COST ${arg_COST} ENVIRONMENT ${qv_sanitizer_test_environment}
                 PROPERTIES LABELS sanitized)
  endif()
endfunction()

# qv_add_gtest(<target> [SHARDS n] [COST c] [ENVIRONMENT <var=value>...] [PROPERTIES ...]): the
# binary as one ctest entry, or as n entries that each run every n-th case (gtest's own
# sharding), so ctest -j keeps the cores busy.
# COST: about how many seconds an entry takes; ctest starts the dearest first, so a long entry
# does not start last and hold up the end (a fresh tree has no timings of its own yet).
# gtest prints every case it runs and lists the failed ones at the end, and ctest shows that output
# for a failed entry, so a failure is still named by its case.
function(qv_add_gtest target)
  cmake_parse_arguments(arg "" "SHARDS;COST" "ENVIRONMENT;PROPERTIES" ${ARGN})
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
    set(environment GTEST_TOTAL_SHARDS=${arg_SHARDS} GTEST_SHARD_INDEX=${i} ${arg_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${environment}"
      COST ${arg_COST}
      ${arg_PROPERTIES})
  endforeach()
endfunction()
