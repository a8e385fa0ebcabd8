# SPDX-License-Identifier: GPL-3.0-or-later
# A thin wrapper over CMake. `make run` builds the release engine and starts it on the
# terminal; `make test` builds the tests (asserts on, optimised) and runs them all.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_TEST_FLAGS ?=
# The release builds (build, run, bench, microbench, profile-build, soak) use clang++: its
# engine searches 17 % more nodes a second than g++'s on the benchmark (-O3 and link-time
# optimisation both, g++ with its flags of cmake/flags.cmake; medians of five alternating runs
# at depth 9, 1,572 against 1,840 ms) and runs 10 % fewer instructions per node (callgrind at
# depth 6: 1,951 against 2,175); link-time optimisation alone makes clang's 3 % faster
# (neutral with g++).
# check-release installs clang (and llvm, whose archiver puts the LTO objects into the
# library) with apt-get when they are missing and make runs as root; otherwise it names
# them. RELEASE_CXX=g++ picks another compiler and needs neither. They stay
# position-independent, as Debian builds its packages: FIXED_LAYOUT=ON trades that for 3 to
# 5 % more speed (QUENOX_FIXED_LAYOUT, cmake/speed.cmake).
RELEASE_CXX ?= $(or $(shell command -v clang++ 2>/dev/null),clang++)
FIXED_LAYOUT ?= OFF

# Match-running frameworks build an engine with `make -j EXE=<name> [CXX=<compiler>]`: with
# EXE the release engine is also left at <name> (beside this Makefile unless a path is
# given), and a CXX given on the command line or in the environment is its compiler. Without
# EXE, CXX is not read: make always has a default for it, and the release builds stay as
# they are.
EXE ?=
ifneq ($(EXE),)
ifneq ($(filter command% environment%,$(origin CXX)),)
RELEASE_CXX := $(CXX)
endif
endif

RELEASE_FLAGS = -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(RELEASE_CXX) \
  -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DQUENOX_FIXED_LAYOUT=$(FIXED_LAYOUT)
# $(call configure_release,DIR): configures a release build folder. NOTE: CMake meets a
# folder configured with another compiler by deleting its cache and configuring again with
# the new compiler alone: the other settings given on that command line are lost (the
# engine was then built without LTO, and so was the next build back with the first
# compiler). Such a folder is configured from scratch instead.
configure_release = fresh=; [ ! -f $(1)/CMakeCache.txt ] || \
	  grep -qx 'CMAKE_CXX_COMPILER:[A-Z]*=$(RELEASE_CXX)' $(1)/CMakeCache.txt || fresh=--fresh; \
	cmake $$fresh -S . -B $(1) $(RELEASE_FLAGS)

