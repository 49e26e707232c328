#!/usr/bin/env bash
# Builds the Python package's wheel into build/python/dist, offline: Debian's Python with its
# setuptools, wheel, build and pybind11, no isolated environment, nothing downloaded. The
# package's sources are laid out in build/python/src first (the binding, the Python files,
# the parser's sources and the header the CMake build would generate), so that the build
# leaves nothing in the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python=${PYTHON:-/usr/bin/python3}
out=$root/build/python
version=$(head -n 1 "$root/VERSION")

rm -rf "$out/src" "$out/dist"
mkdir -p "$out/src/generated/sqlscriptsplit" "$out/dist"
cp -r "$root/python/." "$out/src/"
rm -rf "$out/src/tests"
cp -r "$root/parser" "$out/src/parser"
cp "$root/VERSION" "$out/src/VERSION"
# The static library's form of the generated header: nothing exported, the version.
sed -e "s/@PROJECT_VERSION@/$version/" -e "s/@SQLSCRIPTSPLIT_SHARED@/0/" \
    "$root/parser/Export.h.in" > "$out/src/generated/sqlscriptsplit/Export.h"

cd "$out/src"
"$python" -m build --no-isolation --wheel --outdir "$out/dist" . > "$out/build.log" 2>&1 ||
    { cat "$out/build.log" >&2; exit 1; }
ls "$out"/dist/*.whl
