# The README's commands. Each one first installs whatever this machine lacks.
.PHONY: deps test build clean

PRESET ?= dev

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET) -j2

clean:
	rm -rf build
