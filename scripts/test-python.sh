#!/usr/bin/env bash
# The Python package as a user gets it: the wheel built offline, installed into a fresh
# virtual environment from the wheel alone (no index), its tests run with pytest, and the
# README's Python example run and compared with what the README says it prints.
# SQLSPLIT, when set, is the sqlsplit program that python3 -m sqlscriptsplit must match.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python=${PYTHON:-/usr/bin/python3}
out=$root/build/python

bash "$root/scripts/build-python.sh" > /dev/null
venv=$(mktemp -d)
trap 'rm -rf "$venv"' EXIT
# Debian's pytest comes from the system's packages; the package itself only from the wheel.
"$python" -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --quiet --no-index --no-deps "$out"/dist/sqlscriptsplit-*.whl

cd "$venv"
"$venv/bin/python" -m pytest -q -p no:cacheprovider --import-mode=importlib "$root/python/tests"

bash "$root/scripts/readme-example.sh" python-example > example.py
bash "$root/scripts/readme-example.sh" python-output > expected
if ! diff -u expected <("$venv/bin/python" example.py); then
    echo "test-python.sh: the README's Python example printed something else" >&2
    exit 1
fi
echo "ok: the README's Python example"
