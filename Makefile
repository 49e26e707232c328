# The README's commands. Each one first installs whatever this machine lacks.
.PHONY: deps build test run clean

PRESET ?= dev
# The folder the launcher runs in; by default a sample simulator folder under build/.
SIM_DIR ?=

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET) -j2

run: deps
	cmake --preset release
	cmake --build --preset release --target Project1
	@bash scripts/run-launcher.sh "$(CURDIR)/build/release/app/Project1" "$(SIM_DIR)"

clean:
	rm -rf build
