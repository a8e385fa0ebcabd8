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
  # linked in, rather than DLLs a GUI user would have to find.
  target_link_options(quenox_core INTERFACE -static)
  # The fingerprint tool silences standard input with POSIX pipes; the fingerprint is taken
  # on the development system, so a Windows build leaves it out of the default build.
  set_target_properties(quenox_signature PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
