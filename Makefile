# The two commands of the README: `make run` and `make test`. Both install what
# is missing, configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 600

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=Release
# `make run` configures a new build directory without the tests and benchmarks,
# whose packages the show does not need; the targets that build or run those
# turn them on in the same directory, which keeps the show's objects.
SHOW_FLAGS  = -DKELPO_TESTS=OFF -DKELPO_BENCH=OFF
ALL_FLAGS   = -DKELPO_TESTS=ON -DKELPO_BENCH=ON
# The sanitizer build is for finding faults, not for speed: -O1 keeps it quick to
# compile and its reports exact.
ASAN_FLAGS  = -DKELPO_SANITIZE=ON -DKELPO_TESTS=ON -DKELPO_BENCH=OFF \
              -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DCMAKE_C_FLAGS_RELEASE=-O1

.PHONY: all deps deps-run show build build-tests build-asan run test test-unit test-asan fuzz \
        bench clean

all: build

deps-run:
	@./scripts/install-deps.sh run

deps:
	@./scripts/install-deps.sh all

# A build directory that is already configured (by `make test`, say) is left as
# it is.
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(SHOW_FLAGS)

# The show and its data files only.
show: deps-run $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target demo

# The show, its data and its tools (and whatever else the directory is
# configured for).
build: deps-run $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Everything: the show, its tools, the tests and the benchmarks.
build-tests: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(ALL_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) $(ASAN_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Plays the show in a window; without a display it records it to build/show.mp4.
run: show
	@./scripts/run-show.sh $(BUILD)

# Both suites run, the second also when the first fails; the summary says which
# failed.
test: build-tests build-asan
	@status=0; \
	$(MAKE) --no-print-directory test-unit || status=1; \
	$(MAKE) --no-print-directory test-asan || status=$$((status + 2)); \
	case $$status in \
	  0) echo "make test: both suites passed ($(BUILD) and the sanitizer build $(ASAN_BUILD))" ;; \
	  1) echo "make test: FAILED: the tests of $(BUILD); the sanitizer suite passed" >&2 ;; \
	  2) echo "make test: FAILED: the sanitizer suite ($(ASAN_BUILD)); the tests of $(BUILD) passed" >&2 ;; \
	  3) echo "make test: FAILED: both suites, $(BUILD) and the sanitizer build $(ASAN_BUILD)" >&2 ;; \
	esac; \
	exit $$([ $$status -eq 0 ] && echo 0 || echo 1)

# One suite each, on the builds as they are; then why any test was skipped.
test-unit:
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	cd $(CURDIR) && ./scripts/skip-reasons.sh $(BUILD); exit $$status

test-asan:
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS); \
	status=$$?; cd $(CURDIR) && ./scripts/skip-reasons.sh $(ASAN_BUILD); exit $$status

# Long fuzzing runs with libFuzzer; each target for FUZZ_SECONDS.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DKELPO_FUZZ=ON \
	    -DKELPO_TESTS=OFF -DKELPO_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build-tests
	./scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
