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

# g++ 12 at -O3 with link-time optimisation ran 10.5 % more instructions per node than
# clang++ 14 on the benchmark program (callgrind at depth 6, AVX2 path: 1,073.7 M against
# 971.6 M; SSE2 path 1,116.0 M against 1,015.5 M): the evaluation 52 M more, making and taking
# back moves 22 M, the move generators 10 M, the scoring and picking of moves 6 M. Its
# register allocation spills around the evaluation's loops and the moves' list edits, and it
# inlines less into the search. The engine's targets built with g++ take these flags, each
# measured alone and against the others (the figure is what it saves on top of the rest):
#   -fno-tree-pre -fno-gcse -fno-code-hoisting: the redundancy eliminations keep values live
#     across long stretches, which costs more in spills than recomputing them (-11, -7, -5 M);
#   the larger inlining budgets put isa_check, quicksee and the node set-up into the search,
#     as clang does (-10 M);
#   -fno-tree-vectorize: the SLP vectoriser packs scalar fields into vector stores (-3 M);
#   -fno-tree-slsr, -flive-range-shrinkage (-2, -3 M);
#   -Wno-attributes: the search's innermost callees carry always_inline across units
#     (QUENOX_INLINE_ACROSS in quenox.h), which g++ warns about and its link-time inliner
#     honours (-15 M).
# -fno-if-conversion (branches for the conditional moves of the move lists' scoring) saved
# 6 M before the search loops inlined their callees and 1.3 M after, and it costs about
# 0.7 % in time: not used.
# Together they took the count from 1,073.7 to 1,018.2 M (4.8 % above clang++ then). After
# the search's and the evaluation's later work, 934.9 M with them and 965.6 M without
# (-Wno-attributes kept), and 1,823 against 1,930 ms at depth 9 (medians of five alternating
# runs); now 930.1 M (SSE2 path 1,001.1 M), 11.5 % above clang++'s 834.2 M, which gained
# more from that work.
set(QUENOX_GNU_ENGINE_FLAGS -fno-tree-pre -fno-gcse -fno-code-hoisting
    --param=max-inline-insns-auto=200 --param=early-inlining-insns=50
    -fno-tree-vectorize -fno-tree-slsr -flive-range-shrinkage -Wno-attributes)

function(quenox_flags target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ENGINE" "" "")
  target_compile_options(${target} PRIVATE ${QUENOX_WARNINGS})
  if(arg_ENGINE)
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # The link-time optimiser compiles the engine again: it is given them too. With the
      # larger budget it inlines the evaluation into perft, where it then takes the copy of
      # the maps below the null move (never made at the root) for a read before the table.
      target_compile_options(${target} PRIVATE ${QUENOX_GNU_ENGINE_FLAGS})
      target_link_options(${target} PRIVATE ${QUENOX_GNU_ENGINE_FLAGS} -Wno-stringop-overread)
    endif()
    if(QUENOX_NATIVE)
      target_compile_options(${target} PRIVATE -march=native)
    endif()
  endif()
endfunction()
