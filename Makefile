# The README's commands. `make run` and `make test` install what is missing
# (Debian packages), configure, build, and start the program or the tests.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# What building and testing needs.
BUILD_PACKAGES := cmake ninja-build g++ pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libfmt-dev nlohmann-json3-dev libcli11-dev libsamplerate0-dev \
  libhidapi-dev libudev-dev qt6-base-dev qt6-svg-dev \
  biosig-tools poppler-utils fonts-liberation2
# The user manual's pictures are drawn at build time, in the program's font
# (fonts-liberation2 above). Building the Debian package needs these too:
PACKAGE_PACKAGES := dpkg-dev file
# What the desktop program needs on top to look right.
RUN_PACKAGES := fonts-liberation2 fonts-noto-cjk xvfb xauth
# The GUI tests measure texts of every language at the program's fonts
# (Latin, Cyrillic, Greek, Arabic and CJK).
# The package tests build the Debian package and unpack it.
TEST_PACKAGES := fonts-liberation2 fonts-noto-cjk fonts-dejavu-core $(PACKAGE_PACKAGES)

.PHONY: all deps deps-build deps-test deps-package configure build test run demo bench package clean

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

deps: deps-build
	$(call install_missing,$(RUN_PACKAGES))

configure: deps-build
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR)

test: deps-test build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j2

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

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x $$b ] && $$b; done

clean:
	rm -rf $(BUILD_DIR)
