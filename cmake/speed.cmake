# speed.cmake -- the benchmark program, the profile-guided build and the microbenchmarks.
#
# QUENOX_PGO=generate builds every target instrumented, writing its profile into
# QUENOX_PGO_DIR when run; QUENOX_PGO=use rebuilds them from that profile (`make profile-build`
# does both, training on quenox_bench). QUENOX_MICROBENCH=ON adds quenox_microbench, the
# Google Benchmark timings of the hot routines (`make microbench`).

set(QUENOX_PGO "" CACHE STRING "Profile-guided build stage: generate, use or empty")
set(QUENOX_PGO_DIR "${PROJECT_BINARY_DIR}/pgo-data" CACHE PATH "Where the profile is kept")
option(QUENOX_MICROBENCH "Build the microbenchmarks (needs Google Benchmark)" OFF)

if(QUENOX_PGO STREQUAL "generate")
  add_compile_options(-fprofile-generate=${QUENOX_PGO_DIR} -fprofile-update=single)
  add_link_options(-fprofile-generate=${QUENOX_PGO_DIR})
elseif(QUENOX_PGO STREQUAL "use")
  # Code the training never ran (the engine's main, the command loop) is optimised as in the
  # plain build; gcc would warn about every object without profile data, so that is silenced.
  add_compile_options(-fprofile-use=${QUENOX_PGO_DIR} -fprofile-partial-training
                      -Wno-missing-profile)
elseif(NOT QUENOX_PGO STREQUAL "")
  message(FATAL_ERROR "QUENOX_PGO must be generate, use or empty, not '${QUENOX_PGO}'")
endif()

# The benchmark program: the searches of the signature, timed per position.
add_executable(quenox_bench tools/bench.cpp)
target_compile_options(quenox_bench PRIVATE ${QUENOX_WARNINGS} -fno-exceptions -fno-rtti)
target_link_libraries(quenox_bench PRIVATE quenox_core)

if(QUENOX_MICROBENCH)
  find_package(benchmark REQUIRED)
  add_executable(quenox_microbench tools/microbench.cpp)
  target_compile_options(quenox_microbench PRIVATE ${QUENOX_WARNINGS})
  target_link_libraries(quenox_microbench PRIVATE quenox_core benchmark::benchmark)
endif()
