# Run by CPack on each package it has built, for what its generators cannot say themselves.
# - DEB: the Built-Using field, naming the Debian source packages of the libraries linked in
#   statically (CPack writes no such field).
# - TGZ: an entry for the top-level directory itself, which CPack leaves out; unpacking tools
#   and file managers expect it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(unpacked "${CPACK_TOPLEVEL_DIRECTORY}/qv-finish")
  file(REMOVE_RECURSE "${unpacked}")
  file(MAKE_DIRECTORY "${unpacked}")
  if(package MATCHES "\\.deb$" AND CPACK_QV_BUILT_USING)
    execute_process(COMMAND dpkg-deb -R "${package}" "${unpacked}/root" COMMAND_ERROR_IS_FATAL ANY)
    # One paragraph: the field goes before the blank line that ends it.
    file(READ "${unpacked}/root/DEBIAN/control" control)
    string(STRIP "${control}" control)
    file(WRITE "${unpacked}/root/DEBIAN/control" "${control}\nBuilt-Using: ${CPACK_QV_BUILT_USING}\n")
    execute_process(COMMAND dpkg-deb --root-owner-group -b "${unpacked}/root" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.tar\\.gz$")
    file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${unpacked}")
    file(GLOB top RELATIVE "${unpacked}" "${unpacked}/*")
    execute_process(COMMAND tar --version OUTPUT_VARIABLE tar_version ERROR_QUIET)
    if(tar_version MATCHES "GNU tar")
      set(owner --owner=0 --group=0 --numeric-owner --sort=name)
    else()
      set(owner --uid 0 --gid 0 --numeric-owner)
    endif()
    file(REMOVE "${package}")
    execute_process(COMMAND tar ${owner} -czf "${package}" -C "${unpacked}" ${top} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE "${unpacked}")
endforeach()
