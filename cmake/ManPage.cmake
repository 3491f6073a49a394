# SPDX-License-Identifier: GPL-3.0-or-later
# Manual pages, written by hand and gzipped at build time (gzip -n: no name
# or time stamp, so the same page gives the same bytes).
find_program(RUZEDO_GZIP gzip REQUIRED)

# Gzips SOURCE into the current binary folder as NAME.gz under the target
# TARGET and installs it in share/man/man1.
function(ruzedo_man_page target source)
  get_filename_component(name ${source} NAME)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/man/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${RUZEDO_GZIP} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${copy}.gz)
  include(GNUInstallDirs)
  install(FILES ${copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
