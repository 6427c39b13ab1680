# The two commands of the README are `make run` and `make test`; both install
# what is missing, configure and build first.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all run test deps configure build sanitize install uninstall clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	@scripts/run $(BUILD_DIR)/src/tarnwick

# Every test of the program, then the settings and service logic once more
# under AddressSanitizer and UndefinedBehaviorSanitizer.
test: build sanitize
	@cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)
	@cd $(SANITIZE_DIR) && ctest --output-on-failure --parallel $(JOBS)

sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_CORE_ONLY=ON -DTARNWICK_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) --parallel $(JOBS)

install: build
	@scripts/install $(BUILD_DIR)

uninstall:
	@scripts/uninstall

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
