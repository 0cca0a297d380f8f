# The two commands of the README: `make run` and `make test`. Both install what
# is missing, configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 600

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=Release
# The sanitizer build is for finding faults, not for speed: -O1 keeps it quick to
# compile and its reports exact.
ASAN_FLAGS  = -DKELPO_SANITIZE=ON -DKELPO_BENCH=OFF -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DCMAKE_C_FLAGS_RELEASE=-O1

.PHONY: all deps deps-build build build-asan run test test-unit test-asan fuzz bench clean

all: build

deps-build:
	@./scripts/install-deps.sh build

deps:
	@./scripts/install-deps.sh all

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) $(ASAN_FLAGS)

build: deps-build $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Plays the show in a window; without a display it records it to build/show.mp4.
run: build
	@./scripts/run-show.sh $(BUILD)

test: deps build build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# Long fuzzing runs with libFuzzer; each target for FUZZ_SECONDS.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DKELPO_FUZZ=ON \
	    -DKELPO_TESTS=OFF -DKELPO_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	./scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
