# qv-mcp: the command table served as tools over the Model Context Protocol, built from the same
# core as qv-cli. Included from the top-level CMakeLists.txt after the core and the test support.
# Its front end is the layer_qv_mcp library (src/qv_mcp), made beside the others.
add_executable(qv-mcp src/qv_mcp/main.cpp)
target_link_libraries(qv-mcp PRIVATE layer_qv_mcp)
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
    # A second, independent client library, which hands the tool list to a model as its tool
    # definitions: a short scripted agent session through it.
    add_test(NAME mcp.agent_session
             COMMAND ${QV_NODE_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/agent_session_test.mjs
                     $<TARGET_FILE:qv-mcp> $<TARGET_FILE:qv-standin>)
    set_tests_properties(mcp.agent_session PROPERTIES TIMEOUT 120)
    # --confirm-destructive through the same client, a second client library and raw JSON-RPC.
    add_test(NAME mcp.confirm_clients
             COMMAND ${QV_NODE_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/confirm_clients_test.mjs
                     $<TARGET_FILE:qv-mcp> $<TARGET_FILE:qv-standin>)
    set_tests_properties(mcp.confirm_clients PROPERTIES TIMEOUT 120)
  endif()
endif()

# The server as a child process over pipes: bad input, both revisions, load, gating, secrets.
if(QV_BUILD_TESTS AND TARGET qv_test_support)
  file(GLOB qv_mcp_test_sources CONFIGURE_DEPENDS tests/mcp/*.cpp)
  add_executable(qv_mcp_tests ${qv_mcp_test_sources})
  target_link_libraries(qv_mcp_tests PRIVATE layer_qv_mcp layer_engine qv_test_support GTest::gtest_main)
  target_compile_definitions(qv_mcp_tests PRIVATE QV_MCP_PATH="$<TARGET_FILE:qv-mcp>")
  add_dependencies(qv_mcp_tests qv-mcp qv-standin)
  qv_test_code(qv_mcp_tests)
  qv_add_gtest(qv_mcp_tests SHARDS 2)
endif()
