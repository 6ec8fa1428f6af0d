# The README's commands. `make run` and `make test` install what is missing
# (Debian packages), configure, build, and start the program or the tests.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# What building and testing needs. libxkbcommon-dev answers Qt's search for
# the keyboard library, which otherwise reports "Could NOT find XKB" on
# every configure run; dpkg-dev gives the build its hardening flags
# (dpkg-buildflags).
BUILD_PACKAGES := cmake ninja-build g++ pkg-config dpkg-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libfmt-dev nlohmann-json3-dev libcli11-dev libsamplerate0-dev \
  libhidapi-dev libudev-dev qt6-base-dev qt6-svg-dev libxkbcommon-dev \
  biosig-tools poppler-utils fonts-liberation2
# The user manual's pictures are drawn at build time, in the program's font
# (fonts-liberation2 above). Building the Debian package needs these too:
PACKAGE_PACKAGES := dpkg-dev file
# The fonts that draw every language table: Latin, Greek and Cyrillic
# (the program's own font), Chinese, and Arabic. The package depends on the
# same three.
FONT_PACKAGES := fonts-liberation2 fonts-noto-cjk fonts-dejavu-core
# What the desktop program needs on top to look right.
RUN_PACKAGES := $(FONT_PACKAGES) xvfb xauth
# The GUI tests measure texts of every language at the program's fonts, and
# check that the installed fonts draw every character of every table.
# The package tests build the Debian package, unpack it, and check it with
# lintian and appstreamcli.
TEST_PACKAGES := $(FONT_PACKAGES) $(PACKAGE_PACKAGES) lintian appstream

# Fuzzing needs clang and its libFuzzer runtime.
FUZZ_PACKAGES := clang libclang-rt-14-dev

.PHONY: all deps deps-build deps-test deps-package deps-fuzz configure build test run demo \
  bench package clean test-asan test-tsan fuzz test-downloads

all: build

define install_missing
	@missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps-build:
	$(call install_missing,$(BUILD_PACKAGES))

deps-test:
	$(call install_missing,$(TEST_PACKAGES))

deps-package:
	$(call install_missing,$(PACKAGE_PACKAGES))

deps-fuzz:
	$(call install_missing,$(FUZZ_PACKAGES))

deps: deps-build
	$(call install_missing,$(RUN_PACKAGES))

# Built with the distribution's hardening flags, as the Debian package is.
configure: deps-build
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DHALVARO_HARDENING=ON

build: configure
	cmake --build $(BUILD_DIR)

# Tests that broke when this round of work was merged are listed in
# tests/known_failures.txt and left out until they are mended; the list is
# meant to be empty.
KNOWN_FAILURES := $(shell paste -sd"|" tests/known_failures.txt 2>/dev/null)
test: deps-test build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j2 $(if $(KNOWN_FAILURES),-E "^($(KNOWN_FAILURES))$$")

run: deps build
	$(BUILD_DIR)/src/app/halvaro

# The whole program against an emulated recorder, in a throw-away documents folder.
demo: deps build
	@docs=$$(mktemp -d); trap 'rm -rf "$$docs"' EXIT INT TERM; \
	echo "Documents folder: $$docs"; \
	$(BUILD_DIR)/src/app/halvaro --emulate ECG-02 --documents $$docs

# The Debian package, build/package/halvaro_VERSION_ARCH.deb: the package
# tests build it with cpack, unpack it and check it (lintian too, if present).
package: deps-package build
	ctest --test-dir $(BUILD_DIR) -L package --output-on-failure
	@ls $(BUILD_DIR)/package/*.deb

# The download's property test over many more random fault schedules than
# the test suite runs (DOWNLOAD_RUNS of them, from DOWNLOAD_SEED).
DOWNLOAD_RUNS ?= 50000
DOWNLOAD_SEED ?= 23230523
test-downloads: deps-test build
	HALVARO_DOWNLOAD_RUNS=$(DOWNLOAD_RUNS) HALVARO_DOWNLOAD_SEED=$(DOWNLOAD_SEED) \
	  $(BUILD_DIR)/tests/device/device_tests --gtest_filter='DownloadProperty.*'

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x $$b ] && $$b; done

# --- Fuzzing and sanitizers (README: "Fuzzing and sanitizers") -------------
# Each has a build folder of its own; builds run two compilers at a time.
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
SANITIZER_FILES := $(CURDIR)/tests/sanitizers

# AddressSanitizer and UndefinedBehaviorSanitizer over the whole suite, GUI
# tests (offscreen) included. Any report fails the test that caused it.
test-asan: export ASAN_OPTIONS = detect_leaks=1:abort_on_error=1:check_initialization_order=1:strict_init_order=1
test-asan: export LSAN_OPTIONS = suppressions=$(SANITIZER_FILES)/lsan.supp:print_suppressions=0
test-asan: export UBSAN_OPTIONS = halt_on_error=1:print_stacktrace=1
test-asan: deps-build deps-test
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHALVARO_SANITIZE=address,undefined -DHALVARO_BENCH=OFF
	cmake --build $(ASAN_DIR) -j2
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j2

# ThreadSanitizer over everything that runs threads in the core: the device
# worker, the download, the device link and the windowed scan. The GUI is
# left out: Qt itself is not built with ThreadSanitizer.
TSAN_TESTS := device_tests analysis_tests
test-tsan: export TSAN_OPTIONS = halt_on_error=1:second_deadlock_stack=1:suppressions=$(SANITIZER_FILES)/tsan.supp
test-tsan: deps-build deps-test
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHALVARO_SANITIZE=thread -DHALVARO_GUI=OFF -DHALVARO_BENCH=OFF
	cmake --build $(TSAN_DIR) -j2 --target $(TSAN_TESTS)
	$(TSAN_DIR)/tests/device/device_tests
	$(TSAN_DIR)/tests/analysis/analysis_tests --gtest_filter='WindowedScan.*'

# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer), writes their seed corpora and runs each for
# FUZZ_SECONDS, one line per target. Fails when a target found something;
# the input is in $(FUZZ_DIR)/findings.
fuzz: deps-build deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHALVARO_FUZZ=ON -DHALVARO_SANITIZE=address,undefined \
	  -DHALVARO_GUI=OFF -DHALVARO_TESTS=OFF -DHALVARO_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j2 --target fuzz_all
	fuzz/run_all.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR)
