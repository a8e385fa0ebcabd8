# SPDX-License-Identifier: GPL-3.0-or-later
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

# The helper threads of a parallel search: the platform layer starts them and keeps the lock
# their pool waits on, with the system's own threads (on Windows its API, in kernel32). The
# browser build has one thread only (platform_web.cpp says why).
if(EMSCRIPTEN)
  target_compile_definitions(quenox_core PUBLIC QUENOX_SINGLE_THREAD)
elseif(WIN32)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(WARNING "mingw-w64's g++ gives thread_local variables emulated TLS, a call at every "
            "access: this engine searches some 2.5 times slower than clang's "
            "(cmake/mingw-w64.cmake builds with clang)")
  endif()
else()
  set(THREADS_PREFER_PTHREAD_FLAG ON)
  find_package(Threads REQUIRED)
  target_link_libraries(quenox_core PUBLIC Threads::Threads)
endif()

if(MINGW)
  # One quenox.exe that runs on a bare Windows: the C++ runtime, libgcc and winpthreads are
  # linked in, rather than DLLs a GUI user would have to find. Without the link time in its
  # header the same sources give the same file, so two builds can be compared.
  target_link_options(quenox_core INTERFACE -static -Wl,--no-insert-timestamp)
  # The release quenox.exe carries no symbol table (478 KB with it, 211 KB without): a
  # Windows user has no debugger to read it, and the debug builds keep theirs.
  target_link_options(quenox PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
  # The benchmark program silences standard input with POSIX pipes; the fingerprint is taken
  # on the development system, so a Windows build leaves it out of the default build.
  set_target_properties(quenox_bench PROPERTIES EXCLUDE_FROM_ALL ON)
  # A test tool: gives the engine a Windows pipe as its input (see the file for why).
  add_executable(quenox_pipe_relay EXCLUDE_FROM_ALL tools/pipe_relay.cpp)
  quenox_flags(quenox_pipe_relay ENGINE)
  target_link_options(quenox_pipe_relay PRIVATE -static)
endif()

# The C++ runtime of the native engine: QUENOX_STATIC_RUNTIME links libstdc++ and libgcc into
# the engine and the benchmark program, and --as-needed drops libm, whose functions the engine
# never calls. Of libstdc++ the engine uses only the steady clock and the guards of its
# function-local statics, yet the shared library maps 952 KB of resident pages and libgcc_s and
# libm 84 and 328 more; linked in, they add 115 KB to the binary, 40 KB of it resident.
# NOTE: measured with the release engine (VmHWM after a depth-11 search): 7,968 KB from the
# start position and 7,980 from Kiwipete with the shared runtime, 6,660 and 6,636 with it
# linked in; the start-up to "uciok" fell from 1.43 to 1.02 ms (median of 201 runs: fewer
# libraries to map and relocate). A fully static engine measured 5,908 KB and 0.86 ms, but a
# Debian package may not ship one (lintian reports a statically linked binary as an error, and
# the engine would keep its copy of the C library through that library's security updates), so
# the C library stays shared. mingw links everything statically already (above), Emscripten
# has no shared libraries, and the sanitizers bring their own runtime.
if(NOT WIN32 AND NOT EMSCRIPTEN AND NOT QUENOX_SANITIZE AND
   CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  set(QUENOX_STATIC_RUNTIME_DEFAULT ON)
else()
  set(QUENOX_STATIC_RUNTIME_DEFAULT OFF)
endif()
option(QUENOX_STATIC_RUNTIME "Link the C++ runtime into the engine (native builds)"
       ${QUENOX_STATIC_RUNTIME_DEFAULT})
if(QUENOX_STATIC_RUNTIME)
  foreach(t quenox quenox_bench)
    target_link_options(${t} PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed)
  endforeach()
endif()
