# SPDX-License-Identifier: GPL-3.0-or-later
# The soak program: many fast games of the engine against itself through the UCI dialogue,
# every reply judged by the engine's own generator linked in. A tool, not a test: it is
# built with the engine (so it keeps compiling) but run only by `make soak`. It forks and
# drives its engines through POSIX pipes, so Windows and the browser build leave it out.
if(WIN32 OR EMSCRIPTEN)
  return()
endif()
add_executable(quenox_soak tools/soak.cpp)
quenox_flags(quenox_soak)
target_link_libraries(quenox_soak PRIVATE quenox_support)
target_compile_definitions(quenox_soak PRIVATE QUENOX_BINARY="$<TARGET_FILE:quenox>")
add_dependencies(quenox_soak quenox)
