# Run by CPack on the staged files before it builds a package. A Debian package carries its
# copyright file and changelog under /usr/share/doc/<package>, its man pages gzipped, and the
# lintian overrides that say why a tag does not apply; other packages keep the install layout.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE qv_man_pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1")
  list(FILTER qv_man_pages INCLUDE REGEX "/share/man/man1/[^/]+\\.1$")
  foreach(page IN LISTS qv_man_pages)
    # -n: no name or time stamp inside, so the package can be rebuilt bit for bit.
    execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  list(GET qv_man_pages 0 page)
  string(REGEX REPLACE "/man/man1/[^/]+$" "" share "${page}")

  set(doc "${share}/doc/${CPACK_PACKAGE_NAME}")
  file(MAKE_DIRECTORY "${doc}")
  file(COPY "${CPACK_QV_DEB_DIR}/copyright" DESTINATION "${doc}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(COPY "${CPACK_QV_DEB_DIR}/changelog" DESTINATION "${doc}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)

  file(MAKE_DIRECTORY "${share}/lintian/overrides")
  file(COPY_FILE "${CPACK_QV_LINTIAN_OVERRIDES}" "${share}/lintian/overrides/${CPACK_PACKAGE_NAME}")
  file(CHMOD "${share}/lintian/overrides/${CPACK_PACKAGE_NAME}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
