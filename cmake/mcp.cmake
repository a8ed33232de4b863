# qv-mcp: the command table served as tools over the Model Context Protocol, built from the same
# core as qv-cli. Included from the top-level CMakeLists.txt after the core and the test support.
# The protocol is the layer_mcp library (src/mcp); the program's own front end, its command line
# and the stdio transport, is layer_qv_mcp (src/qv_mcp), made beside the others.
qv_program(qv-mcp SOURCES src/qv_mcp/main.cpp PRODUCT layer_qv_mcp layer_mcp_http)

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
    add_dependencies(qv_release_set qv-mcp qv-cli qv-standin)
    if(QV_SANITIZED_TESTS)
      add_test(NAME mcp.sdk_client_san
               COMMAND ${QV_NODE_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp/sdk_client_test.mjs
                       $<TARGET_FILE:qv-mcp_san> $<TARGET_FILE:qv-cli_san> $<TARGET_FILE:qv-standin>)
      set_tests_properties(mcp.sdk_client_san PROPERTIES TIMEOUT 120 LABELS sanitized
                           ENVIRONMENT "${qv_sanitizer_test_environment}")
      add_dependencies(qv_sanitized_set qv-mcp_san qv-cli_san qv-standin)
    endif()
  endif()
endif()

# qv-mcp --http tried with the protocol's own clients and suites (tests/mcp_http_clients). They need
# Node 22, which that folder's packages bring (installed by scripts/install-deps.sh), so they run
# with that binary, never the system's. Once, against the release build, in the release phase: the
# suites take seconds a run, and the instrumented server is tried by the transport's own tests.
if(QV_BUILD_TESTS)
  set(qv_http_clients_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests/mcp_http_clients)
  set(qv_http_clients_node ${qv_http_clients_dir}/node_modules/node/bin/node)
  # Registered whether or not the packages are in yet: scripts/test.sh installs them beside the
  # first build and waits for them before any test runs.
  if(EXISTS ${qv_http_clients_dir}/package.json)
    foreach(name sdk_http agent_http debug_client conformance)
      add_test(NAME mcp_http.${name}
               COMMAND ${qv_http_clients_node} ${qv_http_clients_dir}/${name}_test.mjs $<TARGET_FILE:qv-mcp>
                       $<TARGET_FILE:qv-standin>)
      set_tests_properties(mcp_http.${name} PROPERTIES TIMEOUT 300 LABELS mcp_http)
    endforeach()
    add_dependencies(qv_release_set qv-mcp qv-standin)
  else()
    message(STATUS "tests/mcp_http_clients: not in this tree, its tests left out")
  endif()
endif()

# The server as a child process over pipes: bad input, both revisions, load, gating, secrets.
# qv-cli's words are linked too: a tool call's failure is compared with the command line's.
if(QV_BUILD_TESTS AND TARGET qv_test_support)
  file(GLOB qv_mcp_test_sources CONFIGURE_DEPENDS tests/mcp/*.cpp)
  qv_test_binary(qv_mcp_tests SOURCES ${qv_mcp_test_sources} PRODUCT layer_qv_mcp layer_mcp layer_qv_cli layer_engine
                 LIBS qv_test_support GTest::gtest_main RUNS qv-mcp qv-standin SHARDS 2)
endif()

# The HTTP transport: its server driven with exact bytes in-process, and qv-mcp --http as a child.
if(QV_BUILD_TESTS AND TARGET qv_test_support)
  # The protocol's case table is the stdio tests' own, replayed here over HTTP.
  file(GLOB qv_mcp_http_test_sources CONFIGURE_DEPENDS tests/mcp_http/*.cpp)
  list(APPEND qv_mcp_http_test_sources tests/mcp/protocol_cases.cpp)
  qv_test_binary(qv_mcp_http_tests SOURCES ${qv_mcp_http_test_sources} PRODUCT layer_mcp_http
                 LIBS qv_test_support GTest::gtest_main RUNS qv-mcp qv-standin SHARDS 2)
endif()

# qv-mcp --http under load and faults: the connection limit in use at once, clients that leave,
# trickle or never read. Apart from the exchange tests, so it can be run over and over alone.
if(QV_BUILD_TESTS AND TARGET qv_test_support)
  qv_test_binary(qv_mcp_http_load_tests
                 SOURCES tests/mcp_http_load/http_load_test.cpp tests/mcp_http/http_child.cpp tests/mcp_http/raw_client.cpp
                 PRODUCT layer_mcp_http LIBS qv_test_support GTest::gtest_main RUNS qv-mcp qv-standin)
endif()
