# SPDX-License-Identifier: GPL-3.0-or-later
# The WebAssembly build (emcmake cmake): the unchanged engine as quenox.js + quenox.wasm, where
# quenox.js is a worker script (web/quenox-worker.js in front of Emscripten's loader): a host
# starts it with new Worker(url), posts it command lines and gets each printed line back as a
# message, in a browser or in a Node.js worker thread (platform_web.cpp says how it reads).
#
# NOTE: Asyncify makes every function that may be on the stack at a read resumable: the
# command loop, search down to its periodic check, and the wait of a limited strength for its
# time. Only the path to the three imports is instrumented: the engine's one indirect call (the
# clock override of the tests) never reaches the input, and q_search's check leaves the test
# for input to search's next node (checkup_clock in think.cpp), so q_search is not on the path.
# The stack of saved frames is far deeper than the search can go (MAX_PLY plies of a few
# hundred bytes each). Measured against the shared-memory build it replaced (the ten benchmark
# positions at depth 8 in Node.js, 16 alternating runs of each, optimising compiler only): the
# median ratio of their times 0.99, inside the spread of a loaded machine; the module grew from
# 100.7 to 105.5 kB. Its price, measured against a build without it that read a fixed script
# (web speed tool, depth 9, six alternating rounds): about 6 % of the speed while search and
# q_search were both instrumented, about half each; the unwinding itself costs nothing
# measurable (a yield every second instead of every 2 ms: the same speed). Leaving q_search
# out took back 1.5 % in Node.js and in Chromium (web speed tool, depth 9, median of the paired
# ratios of ten alternating rounds).
#
# The engine's code is built for 128-bit SIMD, which Node.js from 16.4 and every current browser
# run (Chrome 91, Firefox 89, Safari 16.4 and their successors); an older browser fails to
# compile the module and the page says it cannot start the engine. One build, not two: the
# browsers without SIMD are years out of support. -msse2 lets the evaluation's SSE2 pass (the
# attack maps' transposition) compile as it is, Emscripten translating each intrinsic to its
# WebAssembly SIMD instruction; sign extension spares a shift pair at each signed byte load of
# the board. Linked with link-time optimisation, as the native release is. Measured (web speed
# tool, depth 9, alternating rounds): SIMD 4 to 5 % faster, sign extension 1 to 2 %, LTO 2 %;
# no better: -O2, another wasm-opt -O3 or -O4 after Asyncify, a higher inlining threshold, and
# without loop unrolling 4 % slower.
set(QUENOX_WEB_CODE_FLAGS -msimd128 -msse2 -msign-ext -flto)
target_compile_options(quenox_core PUBLIC ${QUENOX_WEB_CODE_FLAGS})
set(QUENOX_WEB_LINK_FLAGS
  ${QUENOX_WEB_CODE_FLAGS}
  -O3
  -sASYNCIFY=1 -sASYNCIFY_IMPORTS=[worker_read,worker_waiting,worker_wait] -sASYNCIFY_IGNORE_INDIRECT=1
  -sASYNCIFY_STACK_SIZE=262144
  # The table may be set up to 128 MB with "setoption name Hash"; 4 MB at start-up.
  -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=1
  # "quit" calls exit(), which must reach the worker's onExit.
  -sEXIT_RUNTIME=1
  # No file system: the engine reads through the platform layer and writes only to standard
  # output, which the runtime prints line by line without one. quenox.js: 23.7 kB, not 72.7.
  -sFILESYSTEM=0)
target_link_options(quenox PRIVATE
  ${QUENOX_WEB_LINK_FLAGS}
  -sENVIRONMENT=web,worker,node
  --pre-js ${PROJECT_SOURCE_DIR}/web/quenox-worker.js)
set_property(TARGET quenox APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/quenox-worker.js)

# NOTE: quenox-node.js + quenox-node.wasm, the same engine for Node.js worker threads, where
# quenox.js hands over to it (web/worker-guard.js). There the poll takes the waiting messages
# with receiveMessageOnPort, without the event loop, so a search never unwinds: search is left
# uninstrumented (ASYNCIFY_REMOVE; the periodic check is inlined into it), and root_search and
# the driver above it with it. The read of a line in the check never waits either: it comes
# only once the poll has seen input, and every message reaches the engine whole with its
# newline. The command loop's read and a limited strength's wait still unwind, to the event
# loop, so an idle engine sleeps. Should a change to search's signature leave the name stale,
# search is instrumented again: as fast as quenox.js, never wrong. Measured (web speed tool's
# dialogue in Node.js, depth 9, six alternating rounds): 4.5 % faster than quenox.js.
# Not done, for browsers: JavaScript Promise Integration (Chromium ships it) would let a module
# without Asyncify suspend at the three imports. A trial through the pre-js (the imports wrapped
# in WebAssembly.Suspending, main in WebAssembly.promising, the runtime kept alive past main's
# first suspension) ran the same tree 4 % faster in Chromium (six alternating rounds), but this
# Emscripten's loader knows nothing of it: main's export can only be found by its minified
# name, and "quit" has to be caught as a rejected promise. Worth it once the loader supports it.
add_executable(quenox_node src/main.cpp)
quenox_flags(quenox_node ENGINE)
target_link_libraries(quenox_node PRIVATE quenox_core)
set_target_properties(quenox_node PROPERTIES OUTPUT_NAME quenox-node)
target_link_options(quenox_node PRIVATE
  ${QUENOX_WEB_LINK_FLAGS}
  -sENVIRONMENT=node
  "-sASYNCIFY_REMOVE=[\"search(int, int, int, int)\"]"
  # SHELL: keeps CMake from taking the second --pre-js for a duplicate
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/quenox-node-pre.js"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/quenox-worker.js")
set_property(TARGET quenox_node APPEND PROPERTY LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/web/quenox-node-pre.js ${PROJECT_SOURCE_DIR}/web/quenox-worker.js)
# The benchmark program silences standard input with POSIX pipes, which a worker has not.
set_target_properties(quenox_bench PROPERTIES EXCLUDE_FROM_ALL ON)
