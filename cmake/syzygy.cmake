# SPDX-License-Identifier: GPL-3.0-or-later
# Endgame tables through Debian's Syzygy prober (libfathom-dev). The native build requires
# it; the browser and Windows builds have no such library at hand and are built without the
# tables: they declare no Syzygy options (QUENOX_SYZYGY unset).
if(EMSCRIPTEN OR WIN32)
  return()
endif()
find_path(FATHOM_INCLUDE_DIR tbprobe.h)
find_library(FATHOM_LIBRARY fathom)
if(NOT FATHOM_INCLUDE_DIR OR NOT FATHOM_LIBRARY)
  message(FATAL_ERROR "the Syzygy prober is missing: apt-get install libfathom-dev")
endif()
target_include_directories(quenox_core SYSTEM PUBLIC ${FATHOM_INCLUDE_DIR})
target_link_libraries(quenox_core PUBLIC ${FATHOM_LIBRARY})
target_compile_definitions(quenox_core PUBLIC QUENOX_SYZYGY)
