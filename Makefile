# The two commands of the README: `make run` and `make test`. Both install
# what is missing, configure and build first. `make bench` and `make soak`
# measure the built program (bench/bench.py and bench/soak.py say how); they
# are not part of `make test`.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

BENCH_RUNS ?= 5
BENCH_ENV ?=
BENCH_ARGS ?=
SOAK_ENV ?=
SOAK_ARGS ?=

.PHONY: all run test bench soak deps configure build clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	@scripts/run $(BUILD_DIR)/src/tarnwick

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

bench: build
	@python3 bench/bench.py --build-dir $(BUILD_DIR) --runs $(BENCH_RUNS) --env "$$BENCH_ENV" $(BENCH_ARGS)

soak: build
	@python3 bench/soak.py --build-dir $(BUILD_DIR) --env "$$SOAK_ENV" $(SOAK_ARGS)

clean:
	rm -rf $(BUILD_DIR)
