# The two commands of the README are `make run` and `make test`; both install
# what is missing, configure and build first. `make bench` and `make soak`
# measure the built program (bench/README.md says how); they are not part of
# `make test`.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

BENCH_RUNS ?= 5
BENCH_ENV ?=
BENCH_ARGS ?=
SOAK_ENV ?=
SOAK_ARGS ?=

.PHONY: all run test bench soak deps bench-deps bench-tools configure build sanitize install uninstall clean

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

# The bench's own programs (key sender and window watcher, the engine's
# floor) build into a folder of their own, outside the program's build.
bench-deps:
	@scripts/install-bench-deps

bench-tools: bench-deps
	@cmake -S bench/tools -B $(BUILD_DIR)/bench-tools -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build $(BUILD_DIR)/bench-tools --parallel $(JOBS)

bench: build bench-tools
	@python3 bench/bench.py --build-dir $(BUILD_DIR) --runs $(BENCH_RUNS) --env "$$BENCH_ENV" $(BENCH_ARGS)

soak: build
	@python3 bench/soak.py --build-dir $(BUILD_DIR) --env "$$SOAK_ENV" $(SOAK_ARGS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
