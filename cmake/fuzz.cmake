# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzing targets (libFuzzer, clang only): -DQUENOX_FUZZ=ON builds fuzz_uci, fuzz_fen,
# fuzz_move and fuzz_numbers from fuzz/, with the engine compiled for fuzzing (its exits
# handed to the harness, searches and perft cut short, see QUENOX_FUZZ in quenox.h) and
# everything under AddressSanitizer and UBSan. The engine binary, the benchmark program, the
# soak and the tests need the ordinary build and are left out of this one.
option(QUENOX_FUZZ "Build the libFuzzer targets (clang only; no tests)" OFF)
if(NOT QUENOX_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUENOX_FUZZ needs clang (libFuzzer), e.g. -DCMAKE_CXX_COMPILER=clang++-14")
endif()
if(QUENOX_TESTS)
  message(FATAL_ERROR "QUENOX_FUZZ and QUENOX_TESTS need separate build folders")
endif()

set(QUENOX_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
target_compile_definitions(quenox_core PUBLIC QUENOX_FUZZ)
target_compile_options(quenox_core PRIVATE -fsanitize=fuzzer-no-link ${QUENOX_FUZZ_FLAGS})
set_target_properties(quenox quenox_bench quenox_soak PROPERTIES EXCLUDE_FROM_ALL ON)
target_compile_options(quenox_support PRIVATE ${QUENOX_FUZZ_FLAGS})
# Comparison tracing guides the fuzzer through the readers of outside text; in the chess
# machinery, which no input reaches byte by byte, it only spends three quarters of the time
# of every search.
foreach(module attack eval genmoves hash move order search see test think)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/${module}.cpp TARGET_DIRECTORY quenox_core
                              PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
endforeach()

foreach(name uci fen move numbers)
  add_executable(fuzz_${name} fuzz/fuzz_${name}.cpp fuzz/fuzz_engine.cpp)
  quenox_flags(fuzz_${name} ENGINE)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${QUENOX_FUZZ_FLAGS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${QUENOX_FUZZ_FLAGS})
  target_link_libraries(fuzz_${name} PRIVATE quenox_support)
endforeach()
