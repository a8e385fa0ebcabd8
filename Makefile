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
	rm -rf build build-test build-sanitize build-debug

# The soak: GAMES complete games of the release engine against itself at a fast clock,
# PARALLEL at once (each game runs two engine processes), from seeded random openings;
# every reply is checked and any failure makes the run fail (see tools/soak.cpp).
GAMES ?= 100
PARALLEL ?= $(JOBS)
SEED ?= 1

.PHONY: soak
soak:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS) --target quenox_soak
	./build/quenox_soak --games $(GAMES) --jobs $(PARALLEL) --seed $(SEED)
