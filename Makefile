# Quick start: `make run` aligns the bundled example networks, `make test`
# runs the whole test suite. Both configure and build as needed.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test soak bench bench-quality install clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The result files are named after the two input paths, so the run happens
# inside examples/ and leaves yeastish.tab-humanish.tab.{eval,alignment} there.
run: build
	cd examples && ../$(BUILD_DIR)/tessarel yeastish.tab humanish.tab -b yeastish-humanish.sim
	@echo
	@echo "Results: examples/yeastish.tab-humanish.tab.eval and examples/yeastish.tab-humanish.tab.alignment"
	@cat examples/yeastish.tab-humanish.tab.eval

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The differential tests with many more random cases per shard than the
# regular run; worth an occasional run after touching the aligner.
soak: build
	TESSAREL_DIFF_CASES=5000 ctest --test-dir $(BUILD_DIR) -L differential -j $(JOBS) --output-on-failure

# The benchmark sections (bench/bench.py --help): `compare` times the
# shipped executable against the reference form and fails if any output byte
# differs; `scaling` times generated pairs from 50k to 1M nodes and plots
# time and memory against N (it installs gnuplot when missing); `quality` is
# the refinement's quality table (bench-quality below). Timings are
# only worth reading from an optimised, uninstrumented build, hence the
# forced configuration. BENCH_MODE picks the sections (default all); extra
# flags pass through BENCH_ARGS (compare), SCALING_ARGS (scaling) and
# QUALITY_ARGS (quality), e.g.
# make bench BENCH_MODE=compare BENCH_ARGS="--skip-reference --cases migraal-b"
# make bench BENCH_MODE=scaling SCALING_ARGS="--sizes 50000,500000 --runs 1"
BENCH_MODE ?= all
BENCH_ARGS ?=
SCALING_ARGS ?=
export BENCH_ARGS SCALING_ARGS

bench:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTESSAREL_SANITIZE=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tessarel tessarel_reference tessarel_reading_harness
	python3 bench/bench.py $(BUILD_DIR) --mode $(BENCH_MODE)

# The refinement's quality table and S3-against-time plot (about 15 min);
# see bench/quality_bench.py --help. QUALITY_ARGS passes flags through, e.g.
# make bench-quality QUALITY_ARGS="--cases syeast25-b-10s --seeds 1"
# (the same as make bench BENCH_MODE=quality).
QUALITY_ARGS ?=
export QUALITY_ARGS

bench-quality:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTESSAREL_SANITIZE=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tessarel
	python3 bench/bench.py $(BUILD_DIR) --mode quality

# Installs bin/tessarel and share/man/man1/tessarel.1 under PREFIX.
PREFIX ?= /usr/local

install: build
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD_DIR)
