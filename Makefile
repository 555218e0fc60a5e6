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

# Times the shipped executable against the reference form and fails if any
# output byte differs; see bench/run_bench.sh --help for the knobs. Timings
# are only worth reading from an optimised, uninstrumented build, hence the
# forced configuration. Extra flags pass through BENCH_ARGS, e.g.
# make bench BENCH_ARGS="--skip-reference --cases migraal-b"
BENCH_ARGS ?=

bench:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTESSAREL_SANITIZE=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tessarel tessarel_reference
	BENCH_RUNS_DIR="$(abspath $(BUILD_DIR))/bench-runs" bash bench/run_bench.sh \
	  $(BUILD_DIR)/tessarel $(BUILD_DIR)/tests/reference/tessarel_reference $(BENCH_ARGS)
	$(MAKE) bench-quality

# The refinement's quality table and S3-against-time plot (about 15 min);
# see bench/quality_bench.py --help. QUALITY_ARGS passes flags through, e.g.
# make bench-quality QUALITY_ARGS="--cases syeast25-b-10s --seeds 1"
QUALITY_ARGS ?=

bench-quality:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTESSAREL_SANITIZE=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tessarel
	python3 bench/quality_bench.py $(BUILD_DIR)/tessarel --work "$(abspath $(BUILD_DIR))/bench-runs/quality" $(QUALITY_ARGS)

# Installs bin/tessarel and share/man/man1/tessarel.1 under PREFIX.
PREFIX ?= /usr/local

install: build
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD_DIR)
