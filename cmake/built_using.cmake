# The Debian source packages (with their versions) of the libraries a static link puts into the
# binary: the C library, the GCC runtime and zlib. Sets QV_BUILT_USING ("glibc (= 2.36-9), gcc-12 (=
# 12.2.0-14)"), empty where dpkg does not know the files (not Debian, or not linked statically).
set(QV_BUILT_USING "")
find_program(QV_DPKG_QUERY dpkg-query)
if(QV_STATIC AND QV_DPKG_QUERY)
  set(qv_sources "")
  set(qv_archives "")
  foreach(library libc.a libm.a libstdc++.a libgcc.a libgcc_eh.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND qv_archives "${path}")
  endforeach()
  # Found by find_package(ZLIB) with static archives preferred.
  foreach(path IN LISTS ZLIB_LIBRARIES)
    if(path MATCHES "\\.a$")
      list(APPEND qv_archives "${path}")
    endif()
  endforeach()
  foreach(path IN LISTS qv_archives)
    if(NOT IS_ABSOLUTE "${path}")
      continue()
    endif()
    file(REAL_PATH "${path}" path)
    execute_process(COMMAND ${QV_DPKG_QUERY} -S "${path}" OUTPUT_VARIABLE owner ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR owner STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE ":.*" "" owner "${owner}")
    execute_process(COMMAND ${QV_DPKG_QUERY} -W "-f=\${source:Package} (= \${source:Version})" "${owner}"
                    OUTPUT_VARIABLE source ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(source AND NOT source IN_LIST qv_sources)
      list(APPEND qv_sources "${source}")
    endif()
  endforeach()
  list(JOIN qv_sources ", " QV_BUILT_USING)
endif()
