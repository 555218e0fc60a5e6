# Quick start: `make run` aligns the bundled example networks, `make test`
# runs the whole test suite. Both configure and build as needed.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test clean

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

clean:
	rm -rf $(BUILD_DIR)
