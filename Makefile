# Thin wrapper over CMake. `make test` is what CI runs.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# Every Debian package the build, the tests and the front end need.
PACKAGES := cmake ninja-build g++ make pkg-config git \
	libgtest-dev libgmock-dev libbenchmark-dev libepoxy-dev libgl1-mesa-dri \
	libsqlite3-dev sqlite3 libicu-dev libcurl4-openssl-dev ca-certificates nlohmann-json3-dev \
	libsodium-dev libglm-dev libcpp-httplib-dev libboost-dev libssl-dev openssl zlib1g-dev nginx-light \
	libbrotli-dev libsdl2-dev libimgui-dev libstb-dev fonts-dejavu-core xvfb xauth clang \
	libclang-rt-14-dev libpq-dev postgresql libutf8proc-dev wrk librecast-dev libsdl2-mixer-dev \
	espeak-ng librsvg2-dev python3 libmimalloc-dev

.PHONY: deps build test run bench levels-report sanitize clang fuzz mutants clean web web-test web-bench

# The web build's compiler and the browser its test drives; tclsh writes SQLite's one-file source
# from Debian's source tree (web/deps.sh); brotli packs the page's files.
PACKAGES += emscripten node-acorn chromium chromium-driver tcl brotli

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
		echo "installing:$$missing"; \
		if [ "$$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi; \
		$$SUDO apt-get update && \
		$$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

# WERROR=1 (what CI passes) makes every compiler warning an error, in this build and in the
# sanitizer and tsan builds; WERROR=0 turns that off again in an existing build folder.
WERROR ?=
WERROR_FLAG = $(if $(WERROR),-DCMAKE_COMPILE_WARNING_AS_ERROR=$(if $(filter 1,$(WERROR)),ON,OFF))

# DEBUG_INFO=-g1 builds the optimised build with line tables only (what CI does: a third less
# compile time, and stack traces still name file and line); once set, the build folder keeps it.
DEBUG_INFO ?=
DEBUG_INFO_FLAG = $(if $(DEBUG_INFO),-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $(DEBUG_INFO) -DNDEBUG")

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(WERROR_FLAG) $(DEBUG_INFO_FLAG)

build: $(BUILD)/build.ninja
	$(if $(WERROR)$(DEBUG_INFO),cmake -S . -B $(BUILD) $(WERROR_FLAG) $(DEBUG_INFO_FLAG) >/dev/null)
	cmake --build $(BUILD) -j $(JOBS)

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# ARGS go to the game: make run ARGS="--width 1600 --height 900"
run: deps build
	./app/run.sh $(BUILD) $(ARGS)

bench: deps build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done
	@if [ -f $(WEB_OUT)/index.html ]; then $(MAKE) --no-print-directory web-bench; fi

# Plays every level with the bots (ten seeds each) and writes the difficulty curve to
# docs/levels.md and docs/levels.svg, then the plans of the levels (docs/level_plans.svg) and the
# idea of each at the end of docs/levels.md. Takes a few minutes; not part of test.
levels-report: deps build
	$(BUILD)/tools/levels_report/levels_report --seeds 10 --out docs
	python3 tools/level_design/plans.py docs

# The whole suite built with clang under AddressSanitizer (memory errors, use after free),
# LeakSanitizer and UndefinedBehaviorSanitizer, in one build that also holds the fuzz targets
# (GAME_FUZZ adds libFuzzer's coverage hooks, which cost the tests little), so CI compiles the
# game once for all three. -O1 keeps the suite quick. Libraries opened at run time stay loaded
# for the leak check (see tests/sanitize/keep_loaded.c); leaks inside system libraries are listed
# in tests/sanitize/lsan.supp. An undefined-behaviour finding ends the program with its stack.
# The sanitizer build makes only the test programs (the suite starts the game and the server,
# which come with them).
TEST_TARGETS = $(foreach d,$(wildcard tests/*/),\
	$(if $(shell find $(d) -name '*.cpp' -print -quit),test_$(notdir $(d:/=))))
SANITIZE_DIR = $(abspath $(BUILD)-asan)
# intercept_tls_get_addr=0: clang 14's LeakSanitizer finds the start of a library's dynamic TLS
# block by a guess made for glibc 2.19 and reads a made-up range whenever the block happens to
# start 16 bytes into a page; its thread tracer then crashes at exit (Mesa's software driver holds
# such a block in every window test). Glibc allocates those blocks with malloc, so the leak check
# still reaches them through the thread's TLS vector without the interception.
SANITIZE_ENV = LD_PRELOAD=$(SANITIZE_DIR)/keep_loaded.so ASAN_OPTIONS=intercept_tls_get_addr=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp UBSAN_OPTIONS=print_stacktrace=1
SANITIZE_CONFIGURE = CC=clang CXX=clang++ cmake -S . -B $(BUILD)-asan -G Ninja \
	-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
	-DGAME_TEST_CXX_FLAGS="-O0 -gline-tables-only" -DGAME_FUZZ=ON $(WERROR_FLAG)

sanitize: deps
	$(SANITIZE_CONFIGURE)
	cmake --build $(BUILD)-asan -j $(JOBS) --target $(TEST_TARGETS)
	$(CC) -shared -fPIC -O2 -o $(SANITIZE_DIR)/keep_loaded.so tests/sanitize/keep_loaded.c
	cd $(BUILD)-asan && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) --timeout 900

# Everything (game, server, tests, benchmarks) built with clang as well.
clang: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-clang -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD)-clang -j $(JOBS)

.PHONY: format-check lint tsan
# The linters of `make lint`.
PACKAGES += clang-format clang-tidy

# Every C and C++ file of the tree against .clang-format.
format-check: deps
	git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# clang-format, then clang-tidy (.clang-tidy) over src/, app/ and backend/ with the compile
# commands of a clang configure in build-lint/ (nothing is built). Any finding fails the target.
lint: format-check
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-lint -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
	python3 tests/lint/tidy.py $(BUILD)-lint $(JOBS)

# The game server's tests under ThreadSanitizer: only test_backend and the server are built; the
# game the tests start comes from the plain build, as the game is their peer, not what is
# checked. Every race found is reported, and any report fails the run. GCC warns (-Wtsan) that
# ThreadSanitizer does not follow the standalone fences inside Asio's handler completion; that is
# a limit of the tool, not of our code, so the warning stays off even with WERROR=1.
tsan: deps build
	cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS="-O1 -fsanitize=thread -Wno-tsan" -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
		-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread $(WERROR_FLAG) \
		-DGAME_TEST_GAME_BINARY=$(abspath $(BUILD))/app/game
	cmake --build $(BUILD)-tsan -j $(JOBS) --target test_backend
	cd $(BUILD)-tsan && TSAN_OPTIONS=second_deadlock_stack=1 ./test_backend

# The libFuzzer targets of fuzz/ (in the sanitizer build: clang, AddressSanitizer,
# UndefinedBehaviorSanitizer), all at once, each for FUZZ_SECONDS on a scratch copy of its seed
# corpus, so the tree's corpus stays as it is, with its dictionary fuzz/<name>.dict. Fails when
# a target finds a crash; the input that caused it is left in $(BUILD)-asan/runs/<name>/findings/
# and the target's output in runs/<name>/log.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = $(notdir $(patsubst %/,%,$(wildcard fuzz/corpus/*/)))

fuzz: deps
	$(SANITIZE_CONFIGURE)
	cmake --build $(BUILD)-asan -j $(JOBS) --target fuzz_targets
	@for name in $(FUZZ_TARGETS); do \
		scratch=$(SANITIZE_DIR)/runs/$$name; \
		rm -rf $$scratch && mkdir -p $$scratch/corpus $$scratch/findings && \
		cp -r fuzz/corpus/$$name/. $$scratch/corpus/ && \
		echo "== $$name: $(FUZZ_SECONDS) s" && \
		( cd $$scratch && $(SANITIZE_DIR)/fuzz/$$name -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
			-dict=$(CURDIR)/fuzz/$$name.dict -print_final_stats=1 \
			-artifact_prefix=$$scratch/findings/ corpus >log 2>&1; echo $$? >status ) & \
	done; wait; \
	failed=""; \
	for name in $(FUZZ_TARGETS); do \
		scratch=$(SANITIZE_DIR)/runs/$$name; \
		echo "== $$name"; grep -E '^stat::(number_of_executed_units|peak_rss_mb)' $$scratch/log; \
		if [ "$$(cat $$scratch/status)" != 0 ]; then tail -n 40 $$scratch/log; failed="$$failed $$name"; fi; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzzing found faults in:$$failed"; exit 1; fi

# The game as WebAssembly for browsers (web/): build-web/ holds the page, its script, the wasm
# and the data. The libraries it needs are compiled from their Debian sources once per machine
# into WEB_DEPS_CACHE (web/deps.sh); Emscripten's optimiser finds Debian's acorn through
# NODE_PATH.
WEB_BUILD ?= $(BUILD)-wasm
WEB_OUT ?= build-web
WEB_NODE_PATH = $(patsubst %/acorn/,%,$(dir $(firstword $(shell dpkg -L node-acorn 2>/dev/null | \
	grep '/acorn/package.json$$'))))
WEB_ENV = NODE_PATH=$(WEB_NODE_PATH) JOBS=$(JOBS)

web: deps
	$(WEB_ENV) web/deps.sh $(WEB_BUILD)/web_deps.cmake
	$(WEB_ENV) emcmake cmake -S web -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(WERROR_FLAG) \
		-DWEB_DEPS_FILE=$(abspath $(WEB_BUILD))/web_deps.cmake -DWEB_OUT=$(abspath $(WEB_OUT)) >/dev/null
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# One-line mutants of the rules in economy/, levels/, core/, server/ and backend/ (the table in
# tools/mutants.py), each rebuilt and run against its nearest tests, each of which must fail a
# test. Takes some minutes, so not part of CI: run it after changing those folders.
# MUTANTS="name ..." runs only those.
mutants: deps build
	JOBS=$(JOBS) python3 tools/mutants.py $(BUILD) $(MUTANTS)

# The web build in headless Chromium, served by the reference server at /play (web/test/), played
# by touch through the DevTools protocol: the login screen, registering, the policy, a coin pack
# paid in its pay link's tab, level 1 walked, turned, fired and won, a reload, the manifest, and a
# reload with the server gone (the service worker's copy starts the game, level 1 starts), and
# mouse look through the pointer lock on a desktop browser's profile. Its screenshots go to
# $(WEB_BUILD)/screenshots, beside the desktop window's of the same scenes (taken under Xvfb),
# which they are held against.
web-test: web build
	node --experimental-websocket web/test/play_test.mjs --server $(BUILD)/backend/gameserver \
		--desktop $(BUILD)/app/game --play $(WEB_OUT) --out $(WEB_BUILD)/screenshots

# What the web build costs in headless Chromium (software WebGL2, 1280x720): the bytes of the
# first load as sent, the first frame after the page is opened, the idle main menu's share of a
# core (the whole browser's CPU time over 10 s), level 1's frame times (p50, p99 of 600
# animation frames). Written to $(WEB_BUILD)/bench.json; `make bench` runs it when
# build-web/ exists.
web-bench: web build
	node --experimental-websocket web/test/play_test.mjs --server $(BUILD)/backend/gameserver \
		--desktop $(BUILD)/app/game --play $(WEB_OUT) --out $(WEB_BUILD)/screenshots \
		--measure $(WEB_BUILD)/bench.json

clean:
	rm -rf $(BUILD) $(WEB_BUILD) $(WEB_OUT)
