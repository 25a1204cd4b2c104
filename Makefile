# Thin wrapper over CMake. `make run` installs the dependencies, builds and
# optimizes the example pack; `make test` installs, builds Release and a
# sanitizer Debug build, and runs every test in both.
JOBS ?= $(shell nproc)
RELEASE_DIR ?= build/release
ASAN_DIR ?= build/asan

.PHONY: deps build build-asan run test test-release test-asan bench clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARROWKIT_SANITIZE=ON \
	  -DMARROWKIT_BUILD_BENCHMARKS=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)

run: build
	cd examples && ../$(RELEASE_DIR)/cli/marrowkit options.toml

test-release: build
	ctest --test-dir $(RELEASE_DIR) -j $(JOBS) --output-on-failure --no-tests=error

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_DIR) -j $(JOBS) --output-on-failure --no-tests=error

test: test-release test-asan

# Whole-pack benchmark against zip, advzip, zopflipng, pngquant, oggenc and jq
# (bench/run --help); for instance make bench BENCH_ARGS="--small --scaling".
bench: build
	bench/run $(BENCH_ARGS)

clean:
	rm -rf build
