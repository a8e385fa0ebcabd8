# A thin wrapper over CMake. `make run` builds the release engine and starts it on the
# terminal; `make test` builds the tests (asserts on, optimised) and runs them all.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_TEST_FLAGS ?=

.PHONY: all build run test sanitize debug bench clean check-gtest

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

run: build
	./build/quenox

check-gtest:
	@if [ ! -f /usr/include/gtest/gtest.h ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	    echo "GoogleTest is missing: installing libgtest-dev"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y libgtest-dev; \
	  else \
	    echo "GoogleTest is missing: install it with 'sudo apt-get install libgtest-dev'"; \
	    exit 1; \
	  fi; \
	fi

test: check-gtest
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DQUENOX_TESTS=ON -DQUENOX_ASSERTS=ON $(CMAKE_TEST_FLAGS)
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

sanitize: check-gtest
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Release -DQUENOX_TESTS=ON -DQUENOX_ASSERTS=ON \
	  -DQUENOX_SANITIZE=address,undefined $(CMAKE_TEST_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The fingerprint of the search tree (see tools/signature.cpp): a fresh release engine
# searches the benchmark positions to a fixed depth and prints the total node count.
bench:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS) --target quenox_signature
	./build/quenox_signature

debug:
	cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS
	cmake --build build-debug -j $(JOBS)

clean:
	rm -rf build build-test build-sanitize build-debug build-clang build-fuzz

# ---- clang and fuzzing ---------------------------------------------------------------------
# `make test-clang` builds and runs the suite with clang into build-clang; `make fuzz` builds
# the libFuzzer targets (fuzz/) into build-fuzz and runs each for FUZZ_SECONDS seconds.
CLANG_CXX ?= clang++-14
FUZZ_SECONDS ?= 30
CMAKE_FUZZ_FLAGS ?=

.PHONY: test-clang fuzz check-clang

check-clang:
	@if ! command -v $(CLANG_CXX) >/dev/null || \
	    ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	    echo "clang 14 or its libFuzzer runtime is missing: installing clang-14 libclang-rt-14-dev"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y clang-14 libclang-rt-14-dev; \
	  else \
	    echo "clang 14 is missing: install it with 'sudo apt-get install clang-14 libclang-rt-14-dev'"; \
	    exit 1; \
	  fi; \
	fi

test-clang: check-gtest check-clang
	cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_BUILD_TYPE=Release \
	  -DQUENOX_TESTS=ON -DQUENOX_ASSERTS=ON $(CMAKE_TEST_FLAGS)
	cmake --build build-clang -j $(JOBS)
	cd build-clang && ctest --output-on-failure -j $(JOBS)

fuzz: check-clang
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUENOX_ASSERTS=ON -DQUENOX_FUZZ=ON $(CMAKE_FUZZ_FLAGS)
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run build-fuzz $(FUZZ_SECONDS)
