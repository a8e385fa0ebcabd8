# SPDX-License-Identifier: GPL-3.0-or-later
# The WebAssembly build (emcmake cmake): the unchanged engine as quenox.js + quenox.wasm, where
# quenox.js is a worker script (web/quenox-worker.js in front of Emscripten's loader): a host
# starts it with new Worker(url), posts it command lines and gets each printed line back as a
# message, in a browser or in a Node.js worker thread (platform_web.cpp says how it reads).
#
# NOTE: Asyncify makes every function that may be on the stack at a read resumable: the
# command loop, the searches down to the periodic check, and the wait of a limited strength for
# its time. Only the path to the three imports is instrumented: the engine's one indirect call
# (the clock override of the tests) never reaches the input. The stack of saved frames is far deeper than the search can go (MAX_PLY plies of a
# few hundred bytes each). Measured against the shared-memory build it replaced (the ten
# benchmark positions at depth 8 in Node.js, 16 alternating runs of each, optimising compiler
# only): the median ratio of their times 0.99, inside the spread of a loaded machine; the
# module grew from 100.7 to 105.5 kB.
target_link_options(quenox PRIVATE
  -O3
  -sENVIRONMENT=web,worker,node
  -sASYNCIFY=1 -sASYNCIFY_IMPORTS=[worker_read,worker_waiting,worker_wait] -sASYNCIFY_IGNORE_INDIRECT=1
  -sASYNCIFY_STACK_SIZE=262144
  # The table may be set up to 128 MB with "setoption name Hash"; 4 MB at start-up.
  -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=1
  # "quit" calls exit(), which must reach the worker's onExit.
  -sEXIT_RUNTIME=1
  # No file system: the engine reads through the platform layer and writes only to standard
  # output, which the runtime prints line by line without one. quenox.js: 23.7 kB, not 72.7.
  -sFILESYSTEM=0
  --pre-js ${PROJECT_SOURCE_DIR}/web/quenox-worker.js)
set_property(TARGET quenox APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/quenox-worker.js)
# The benchmark program silences standard input with POSIX pipes, which a worker has not.
set_target_properties(quenox_bench PROPERTIES EXCLUDE_FROM_ALL ON)
