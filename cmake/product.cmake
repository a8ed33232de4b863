# How the product is built: its sources in unity batches (the test code's too), its programs
# linked to the release layers and, beside them, to the instrumented ones. Included from the
# top-level CMakeLists.txt before any target is made.

# Unity batches: a few source files compiled as one translation unit, for the product's layers and
# the test code alike. Each file parses the JSON headers (and a test file the gtest headers) again
# and instantiates the same templates again, which was most of a file's build time (under the
# sanitizers, where code generation is dearest, most of all). Every test file keeps its helpers
# in a namespace named after the file, so files never collide.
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

# Product code in its instrumented variant: unoptimised, as a debug build would be, with the
# sanitizers (the options are set in the top-level CMakeLists.txt).
function(qv_sanitized_code target)
  target_compile_options(${target} PRIVATE ${qv_sanitizer_compile_options} -O0)
endfunction()

# Instrumented programs and test binaries go to san/ under their usual names, so a test that
# looks for qv-cli by name on PATH finds the one it was linked to run.
function(qv_sanitized_program target name)
  qv_sanitized_code(${target})
  target_link_options(${target} PRIVATE ${qv_sanitizer_link_options})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/san")
endfunction()

# qv_program(<name> SOURCES <files>... PRODUCT <layers>... [TEST]): an executable linked to the
# release layers and, with QV_SANITIZED_TESTS, san/<name> linked to the instrumented ones.
# TEST: a helper program of the tests, linked as usual rather than statically; its own sources
# are test code, compiled once (<name>_code) for both.
function(qv_program name)
  cmake_parse_arguments(arg "TEST" "" "SOURCES;PRODUCT" ${ARGN})
  set(sources ${arg_SOURCES})
  if(arg_TEST)
    add_library(${name}_code OBJECT ${arg_SOURCES})
    target_link_libraries(${name}_code PRIVATE qv_src_headers)
    qv_test_code(${name}_code PLAIN)
    set(sources "")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${arg_PRODUCT})
  if(QV_STATIC AND NOT arg_TEST)
    target_link_options(${name} PRIVATE -static)
  endif()
  if(QV_SANITIZED_TESTS)
    add_executable(${name}_san ${sources})
    list(TRANSFORM arg_PRODUCT APPEND _san)
    target_link_libraries(${name}_san PRIVATE ${arg_PRODUCT})
    qv_sanitized_program(${name}_san ${name})
  endif()
  if(arg_TEST)
    target_link_libraries(${name} PRIVATE ${name}_code)
    if(QV_SANITIZED_TESTS)
      target_link_libraries(${name}_san PRIVATE ${name}_code)
    endif()
  endif()
endfunction()
