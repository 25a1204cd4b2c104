# Thin wrapper over CMake. `make run` installs the dependencies, builds and
# optimizes the example pack; `make test` installs, checks the formatting
# and the include layering, builds Release, a sanitizer Debug build and a
# ThreadSanitizer build, all with warnings as errors, and runs every test
# in each; `make fuzz` builds the fuzz targets with clang 19 and runs each
# for FUZZ_SECONDS on its seeds.
JOBS ?= $(shell nproc)
RELEASE_DIR ?= build/release
ASAN_DIR ?= build/asan
TSAN_DIR ?= build/tsan
FUZZ_DIR ?= build/fuzz
FUZZ_SECONDS ?= 20
FUZZ_JOBS ?= 4
WERROR ?= ON
# The one clang-format the formatting check uses (scripts/install-deps).
CLANG_FORMAT ?= clang-format-14

.PHONY: deps build build-asan build-tsan run test test-release test-asan test-tsan check-format check-layering \
        format fuzz-build fuzz bench clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARROWKIT_WERROR=$(WERROR)
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARROWKIT_SANITIZE=ON \
	  -DMARROWKIT_BUILD_BENCHMARKS=OFF -DMARROWKIT_WERROR=$(WERROR)
	cmake --build $(ASAN_DIR) -j $(JOBS)

build-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARROWKIT_SANITIZE_THREADS=ON \
	  -DMARROWKIT_BUILD_BENCHMARKS=OFF -DMARROWKIT_WERROR=$(WERROR)
	cmake --build $(TSAN_DIR) -j $(JOBS)

run: build
	cd examples && ../$(RELEASE_DIR)/cli/marrowkit options.toml

test-release: build
	ctest --test-dir $(RELEASE_DIR) -j $(JOBS) --output-on-failure --no-tests=error

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_DIR) -j $(JOBS) --output-on-failure --no-tests=error

test-tsan: build-tsan
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(TSAN_DIR) -j $(JOBS) --output-on-failure --no-tests=error

# Every C++ file of ours, as git knows them.
FORMATTED = git ls-files -- '*.cc' '*.h'

check-format: deps
	$(FORMATTED) | xargs $(CLANG_FORMAT) --dry-run --Werror

format:
	$(FORMATTED) | xargs $(CLANG_FORMAT) -i

check-layering:
	scripts/include-matrix --check

test: check-format check-layering test-release test-asan test-tsan

fuzz-build: deps
	CC=clang-19 CXX=clang++-19 cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMARROWKIT_FUZZ=ON -DMARROWKIT_BUILD_TESTS=OFF -DMARROWKIT_BUILD_BENCHMARKS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)

fuzz: fuzz-build
	fuzz/run-fuzzers -b $(FUZZ_DIR) -t $(FUZZ_SECONDS) -j $(FUZZ_JOBS)

# Whole-pack benchmark against zip, advzip, zopflipng, optipng, pngquant,
# oggenc and jq (bench/run --help); for instance
# make bench BENCH_ARGS="--small --scaling".
bench: build
	bench/run $(BENCH_ARGS)

clean:
	rm -rf build
