# SPDX-License-Identifier: GPL-3.0-or-later
# Installation: the engine, its manual page quenox.6 and the user's README (doc/README: how to
# use the engine; the repository's README.md holds the developers' notes and stays behind).
#   cmake --install build [--prefix DIR]
# The engine goes to bin/ under the prefix (/usr/local by default). Installed into /usr, the
# distribution's own tree (as the Debian package of debian/ installs it), it goes to games/
# instead: Debian keeps its chess engines in /usr/games, beside the games' manual section 6.
# The choice is made when the install runs, so that `cmake --install build --prefix /usr`
# of any build does the same.
include(GNUInstallDirs)

set(QUENOX_INSTALL_BINDIR "" CACHE STRING
    "Directory for the engine under the prefix; empty: games under /usr, else bin")
if(QUENOX_INSTALL_BINDIR)
  install(TARGETS quenox RUNTIME DESTINATION ${QUENOX_INSTALL_BINDIR})
else()
  install(CODE [[
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
      set(QUENOX_RUNTIME_DIR games)
    else()
      set(QUENOX_RUNTIME_DIR bin)
    endif()
  ]])
  install(TARGETS quenox RUNTIME DESTINATION "\${QUENOX_RUNTIME_DIR}")
endif()

# The manual page is installed compressed, as Debian requires; -n leaves the file name and
# time out of the gzip header, so the same page always gives the same bytes.
set(QUENOX_MANPAGE ${PROJECT_SOURCE_DIR}/doc/quenox.6)
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT quenox.6.gz
                     COMMAND ${GZIP_PROGRAM} -9n -c ${QUENOX_MANPAGE} > quenox.6.gz
                     DEPENDS ${QUENOX_MANPAGE}
                     COMMENT "Compressing the manual page")
  add_custom_target(quenox_manpage ALL DEPENDS quenox.6.gz)
  install(FILES ${PROJECT_BINARY_DIR}/quenox.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  install(FILES ${QUENOX_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()

# The documentation folder is named after the package, as Debian requires, not the project.
set(QUENOX_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quenox)
install(FILES ${PROJECT_SOURCE_DIR}/doc/README DESTINATION ${QUENOX_DOCDIR})