# $(call need,WHAT:PACKAGE ...): WHAT is a command, or the path (a pattern) of a file that the
# Debian package installs. Installs the packages of whatever is missing when run as root with
# apt-get at hand; otherwise names them and fails.
need = missing=""; for t in $(1); do what=$${t%%:*}; \
	  case $$what in /*) ls $$what >/dev/null 2>&1 ;; *) command -v $$what >/dev/null ;; esac \
	    || missing="$$missing $${t\#*:}"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	    echo "Missing:$$missing: installing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else \
	    echo "Missing: install them with 'sudo apt-get install$$missing'"; \
	    exit 1; \
	  fi; \
	fi

.PHONY: all build run test sanitize debug bench clean check-gtest check-release check-fathom

all: build

check-release: check-fathom
	@case "$(notdir $(RELEASE_CXX))" in clang++) \
	  ( $(call need,$(RELEASE_CXX):clang llvm-ar:llvm) ) || \
	    { echo "(or build with g++: make $(or $(MAKECMDGOALS),build) RELEASE_CXX=g++)"; exit 1; } ;; \
	esac

build: check-release
	@$(call configure_release,build)
	cmake --build build -j $(JOBS)
ifneq ($(EXE),)
	cp build/quenox $(EXE)
endif

run: build
	./build/quenox

check-gtest: check-fathom
	@$(call need,/usr/include/gtest/gtest.h:libgtest-dev)

# The endgame tables' prober, which the native build links.
check-fathom:
	@$(call need,/usr/include/tbprobe.h:libfathom-dev)

test: check-gtest
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DQUENOX_TESTS=ON -DQUENOX_ASSERTS=ON $(CMAKE_TEST_FLAGS)
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# The suite under AddressSanitizer and UBSan, built with clang: g++ 12's UBSan takes the
# address of a thread_local variable (the thread's base plus a negative offset) for arithmetic
# on a null pointer, and stops the engine with "null pointer passed as argument" at a memset
# of its history or "applying non-zero offset to null pointer" where nothing is null.
# --fresh: a folder configured with another compiler would lose these settings (see
# configure_release). abort_on_error: a report ends the process by a signal, never with the
# status 1 that the engine gives at the end of its input.
# allocator_may_return_null: a "Hash" the machine cannot give must come back as a failed
# allocation, which the engine answers by keeping its table; the sanitizers' allocators would
# end the process instead.
sanitize: check-gtest check-clang
	cmake --fresh -S . -B build-sanitize -DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_BUILD_TYPE=Release \
	  -DQUENOX_TESTS=ON -DQUENOX_ASSERTS=ON -DQUENOX_SANITIZE=address,undefined $(CMAKE_TEST_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=abort_on_error=1:allocator_may_return_null=1 \
	  UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The benchmark program (see tools/bench.cpp): a fresh release engine searches the benchmark
# positions to a fixed depth and prints each one's speed and the total node count, the
# fingerprint of the search tree (depth 10 by default, the figure every commit states;
# `make bench BENCH_DEPTH=7` for another depth), then the driver signature, the fingerprint of
# the searches that real "go" lines run (the same at any depth).
BENCH_DEPTH ?=
bench: check-release
	@$(call configure_release,build)
	cmake --build build -j $(JOBS) --target quenox_bench
	./build/quenox_bench $(BENCH_DEPTH)

# The parallel search's time to depth (see tools/time_to_depth.py): the release benchmark
# program searches the benchmark positions to TTD_DEPTH plies, each from an empty table of
# TTD_HASH MB, on each of the TTD_THREADS thread counts, in TTD_ROUNDS rounds that alternate
# the counts, and the medians per count are printed, in all and per position.
TTD_DEPTH ?= 10
TTD_ROUNDS ?= 5
TTD_THREADS ?= 1,2,4,8
TTD_HASH ?= 64
.PHONY: time-to-depth
time-to-depth: check-release
	@$(call configure_release,build)
	cmake --build build -j $(JOBS) --target quenox_bench
	python3 tools/time_to_depth.py --depth $(TTD_DEPTH) --rounds $(TTD_ROUNDS) \
	  --threads $(TTD_THREADS) --hash $(TTD_HASH) build/quenox_bench

debug:
	cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS
	cmake --build build-debug -j $(JOBS)

# Every build folder is build or build-<something> (see .gitignore), whichever made it.
clean:
	rm -rf build $(wildcard build-*/)

# The Debian package build-deb/quenox_<version>_<arch>.deb: the engine in /usr/games, its
# manual page, the user's README. Built the Debian way (debian/: dh with its CMake support,
# the hardening flags of dpkg-buildflags, clang++ with LTO as the release build), by
# dpkg-buildpackage in a clean copy of the tree in build-deb/, which also receives the
# results. QUENOX_MAINTAINER="Name <address>" names the maintainer in the .deb and, as its
# Maintainer and Changed-By, in the .changes file (debian/rules says what it is without).
PACKAGE_TOOLS = dpkg-buildpackage:dpkg-dev dh:debhelper cmake:cmake clang++:clang llvm-ar:llvm \
  /usr/share/build-essential/list:build-essential
.PHONY: package windows check-package
check-package:
	@$(call need,$(PACKAGE_TOOLS))

package: check-package
	rm -rf build-deb
	mkdir -p build-deb/quenox
	if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then \
	  git ls-files -z --cached --others --exclude-standard | tar -c --null -T - -f - | tar -x -C build-deb/quenox; \
	else \
	  tar -c --exclude='./build*' --exclude=./node_modules -f - . | tar -x -C build-deb/quenox; \
	fi
	cd build-deb/quenox && maintainer="$$(debian/rules -s print-maintainer)" && \
	  dpkg-buildpackage -us -uc -b -m"$$maintainer" -e"$$maintainer" $(if $(filter-out 1,$(JOBS)),-j$(JOBS))
	@ls build-deb/quenox_*.deb

# quenox.exe for 64-bit Windows, cross-compiled with clang for mingw-w64 into build-windows/
# (cmake/mingw-w64.cmake says why clang).
windows:
	test -f build-windows/CMakeCache.txt || cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake
	cmake --build build-windows -j $(JOBS) --target quenox

