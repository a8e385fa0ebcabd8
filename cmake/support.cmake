# SPDX-License-Identifier: GPL-3.0-or-later
# The support library of the tools and the tests (tools/support.cpp): the legal moves of the
# engine's position, judged by the engine's own routines, and the driver of a child process
# through pipes. The soak, the end-to-end tests and the fuzz targets link it. It forks and
# drives its children through POSIX pipes, so Windows and the browser build leave it out.
if(WIN32 OR EMSCRIPTEN)
  return()
endif()
add_library(quenox_support STATIC ${PROJECT_SOURCE_DIR}/tools/support.cpp)
quenox_flags(quenox_support)
target_include_directories(quenox_support PUBLIC ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(quenox_support PUBLIC quenox_core)
