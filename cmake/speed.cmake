# SPDX-License-Identifier: GPL-3.0-or-later
# speed.cmake -- the benchmark program, the profile-guided build and the microbenchmarks.
#
# QUENOX_PGO=generate builds every target instrumented, writing its profile into
# QUENOX_PGO_DIR when run; QUENOX_PGO=use rebuilds them from that profile (`make profile-build`
# does both, training on quenox_bench). QUENOX_MICROBENCH=ON adds quenox_microbench, the
# Google Benchmark timings of the hot routines (`make microbench`).
#
# QUENOX_FIXED_LAYOUT=ON (CMakeLists.txt; `make build FIXED_LAYOUT=ON`) compiles and
# links position-dependent executables with every function on a 64-byte line. Without PIE a
# lookup in the engine's global tables is one instruction on an absolute address instead of
# a RIP-relative address and an index: 3.4 % fewer instructions on the benchmark (callgrind
# at depth 6: 1,213.0 M against 1,255.7 M, evaluate 673 M against 694 M). The alignment
# keeps the hot routines' entries on fetch lines whatever the code before them; it leaves
# the instruction count alone and added 1 to 2 % in time on top. Together +3 to +5 % nodes
# per second over the plain -O3 + LTO build (medians of paired ratios, five series of 10 to
# 12 alternating rounds of quenox_bench 9, clang++ 14). The executables still run on any
# x86-64 machine; they only give up the address randomisation of their own code, which is
# why it is not the default: the packaged engine keeps the hardening Debian builds with
# (lintian warns hardening-no-pie without it).

set(QUENOX_PGO "" CACHE STRING "Profile-guided build stage: generate, use or empty")
set(QUENOX_PGO_DIR "${PROJECT_BINARY_DIR}/pgo-data" CACHE PATH "Where the profile is kept")
option(QUENOX_MICROBENCH "Build the microbenchmarks (needs Google Benchmark)" OFF)

# The benchmark program: the searches of the signature, timed per position.
add_executable(quenox_bench tools/bench.cpp)
quenox_flags(quenox_bench ENGINE)
target_link_libraries(quenox_bench PRIVATE quenox_core)

# The profile flags go on the engine's targets themselves: this file is included after the
# library and the engine are defined, so directory-wide options would miss them.
# g++ reads the profile files from the directory as they were written; clang++ writes raw
# files there that `llvm-profdata merge` turns into default.profdata (make profile-build).
# The training runs the benchmark program, whose main is not the engine's: clang warns that
# the engine's main does not match the profile's, so that warning is silenced for the engine
# target alone (which compiles main.cpp only); in the library and the benchmark program a
# mismatch means a stale profile and stays visible. Objects the training never linked have
# no profile at all, which is expected and silenced.
set(QUENOX_PGO_TARGETS quenox_core quenox quenox_bench)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(QUENOX_PGO_GENERATE -fprofile-generate=${QUENOX_PGO_DIR})
  set(QUENOX_PGO_USE -fprofile-use=${QUENOX_PGO_DIR}/default.profdata
                     -Wno-profile-instr-unprofiled)
else()
  set(QUENOX_PGO_GENERATE -fprofile-generate=${QUENOX_PGO_DIR} -fprofile-update=single)
  # Code the training never ran (the engine's main, the command loop) is optimised as in the
  # plain build; gcc would warn about every object without profile data, so that is silenced.
  set(QUENOX_PGO_USE -fprofile-use=${QUENOX_PGO_DIR} -fprofile-partial-training
                     -Wno-missing-profile)
endif()
if(QUENOX_PGO STREQUAL "generate")
  foreach(t ${QUENOX_PGO_TARGETS})
    target_compile_options(${t} PRIVATE ${QUENOX_PGO_GENERATE})
    target_link_options(${t} PRIVATE ${QUENOX_PGO_GENERATE})
  endforeach()
elseif(QUENOX_PGO STREQUAL "use")
  foreach(t ${QUENOX_PGO_TARGETS})
    target_compile_options(${t} PRIVATE ${QUENOX_PGO_USE})
  endforeach()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(quenox PRIVATE -Wno-backend-plugin)
  endif()
elseif(NOT QUENOX_PGO STREQUAL "")
  message(FATAL_ERROR "QUENOX_PGO must be generate, use or empty, not '${QUENOX_PGO}'")
endif()

if(QUENOX_MICROBENCH)
  find_package(benchmark REQUIRED)
  add_executable(quenox_microbench tools/microbench.cpp)
  quenox_flags(quenox_microbench)
  target_link_libraries(quenox_microbench PRIVATE quenox_core benchmark::benchmark)
endif()
