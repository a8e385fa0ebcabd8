# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built by CPack from the install rules of cmake/install.cmake:
#   cpack -G DEB         (in a configured and built build folder; or `make package`)
# It installs /usr/games/quenox, its manual page and the documentation folder with the
# copyright file and the changelog Debian asks of every package.
set(QUENOX_PACKAGE_MAINTAINER "Quenox maintainers <maintainers@quenox.example.org>" CACHE STRING
    "Name and mail address written into the package as its maintainer")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tolvaren)
set(CPACK_PACKAGE_CONTACT ${QUENOX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess engine for UCI front ends and the text console")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quenox_0.5.1_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)   # dependencies from the binary's libraries
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quenox is a single-threaded alpha-beta chess engine. A chess GUI or a
tournament manager talks to it in the UCI protocol over standard input
and output; xboard-protocol front ends can reach it through polyglot.
A person can also drive it by hand at a terminal with plain-text
commands that show the board, the generated moves, the attack maps and
the exchange values, count move paths (perft) and run a benchmark.")

# Debian's own documents of the package; the changelog's newest entry must name this version.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog QUENOX_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QUENOX_CHANGELOG_TOP MATCHES "^quenox \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog has no entry for version ${PROJECT_VERSION} at its top")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${QUENOX_DOCDIR})
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT changelog.gz
                     COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog
                             > changelog.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
  add_custom_target(quenox_changelog ALL DEPENDS changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${QUENOX_DOCDIR})
endif()

include(CPack)
