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
