# The two commands of the README: `make run` and `make test`. Both install what
# is missing, configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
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

.PHONY: all deps deps-run show build build-tests build-asan run test test-unit test-asan test-tsan check fuzz \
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

# Every suite runs, also when one before it fails; the summary says which
# failed.
test: build-tests build-asan
	@failed=""; \
	$(MAKE) --no-print-directory check || failed="$$failed the format or layer check;"; \
	$(MAKE) --no-print-directory test-unit || failed="$$failed the tests of $(BUILD);"; \
	$(MAKE) --no-print-directory test-asan || failed="$$failed the sanitizer suite ($(ASAN_BUILD));"; \
	$(MAKE) --no-print-directory test-tsan || failed="$$failed the thread sanitizer test ($(TSAN_BUILD));"; \
	$(MAKE) --no-print-directory test-web-if-installed || failed="$$failed the web page's test;"; \
	if [ -z "$$failed" ]; then \
	  echo "make test: every suite passed ($(BUILD), the sanitizer builds $(ASAN_BUILD) and $(TSAN_BUILD), the web page)"; \
	else echo "make test: FAILED:$$failed" >&2; exit 1; fi

# The house rules of HACKING: the format of .clang-format and the layer rule.
check:
	@status=0; ./scripts/check-format.sh || status=1; ./scripts/check-layers.sh || status=1; \
	exit $$status

# One suite each, on the builds as they are; then why any test was skipped.
test-unit:
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	cd $(CURDIR) && ./scripts/skip-reasons.sh $(BUILD); exit $$status

test-asan:
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS); \
	status=$$?; cd $(CURDIR) && ./scripts/skip-reasons.sh $(ASAN_BUILD); exit $$status

# The engine's per-thread state under ThreadSanitizer: only the test of eight
# scenes on eight threads is built in that tree, which keeps it to a minute.
TSAN_FLAGS  = -DKELPO_TSAN=ON -DKELPO_TESTS=ON -DKELPO_BENCH=OFF \
              -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DCMAKE_C_FLAGS_RELEASE=-O1
test-tsan: deps
	@[ -f $(TSAN_BUILD)/build.ninja ] || cmake -S . -B $(TSAN_BUILD) $(CMAKE_FLAGS) $(TSAN_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target scene_threads_tests
	cd $(TSAN_BUILD)/bin && TSAN_OPTIONS=halt_on_error=1 ./scene_threads_tests

# Long fuzzing runs with libFuzzer; each target for FUZZ_SECONDS (only those in
# FUZZ_TARGETS when it is given, e.g. FUZZ_TARGETS="fuzz_gltf_export fuzz_view").
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DKELPO_FUZZ=ON \
	    -DKELPO_TESTS=OFF -DKELPO_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: build-tests
	./scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)

# ---- The show and the scene page on the web ---------------------------------
# `make web` builds both pages with Debian's emscripten into $(WEB_OUT)/ (libxmp
# and libimagequant from Debian's source packages, the data files from the
# native asset maker); `make web-serve` serves them on 127.0.0.1; `make
# web-test` checks them in headless Chromium against the native programs; `make
# web-bench` measures the show on the page's real clock and the scene page's
# first frame and playing rate.
WEB_OUT   ?= build-web
WEB_BUILD ?= build-web-cmake
WEB_PORT  ?= 8070
# Debian's emscripten finds its JS tools' modules there.
WEB_ENV    = NODE_PATH=/usr/share/nodejs

.PHONY: web web-serve web-test web-bench test-web-if-installed clean-web

$(WEB_BUILD)/build.ninja:
	@./scripts/install-deps.sh web
	@./scripts/install-deps.sh libxmp-source $(WEB_BUILD)/src
	@./scripts/install-deps.sh libimagequant-source $(WEB_BUILD)/src
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DKELPO_LIBXMP_SOURCE=$$(ls -d $(CURDIR)/$(WEB_BUILD)/src/libxmp-*/ | head -n 1) \
	    -DKELPO_LIBIMAGEQUANT_SOURCE=$$(ls -d $(CURDIR)/$(WEB_BUILD)/src/libimagequant-*/ | head -n 1) \
	    -DKELPO_ASSETMAKER=$(CURDIR)/$(BUILD)/bin/assetmaker -DKELPO_WEB_OUT=$(CURDIR)/$(WEB_OUT)

web: build $(WEB_BUILD)/build.ninja
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-serve: web
	node scripts/serve-web.mjs $(WEB_OUT) $(WEB_PORT)

web-test: web
	node tests/web/web_test.mjs $(WEB_OUT) $(BUILD)/bin/demo
	node tests/web/viewer_test.mjs $(WEB_OUT) $(BUILD)/bin/scenetool

web-bench: web
	node bench/web/page_bench.mjs $(WEB_OUT)
	node bench/web/viewer_bench.mjs $(WEB_OUT)

# Part of `make test` wherever emscripten and chromium are installed (make deps
# installs them).
test-web-if-installed:
	@if command -v emcc >/dev/null && command -v chromium >/dev/null; then \
	    $(MAKE) --no-print-directory web-test; \
	else echo "web-test skipped: emscripten or chromium is not installed"; fi

clean: clean-web
clean-web:
	rm -rf $(WEB_OUT) $(WEB_BUILD)
