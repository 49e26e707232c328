#!/usr/bin/env bash
# The Python package beside sqlparse.split (Debian's python3-sqlparse): the wheel installed
# into a fresh virtual environment, then bench/python/bench_split.py. MB sets the scripts'
# size (3), RUNS the timed runs per splitter (3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python=${PYTHON:-/usr/bin/python3}
venv=$(mktemp -d)
trap 'rm -rf "$venv"' EXIT
"$python" -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --quiet --no-index --no-deps "$root"/build/python/dist/sqlscriptsplit-*.whl
cd "$venv"
"$venv/bin/python" "$root/bench/python/bench_split.py" --mb "${MB:-3}" --runs "${RUNS:-3}"
