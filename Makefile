# The two commands of the README are `make run` and `make test`; both install
# what is missing, configure and build first: `make run` only the program,
# `make test` everything. `make bench`, `make soak` and `make stress` measure
# the built program (bench/README.md says how), `make screenshots` takes the
# README's pictures again; none of them is part of `make test`.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
BUILD_TYPE ?= RelWithDebInfo
GENERATOR ?= Ninja
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

BENCH_RUNS ?= 5
BENCH_ENV ?=
BENCH_ARGS ?=
SOAK_ENV ?=
SOAK_ARGS ?=
STRESS_ARGS ?= --starts 300 --at-once 3

# A build folder configured before with Unix Makefiles: its make runs below
# this one and would otherwise print every folder it enters.
MAKEFLAGS += --no-print-directory

# $(call configure,FOLDER,SOURCE,OPTIONS[,AGAIN]): configures FOLDER when it
# has no CMake cache yet (after that, CMake re-runs itself when a
# CMakeLists.txt changes), or when AGAIN is not empty. Quiet when it works;
# CMake's output when it fails, and then no new cache left behind, so that
# the next run configures afresh.
define configure
@if [ ! -f $(1)/CMakeCache.txt ]; then \
    echo "Configuring $(1)"; mkdir -p $(1); \
    cmake -S $(2) -B $(1) -G "$(GENERATOR)" $(3) >$(1)/configure.log 2>&1 || \
        { cat $(1)/configure.log >&2; rm -f $(1)/CMakeCache.txt; exit 1; }; \
elif [ -n "$(strip $(4))" ]; then \
    cmake -S $(2) -B $(1) $(3) >$(1)/configure.log 2>&1 || { cat $(1)/configure.log >&2; exit 1; }; \
fi
endef

.PHONY: all run test bench soak stress deps bench-deps bench-tools screenshot-deps screenshots configure build sanitize \
        install uninstall deb clean

all: build

deps:
	@scripts/install-deps

configure: deps
	$(call configure,$(BUILD_DIR),.,-DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS),$(CMAKE_ARGS))

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS) --target tarnwick
	@scripts/run $(BUILD_DIR)/src/tarnwick

# Every test of the program, then the settings and service logic once more
# under AddressSanitizer and UndefinedBehaviorSanitizer.
test: build sanitize
	@cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)
	@cd $(SANITIZE_DIR) && ctest --output-on-failure --parallel $(JOBS)

sanitize: deps
	$(call configure,$(SANITIZE_DIR),.,-DCMAKE_BUILD_TYPE=Debug -DTARNWICK_CORE_ONLY=ON -DTARNWICK_SANITIZE=ON)
	@cmake --build $(SANITIZE_DIR) --parallel $(JOBS)

# Only the program and what it installs, not the tests.
install: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS) --target tarnwick
	@scripts/install $(BUILD_DIR)

uninstall:
	@scripts/uninstall

# The Debian package, build/tarnwick_<version>_<arch>.deb, built afresh from
# the tree by Debian's own tools (scripts/deb says how); not part of `make test`.
deb: deps
	@scripts/deb $(BUILD_DIR)

# The bench's own programs (key sender and window watcher, the engine's
# floor) build into a folder of their own, outside the program's build.
bench-deps:
	@scripts/install-bench-deps

bench-tools: bench-deps
	$(call configure,$(BUILD_DIR)/bench-tools,bench/tools,-DCMAKE_BUILD_TYPE=$(BUILD_TYPE))
	@cmake --build $(BUILD_DIR)/bench-tools --parallel $(JOBS)

bench: build bench-tools
	@python3 bench/bench.py --build-dir $(BUILD_DIR) --runs $(BENCH_RUNS) --env "$$BENCH_ENV" $(BENCH_ARGS)

soak: build
	@python3 bench/soak.py --build-dir $(BUILD_DIR) --env "$$SOAK_ENV" $(SOAK_ARGS)

# Hundreds of starts, some at once, beside busy loops: none may crash or fail
# to sign in.
stress: build
	@python3 bench/stress.py --build-dir $(BUILD_DIR) $(STRESS_ARGS)

# The pictures of the window in README.md and help.html, taken again from the
# real program (scripts/screenshots says how).
screenshot-deps:
	@scripts/install-screenshot-deps

screenshots: configure screenshot-deps
	@cmake --build $(BUILD_DIR) --parallel $(JOBS) --target tarnwick
	@scripts/screenshots $(BUILD_DIR)

# What the builds made goes; the settings files that `make run` keeps beside
# the program in $(BUILD_DIR)/src stay.
clean:
	@scripts/clean $(BUILD_DIR) $(SANITIZE_DIR)
