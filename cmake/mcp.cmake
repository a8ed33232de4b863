# qv-mcp: the command table served as tools over the Model Context Protocol, built from the same
# core as qv-cli. Included from the top-level CMakeLists.txt after the core and the test support.
file(GLOB qv_mcp_sources CONFIGURE_DEPENDS src/mcp/*.cpp)
list(FILTER qv_mcp_sources EXCLUDE REGEX "/src/mcp/main\\.cpp$")
add_library(qv_mcp STATIC ${qv_mcp_sources})
target_link_libraries(qv_mcp PUBLIC qv_core)
add_executable(qv-mcp src/mcp/main.cpp)
target_link_libraries(qv-mcp PRIVATE qv_mcp)
if(QV_SANITIZE)
  qv_unity(qv_mcp)
endif()
if(QV_STATIC)
  target_link_options(qv-mcp PRIVATE -static)
endif()

if(QV_BUILD_TESTS)
  # The reference client of the protocol, from npm (tests/mcp/node_modules, installed by
  # scripts/install-deps.sh), drives the built server against the stand-in.
  find_program(QV_NODE_PROGRAM NAMES node nodejs)
  if(QV_NODE_PROGRAM)
    add_test(NAME mcp.sdk_client
             COMMAND ${QV_NODE_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/sdk_client_test.mjs
                     $<TARGET_FILE:qv-mcp> $<TARGET_FILE:qv-cli> $<TARGET_FILE:qv-standin>)
    set_tests_properties(mcp.sdk_client PROPERTIES TIMEOUT 120)
  endif()
endif()

# The server as a child process over pipes: bad input, both revisions, load, gating, secrets.
if(QV_BUILD_TESTS AND TARGET qv_test_support)
  file(GLOB qv_mcp_test_sources CONFIGURE_DEPENDS tests/mcp/*.cpp)
  add_executable(qv_mcp_tests ${qv_mcp_test_sources})
  target_link_libraries(qv_mcp_tests PRIVATE qv_mcp qv_test_support GTest::gtest_main)
  target_compile_definitions(qv_mcp_tests PRIVATE QV_MCP_PATH="$<TARGET_FILE:qv-mcp>")
  add_dependencies(qv_mcp_tests qv-mcp qv-standin)
  qv_test_code(qv_mcp_tests)
  qv_add_gtest(qv_mcp_tests SHARDS 2)
endif()
