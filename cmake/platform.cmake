# The platform layer: of the src/platform_*.cpp files, each holding one operating system's
# calls for standard input, the engine is built with the one for the target system.
if(WIN32)
  target_sources(quenox_core PRIVATE ${PROJECT_SOURCE_DIR}/src/platform_windows.cpp)
elseif(EMSCRIPTEN)
  target_sources(quenox_core PRIVATE ${PROJECT_SOURCE_DIR}/src/platform_web.cpp)
  include(${PROJECT_SOURCE_DIR}/cmake/web.cmake)
else()
  target_sources(quenox_core PRIVATE ${PROJECT_SOURCE_DIR}/src/platform_posix.cpp)
endif()

if(MINGW)
  # One quenox.exe that runs on a bare Windows: the C++ runtime, libgcc and winpthreads are
  # linked in, rather than DLLs a GUI user would have to find. Without the link time in its
  # header the same sources give the same file, so two builds can be compared.
  target_link_options(quenox_core INTERFACE -static -Wl,--no-insert-timestamp)
  # The benchmark program silences standard input with POSIX pipes; the fingerprint is taken
  # on the development system, so a Windows build leaves it out of the default build.
  set_target_properties(quenox_bench PROPERTIES EXCLUDE_FROM_ALL ON)
  # A test tool: gives the engine a Windows pipe as its input (see the file for why).
  add_executable(quenox_pipe_relay EXCLUDE_FROM_ALL tools/pipe_relay.cpp)
  target_compile_options(quenox_pipe_relay PRIVATE ${QUENOX_WARNINGS} -fno-exceptions -fno-rtti)
  target_link_options(quenox_pipe_relay PRIVATE -static)
endif()
