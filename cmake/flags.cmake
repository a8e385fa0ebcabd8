# SPDX-License-Identifier: GPL-3.0-or-later
# The compile flags of the tree's own targets, in one place: quenox_flags(<target> [ENGINE]).
# Every target gets the warnings, as errors with QUENOX_WERROR. ENGINE is for the code built
# as the engine is (its library, its executables, the benchmark program, the fuzz targets,
# the pipe relay): procedural C++ without exceptions or run-time type information, tuned for
# the building machine's processor with QUENOX_NATIVE. The tests, the soak and the
# microbenchmarks use the standard library and their frameworks as those come, and take the
# warnings alone.
set(QUENOX_WARNINGS -Wall -Wextra -Wshadow -Wcast-qual -Wmissing-declarations)
if(QUENOX_WERROR)
  list(APPEND QUENOX_WARNINGS -Werror)
endif()

function(quenox_flags target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ENGINE" "" "")
  target_compile_options(${target} PRIVATE ${QUENOX_WARNINGS})
  if(arg_ENGINE)
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
    if(QUENOX_NATIVE)
      target_compile_options(${target} PRIVATE -march=native)
    endif()
  endif()
endfunction()
