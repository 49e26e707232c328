# The README's commands. Each one first installs whatever this machine lacks.
.PHONY: deps build windows-build windows run run-windows test fuzz bench startup \
	startup-windows python bench-python js bench-js test-clients clean

PRESET ?= dev
# The folder the launcher runs in; by default a sample simulator folder under build/.
SIM_DIR ?=
# How long make fuzz searches, and with how many processes.
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 2

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

windows-build: deps
	cmake --preset windows
	cmake --build --preset windows

# The Windows program and the zip a player unpacks beside ks51.exe.
windows: windows-build
	@bash scripts/pack-windows.sh

# The Windows tests run first: the Linux launcher's tests start their Windows stand-in.
test: build windows-build js
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset windows -j2
	ctest --preset $(PRESET) -j2
	ctest --preset fuzz
	ctest --preset js

run: deps
	cmake --preset release
	cmake --build --preset release --target Project1 map_watch
	@bash scripts/run-launcher.sh "$(CURDIR)/build/release/app/Project1" "$(SIM_DIR)"

run-windows: windows-build
	cmake --preset release
	cmake --build --preset release --target map_watch
	@bash scripts/run-launcher.sh --windows "$(CURDIR)/build/windows/app/Project1.exe" "$(SIM_DIR)"

# Start-up time of the launcher against a minimal dialog (21 starts each, in turn).
startup: deps
	cmake --preset release
	cmake --build --preset release --target Project1 map_watch minimal_dialog
	bash bench/startup/startup.sh build/release/tools/map_watch build/release/app/Project1 \
		build/release/bench/minimal_dialog 21

# The same for the Windows launcher under Wine, against a bare Win32 dialog (20 each).
# Then the difference step by step: the bare dialog with the common controls (Wine's part)
# against it, the same with the launcher's font against that, the launcher against the last.
startup-windows: windows-build
	cmake --preset release
	cmake --build --preset release --target map_watch
	bash bench/startup/startup.sh --windows build/release/tools/map_watch \
		build/windows/app/Project1.exe build/windows/bench/bare_dialog.exe 20
	bash bench/startup/startup.sh --windows build/release/tools/map_watch \
		build/windows/bench/controls_dialog.exe build/windows/bench/bare_dialog.exe 20
	bash bench/startup/startup.sh --windows build/release/tools/map_watch \
		build/windows/bench/font_dialog.exe build/windows/bench/controls_dialog.exe 20
	bash bench/startup/startup.sh --windows build/release/tools/map_watch \
		build/windows/app/Project1.exe build/windows/bench/font_dialog.exe 20

# The dialects against the real clients, on N generated scripts per client (make test runs 100).
N ?= 200
test-clients: build
	/usr/bin/python3 tests/clients/differential.py build/$(PRESET)/tools/sqlsplit --scripts $(N)

# The Python package's source distribution and wheel, in build/python/dist; it needs only
# Python's own build tools and a compiler.
python:
	@bash scripts/install-deps.sh python
	bash scripts/build-python.sh

# The npm package, build/js/sqlscriptsplit-VERSION.tgz: the engine as WebAssembly, built
# offline with Debian's emscripten.
js:
	@bash scripts/install-deps.sh js
	cmake --preset js
	cmake --build --preset js

# The npm package beside the most used JavaScript splitter, on the same scripts.
bench-js: js
	bash scripts/bench-js.sh

# The Python package beside sqlparse.split on the same scripts.
bench-python: deps python
	bash scripts/bench-python.sh

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	mkdir -p build/fuzz/fuzz/corpus
	cd build/fuzz/fuzz && ./parser_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
		-rss_limit_mb=4096 -fork=$(FUZZ_JOBS) -print_final_stats=1 corpus ../../../fuzz/corpus

bench: deps
	cmake --preset release
	cmake --build --preset release --target parser_bench
	build/release/bench/parser_bench --benchmark_counters_tabular=true

clean:
	rm -rf build