# ---- the engine in the browser -------------------------------------------------------------
# `make web` builds the WebAssembly engine with Emscripten in build-web and assembles the page
# in build-web/site (web/ plus the engine, with the Node.js module that quenox.js hands over
# to in a Node.js worker thread, the board and rules libraries from npm, and the licence texts
# of all three); `make web-package` packs the engine as the npm package
# build-web/quenox-<version>.tgz (web/package/); `make web-test` compares the engine under
# Node.js with the native build, checks the page's server, plays on the page in a headless
# Chromium, and installs the package and drives it in Node.js and in Chromium. Any static
# server can serve the page; `node web/serve.mjs` is one (see README).
#
# Debian's Node.js does not look in Debian's own module folder, where Emscripten's JavaScript
# optimizer finds acorn.
WEB_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}
WEB_TOOLS = emcmake:emscripten node:nodejs npm:npm
WEB_VERSION = $(shell grep -o 'Quenox VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
WEB_PAGE = web/index.html web/style.css web/app.mjs web/engine.mjs web/exchange.mjs

.PHONY: check-web check-chromium web web-package web-test

check-web:
	@$(call need,$(WEB_TOOLS))

check-chromium:
	@$(call need,chromium:chromium python3:python3)

node_modules/.package-lock.json: package.json package-lock.json
	npm ci --no-audit --no-fund

web: check-web node_modules/.package-lock.json
	$(WEB_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release
	$(WEB_ENV) cmake --build build-web -j $(JOBS) --target quenox quenox_node
	rm -rf build-web/site
	mkdir -p build-web/site/lib/chessground
	cp $(WEB_PAGE) build-web/quenox.wasm build-web/quenox-node.js build-web/quenox-node.wasm build-web/site/
	{ cat web/worker-guard.js build-web/quenox.js; echo '})();'; } > build-web/site/quenox.js
	cp node_modules/chessground/dist/*.js node_modules/chessground/assets/*.css build-web/site/lib/chessground/
	cp node_modules/chess.js/dist/esm/chess.js build-web/site/lib/
	{ cat web/licenses.txt; \
	  printf '\n==== quenox.js and quenox.wasm ====\n\n'; cat web/package/NOTICES.txt; \
	  printf '\n==== chess.js ====\n\n'; cat node_modules/chess.js/LICENSE; \
	  printf '\n==== Quenox and chessground: the GNU General Public License ====\n\n'; cat COPYING; \
	} > build-web/site/licenses.txt

web-package: web
	rm -rf build-web/package build-web/quenox-*.tgz
	mkdir -p build-web/package
	cp build-web/site/quenox.js build-web/quenox.wasm build-web/quenox-node.js build-web/quenox-node.wasm \
	  web/package/NOTICES.txt COPYING build-web/package/
	node web/package/readme.mjs build-web/package/quenox.js web/package/README.md build-web/package/README.md
	sed 's/@VERSION@/$(WEB_VERSION)/' web/package/package.json.in > build-web/package/package.json
	cd build-web && npm pack ./package

web-test: build web-package check-chromium
	node tests/web/compare.mjs build/quenox build-web/site
	node tests/web/serve.mjs build-web/site
	node tests/web/browser.mjs build-web/site build-web/screenshots
	node tests/web/package.mjs build-web/quenox-$(WEB_VERSION).tgz

# ---- speed: microbenchmarks and the profile-guided build (cmake/speed.cmake) -----------------
.PHONY: microbench profile-build check-benchmark

check-benchmark:
	@$(call need,/usr/include/benchmark/benchmark.h:libbenchmark-dev)

# Timings of the hot routines on a table of positions; MICROBENCH_FLAGS passes options to
# Google Benchmark (e.g. --benchmark_filter=evaluate).
MICROBENCH_FLAGS ?=
microbench: check-release check-benchmark
	@$(call configure_release,build-micro) -DQUENOX_MICROBENCH=ON
	cmake --build build-micro -j $(JOBS) --target quenox_microbench
	./build-micro/quenox_microbench $(MICROBENCH_FLAGS)

# Profile-guided release build in build-pgo: instrument, train on the benchmark program at
# PGO_TRAIN_DEPTH, rebuild every target from the profile. The engine is build-pgo/quenox.
# Always from scratch: a cache made with another compiler would be reset by CMake, and the
# profile stage with it.
# It is not the default because it loses: 2 to 5 % fewer nodes per second than the plain
# release build with clang++ 14 (medians of paired ratios over 7 to 10 alternating rounds of
# quenox_bench 9), 1 to 4 % with g++ 12, although the profile matches (no stale or mismatched
# function but the benchmark's main) and clang's profiled engine runs 7 % fewer instructions
# (callgrind at depth 6: 1,163.6 M against 1,255.7 M). The profile makes the compiler peel
# and inline the hot loops and calls into search and q_search: the code grows from 44 to 62 KB
# and no longer fits a 32 KB instruction cache (simulated misses 9 thousand against 1.7
# million). Holding the growth back (no loop peeling, no cost-benefit inlining, a hot
# call-site threshold of 325, given to the link-time optimiser too: 44 KB, 1,199 M
# instructions) still loses 2 to 4 %; so do front-end instead of IR profiles,
# context-sensitive profiles, full LTO and a build without LTO.
PGO_TRAIN_DEPTH ?= 8
PROFDATA ?= $(shell command -v llvm-profdata 2>/dev/null || ls /usr/bin/llvm-profdata-* 2>/dev/null | head -n 1)
profile-build: check-release
	rm -rf build-pgo
	cmake -S . -B build-pgo $(RELEASE_FLAGS) -DQUENOX_PGO=generate
	cmake --build build-pgo -j $(JOBS) --target quenox_bench
	./build-pgo/quenox_bench $(PGO_TRAIN_DEPTH)
	if ls build-pgo/pgo-data/*.profraw >/dev/null 2>&1; then \
	  $(PROFDATA) merge -output=build-pgo/pgo-data/default.profdata build-pgo/pgo-data/*.profraw; \
	fi
	cmake -S . -B build-pgo $(RELEASE_FLAGS) -DQUENOX_PGO=use
	cmake --build build-pgo -j $(JOBS) --clean-first
	./build-pgo/quenox_bench $(PGO_TRAIN_DEPTH)

# The soak: GAMES complete games of the release engine against itself at a fast clock,
# PARALLEL at once (each game runs two engine processes), from seeded random openings;
# every reply is checked and any failure makes the run fail (see tools/soak.cpp). SOAK_FLAGS
# passes more options to it, e.g. "--option Threads=2 --opponent-option Threads=2".
GAMES ?= 100
PARALLEL ?= $(JOBS)
SEED ?= 1
SOAK_FLAGS ?=

.PHONY: soak
soak: check-release
	@$(call configure_release,build)
	cmake --build build -j $(JOBS) --target quenox_soak
	./build/quenox_soak --games $(GAMES) --jobs $(PARALLEL) --seed $(SEED) $(SOAK_FLAGS)

# ---- clang and fuzzing ---------------------------------------------------------------------
# `make test-clang` builds and runs the suite with clang into build-clang; `make tsan` builds
# the engine and the suite with ThreadSanitizer into build-tsan and runs the tests that search
# on several threads (TSAN_TESTS: the parallel searches in-process, the engine with helpers
# through pipes, the table's slots), a race failing the test that ran into it; `make fuzz`
# builds the libFuzzer targets (fuzz/) into build-fuzz and runs each for FUZZ_SECONDS seconds.
CLANG_CXX ?= clang++-14
FUZZ_SECONDS ?= 30
CMAKE_FUZZ_FLAGS ?=
TSAN_TESTS ?= ParallelSearch\.|ThreadPool\.|Threads\.|HashTable\.

.PHONY: test-clang tsan fuzz check-clang

check-clang:
	@$(call need,$(CLANG_CXX):clang-14 /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev)

test-clang: check-gtest check-clang
	cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_BUILD_TYPE=Release \
	  -DQUENOX_TESTS=ON -DQUENOX_ASSERTS=ON $(CMAKE_TEST_FLAGS)
	cmake --build build-clang -j $(JOBS)
	cd build-clang && ctest --output-on-failure -j $(JOBS)

# halt_on_error: the first race ends the process (the engine, or the unit tests) with 66, so
# the test fails even where the race changed nothing it checks. log_path: every process
# writes its reports to build-tsan/races/, and any report fails the run: an engine that a
# test kills at its end, or whose exit it does not read, could race unseen, and ctest shows
# no output of a test that passed.
tsan: check-gtest check-clang
	cmake -S . -B build-tsan -DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUENOX_TESTS=ON -DQUENOX_ASSERTS=ON -DQUENOX_SANITIZE=thread $(CMAKE_TEST_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target quenox unit_tests e2e_tests
	rm -rf build-tsan/races && mkdir build-tsan/races
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:exitcode=66:allocator_may_return_null=1:log_path=$(CURDIR)/build-tsan/races/report \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'
	@if [ -n "$$(ls build-tsan/races)" ]; then cat build-tsan/races/*; \
	  echo "ThreadSanitizer reports in build-tsan/races"; exit 1; fi

# `make memcheck` builds the engine with g++ into build-memcheck and holds a few short UCI
# dialogues with it under valgrind's memcheck (the lines of MultiPV, searchmoves, "go mate",
# a strength level, pondering, two threads), any error failing the run: memcheck sees the
# reads of memory never written, which no sanitizer build reports. The script says more;
# MEMCHECK_DIALOGUES picks some of them by name.
MEMCHECK_DIALOGUES ?=
.PHONY: memcheck
memcheck:
	.ci/memcheck $(MEMCHECK_DIALOGUES)

fuzz: check-clang
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUENOX_ASSERTS=ON -DQUENOX_FUZZ=ON $(CMAKE_FUZZ_FLAGS)
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run build-fuzz $(FUZZ_SECONDS)
