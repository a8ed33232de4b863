# The man page and the shell completions, generated from the command table at build time;
# install rules; CPack packages (DEB, TGZ). Included from the top-level CMakeLists.txt.
include(GNUInstallDirs)

# The generator links the same table the tool runs, so nothing it writes is listed by hand.
file(GLOB qv_docgen_sources CONFIGURE_DEPENDS tools/docgen/*.cpp)
list(FILTER qv_docgen_sources EXCLUDE REGEX "/tools/docgen/main\\.cpp$")
add_library(qv_docgen STATIC ${qv_docgen_sources})
target_include_directories(qv_docgen PUBLIC tools)
# The layers' headers only: the generator links the release layers, the docs tests the layers of
# their own variant.
target_link_libraries(qv_docgen PUBLIC qv_src_headers)
qv_unity(qv_docgen)
# Run once per build to write text files: compiled for speed of building.
target_compile_options(qv_docgen PRIVATE $<$<CONFIG:Release>:-O0>)
if(QV_SANITIZE)
  # A build step that writes the man pages and completions, not product code.
  target_compile_options(qv_docgen PRIVATE -fno-sanitize=address,undefined)
endif()
add_executable(qv-docgen tools/docgen/main.cpp)
target_link_libraries(qv-docgen PRIVATE qv_docgen layer_qv_mcp layer_mcp layer_engine)

# The page's date follows SOURCE_DATE_EPOCH when set, so packages can be rebuilt bit for bit.
string(TIMESTAMP qv_man_date "%Y-%m-%d" UTC)
set(qv_generated_dir ${CMAKE_BINARY_DIR}/generated)
set(qv_man_page ${qv_generated_dir}/share/man/man1/qv-cli.1)
set(qv_bash_completion ${qv_generated_dir}/share/bash-completion/completions/qv-cli)
set(qv_zsh_completion ${qv_generated_dir}/share/zsh/site-functions/_qv-cli)
set(qv_fish_completion ${qv_generated_dir}/share/fish/vendor_completions.d/qv-cli.fish)
set(qv_mcp_man_page ${qv_generated_dir}/share/man/man1/qv-mcp.1)
add_custom_command(
  OUTPUT ${qv_man_page} ${qv_bash_completion} ${qv_zsh_completion} ${qv_fish_completion} ${qv_mcp_man_page}
  COMMAND qv-docgen ${qv_generated_dir} ${qv_man_date}
  DEPENDS qv-docgen
  COMMENT "Generating the man page and the shell completions")
add_custom_target(qv-docs ALL
  DEPENDS ${qv_man_page} ${qv_bash_completion} ${qv_zsh_completion} ${qv_fish_completion} ${qv_mcp_man_page})

# `cmake --install` puts in the stripped tool, its man page and completions. The stand-in is a
# component of its own that only an explicit `--component standin` installs.
# qv-mcp, the same commands as tools for AI agents, ships beside it.
install(TARGETS qv-cli qv-mcp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
if(CMAKE_STRIP)
  # GNU strip also drops the compilers' version notes, which nothing reads at run time.
  set(qv_strip_options "")
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(qv_strip_options "--remove-section=.comment")
  endif()
  foreach(program qv-cli qv-mcp)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" ${qv_strip_options} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" COMMAND_ERROR_IS_FATAL ANY)"
            COMPONENT cli)
  endforeach()
endif()
install(FILES ${qv_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${qv_mcp_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${qv_bash_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)
install(FILES ${qv_zsh_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions COMPONENT cli)
install(FILES ${qv_fish_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT cli)
install(TARGETS qv-standin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT standin EXCLUDE_FROM_ALL)

set(QV_PACKAGE_MAINTAINER "qv-cli maintainers <qv-cli@example.org>" CACHE STRING
    "Maintainer named in the packages")
set(CPACK_PACKAGE_NAME qv-cli)
set(CPACK_PACKAGE_VENDOR "qv-cli maintainers")
set(CPACK_PACKAGE_CONTACT "${QV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Command-line client for the Quorvanta desktop application's local API")
# Lines of at most 80 columns, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "qv-cli drives the Quorvanta desktop application's local HTTP API from a shell:
browser environments, cloud phones, groups, tags, proxies and schedules, one
operation per run. It ships with a man page and completions for bash, zsh and
fish, and qv-mcp, which serves the same commands as tools for AI agents over
the Model Context Protocol.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A static binary needs nothing at run time; a dynamic one takes its libraries from dpkg-shlibdeps.
if(NOT QV_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_zsh_layout.cmake ${CMAKE_CURRENT_LIST_DIR}/deb_docs_layout.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_finish.cmake)

# The .deb's copyright file and changelog, filled in here; deb_docs_layout.cmake puts them in.
set(QV_PACKAGE_LICENSE "UNDECIDED" CACHE STRING "License of qv-cli named in the package's copyright file")
# The licence's text comes from a plain text file: a cache entry holds one line only, so a text
# kept there lost every line after its first once the cache was read back.
set(QV_PACKAGE_LICENSE_FILE "${CMAKE_CURRENT_LIST_DIR}/deb/licence-undecided.txt" CACHE FILEPATH
    "Plain text of that licence, for the package's copyright file")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QV_PACKAGE_LICENSE_FILE}")
file(READ "${QV_PACKAGE_LICENSE_FILE}" qv_package_license_text)
# The copyright format's continuation lines: each starts with a blank, and an empty one is " .".
string(REPLACE "\r" "" qv_package_license_text "${qv_package_license_text}")
string(STRIP "${qv_package_license_text}" qv_package_license_text)
foreach(pass 1 2)  # a second pass for the second of two empty lines in a row
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" qv_package_license_text "${qv_package_license_text}")
endforeach()
string(REPLACE "\n" "\n " qv_package_license_text " ${qv_package_license_text}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/copyright ${CMAKE_BINARY_DIR}/deb/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/changelog ${CMAKE_BINARY_DIR}/deb/changelog @ONLY)
set(CPACK_QV_DEB_DIR ${CMAKE_BINARY_DIR}/deb)
set(CPACK_QV_LINTIAN_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/deb/lintian-overrides)
include(${CMAKE_CURRENT_LIST_DIR}/built_using.cmake)
set(CPACK_QV_BUILT_USING "${QV_BUILT_USING}")
include(CPack)

if(QV_BUILD_TESTS)
  # The completion entry point over a small tree with hidden rows, run by the scripts as qv-cli.
  qv_program(qv_hidden_tree_cli SOURCES tests/docs/hidden_tree_cli/main.cpp PRODUCT layer_qv_cli layer_engine TEST)

  # The completions run in bash, zsh and fish; the page is linted and rendered. fish loads
  # completions only for a command on PATH: the tests put the directory of their qv-cli there.
  file(GLOB qv_docs_test_sources CONFIGURE_DEPENDS tests/docs/*.cpp)
  qv_test_binary(qv_docs_tests SOURCES ${qv_docs_test_sources} PRODUCT layer_qv_mcp layer_mcp layer_engine
                 LIBS qv_docgen qv_test_support GTest::gtest_main RUNS qv-docs qv-cli qv_hidden_tree_cli
                 SHARDS 4 COST 30)
  target_compile_definitions(qv_docs_tests_code PRIVATE
    QV_GENERATED_SHARE_DIR="${qv_generated_dir}/share"
    QV_DOCGEN_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/docs")

  # Packages are a product of the release configuration, not of the sanitizer build. cpack builds
  # the whole tree first, so scripts/test.sh runs this entry only once everything is built.
  if(NOT QV_SANITIZE)
    add_test(NAME packaging.install_and_packages
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/packaging/package_test.sh
                     ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${QV_STATIC})
    set_tests_properties(packaging.install_and_packages PROPERTIES LABELS whole_tree)
  endif()
endif()
