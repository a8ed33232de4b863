# Run by CPack on the staged files before it builds a package. Debian's zsh looks for packaged
# completions in /usr/share/zsh/vendor-completions (its site-functions directory is the one
# under /usr/local), so the .deb carries the zsh file there; other packages keep the install layout.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE qv_zsh_files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/_qv-cli")
  list(FILTER qv_zsh_files INCLUDE REGEX "/zsh/site-functions/_qv-cli$")
  foreach(file IN LISTS qv_zsh_files)
    get_filename_component(site_functions "${file}" DIRECTORY)
    get_filename_component(zsh_dir "${site_functions}" DIRECTORY)
    file(MAKE_DIRECTORY "${zsh_dir}/vendor-completions")
    file(RENAME "${file}" "${zsh_dir}/vendor-completions/_qv-cli")
    file(GLOB left "${site_functions}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${site_functions}")
    endif()
  endforeach()
endif()
