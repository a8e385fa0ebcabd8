# SPDX-License-Identifier: GPL-3.0-or-later
# The WebAssembly build (emcmake cmake): the unchanged engine as quenox.js + quenox.wasm, a
# module factory createQuenox that a Web Worker (web/engine-worker.js) or a Node.js worker
# thread instantiates; main runs at once and reads its lines from the platform layer.
target_link_options(quenox PRIVATE
  -O3
  -sMODULARIZE=1 -sEXPORT_NAME=createQuenox
  -sENVIRONMENT=web,worker,node
  # The table may be set up to 128 MB with "setoption name Hash"; 4 MB at start-up.
  -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=1
  # "quit" and the end of input call exit(), which must reach the worker's onExit.
  -sEXIT_RUNTIME=1)
# The benchmark program silences standard input with POSIX pipes, which a worker has not.
set_target_properties(quenox_bench PROPERTIES EXCLUDE_FROM_ALL ON)
