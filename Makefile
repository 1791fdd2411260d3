# Thin wrapper over CMake. `make test` is what CI runs.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# Every Debian package the build, the tests and the front end need.
PACKAGES := cmake ninja-build g++ make pkg-config git \
	libgtest-dev libgmock-dev libbenchmark-dev \
	libsqlite3-dev sqlite3 libcurl4-openssl-dev ca-certificates nlohmann-json3-dev \
	libsodium-dev libglm-dev libcpp-httplib-dev libboost-dev libssl-dev openssl zlib1g-dev \
	libbrotli-dev libsdl2-dev libimgui-dev libstb-dev fonts-dejavu-core xvfb xauth clang

.PHONY: deps build test run bench sanitize clang clean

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

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

run: deps build
	./app/run.sh $(BUILD)

bench: deps build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# The whole suite in a Debug build under AddressSanitizer (memory errors, use after free) and
# LeakSanitizer. Libraries opened at run time stay loaded for the leak check (see
# tests/sanitize/keep_loaded.c); the preload comes before the ASan runtime, hence
# verify_asan_link_order=0. Leaks inside system libraries are listed in tests/sanitize/lsan.supp.
SANITIZE_DIR = $(abspath $(BUILD)-asan)
SANITIZE_ENV = LD_PRELOAD=$(SANITIZE_DIR)/keep_loaded.so ASAN_OPTIONS=verify_asan_link_order=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp

sanitize: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS="-fsanitize=address -fno-omit-frame-pointer"
	cmake --build $(BUILD)-asan -j $(JOBS)
	$(CC) -shared -fPIC -O2 -o $(SANITIZE_DIR)/keep_loaded.so tests/sanitize/keep_loaded.c
	cd $(BUILD)-asan && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) --timeout 900

# Everything (game, server, tests, benchmarks) built with clang as well.
clang: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-clang -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD)-clang -j $(JOBS)

clean:
	rm -rf $(BUILD)
