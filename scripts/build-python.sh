#!/usr/bin/env bash
# Builds the Python package's source distribution, and its wheel from that source
# distribution, into build/python/dist, offline: Debian's Python with its setuptools, wheel,
# build and pybind11, no isolated environment, nothing downloaded. The package folder is
# copied first (its links to the parser, VERSION and LICENSE followed), so that the build
# leaves nothing in the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python=${PYTHON:-/usr/bin/python3}
out=$root/build/python

rm -rf "$out/src" "$out/dist"
mkdir -p "$out/dist"
cp -rL "$root/python" "$out/src"
rm -rf "$out/src/build" "$out/src/dist" "$out/src"/*.egg-info

"$python" -m build --no-isolation --outdir "$out/dist" "$out/src" > "$out/build.log" 2>&1 ||
    { cat "$out/build.log" >&2; exit 1; }
ls "$out"/dist/*.tar.gz "$out"/dist/*.whl
