# Fuzz targets (fuzz/): libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, clang
# only. A build directory of their own: -DQV_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
# -DQV_BUILD_TESTS=OFF; scripts/fuzz.sh configures, builds and runs them.
option(QV_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)
if(NOT QV_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QV_FUZZ needs clang and libFuzzer: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

# The product code is instrumented for coverage and the sanitizers; only the targets get
# libFuzzer's main. The tool and the stand-in are not part of a fuzz build.
set(qv_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
foreach(folder ${qv_layers} ${qv_front_ends})
  target_compile_options(layer_${folder} PRIVATE -fsanitize=fuzzer-no-link ${qv_sanitizers})
  target_link_options(layer_${folder} INTERFACE -fsanitize=address,undefined)
endforeach()
set_target_properties(qv-cli qv-standin PROPERTIES EXCLUDE_FROM_ALL ON)

add_library(qv_fuzz_support STATIC fuzz/fuzz_support.cpp)
target_include_directories(qv_fuzz_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qv_fuzz_support PUBLIC layer_qv_cli layer_engine)
target_compile_options(qv_fuzz_support PRIVATE ${qv_sanitizers})

# The command-line dictionary is written from the command table at build time.
add_executable(qv_fuzz_dictionary fuzz/command_line_dictionary.cpp)
target_link_libraries(qv_fuzz_dictionary PRIVATE layer_commands)
target_compile_options(qv_fuzz_dictionary PRIVATE ${qv_sanitizers})
target_link_options(qv_fuzz_dictionary PRIVATE -fsanitize=fuzzer-no-link)
set(qv_fuzz_dictionary_file ${CMAKE_CURRENT_BINARY_DIR}/fuzz/command_line.dict)
add_custom_command(OUTPUT ${qv_fuzz_dictionary_file}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fuzz
                   COMMAND qv_fuzz_dictionary > ${qv_fuzz_dictionary_file}
                   DEPENDS qv_fuzz_dictionary
                   COMMENT "Writing the command-line fuzz dictionary from the command table")

file(GLOB qv_fuzzer_sources CONFIGURE_DEPENDS fuzz/*_fuzzer.cpp)
set(qv_fuzzers)
foreach(source ${qv_fuzzer_sources})
  get_filename_component(name ${source} NAME_WE)  # json_data_fuzzer
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE qv_fuzz_support)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${qv_sanitizers})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  list(APPEND qv_fuzzers ${name})
endforeach()
add_custom_target(qv_fuzz ALL DEPENDS ${qv_fuzzers} ${qv_fuzz_dictionary_file})

# The dispatcher and the answer cutter are the protocol layer's; the others need only the layers below it.
target_link_libraries(mcp_dispatcher_fuzzer PRIVATE layer_mcp)
target_link_libraries(answer_cut_fuzzer PRIVATE layer_mcp)
