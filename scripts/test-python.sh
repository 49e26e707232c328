#!/usr/bin/env bash
# The Python package as a user gets it, offline:
# - the README's install steps exactly as written, in a copy of the sources with a home of
#   its own: pip builds the package from its folder into a fresh virtual environment; its
#   tests run with pytest there, and the README's examples print what the README says;
# - make python's source distribution, with the wheel built from it alone, installed into
#   another fresh environment with nothing else, and the README's quick example run there.
# SQLSPLIT, when set, is the sqlsplit program that python3 -m sqlscriptsplit must match.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python=${PYTHON:-/usr/bin/python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
example() { bash "$root/scripts/readme-example.sh" "$1"; }

compare() { # PYTHON EXAMPLE EXPECTED WHERE
    example "$2" > "$work/$2.py"
    example "$3" > "$work/$3"
    if ! diff -u "$work/$3" <(cd "$work" && "$1" "$work/$2.py"); then
        echo "test-python.sh: the README's example $2 printed something else" >&2
        exit 1
    fi
    echo "ok: the README's example $2, $4"
}

home=$work/home
mkdir -p "$home"
bash "$root/scripts/copy-sources.sh" "$work/sources"
# A fresh Debian machine's PATH, so that its Python is the python3 the README's steps find.
(cd "$work/sources" && HOME=$home PATH=/usr/bin:/bin bash -euo pipefail -c "$(example install-python)") \
    > "$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "test-python.sh: the README's install steps failed" >&2; exit 1; }
venv=$home/.venvs/sql
echo "ok: the README's install steps"

# Debian's pytest comes from the system's packages, seen through the environment.
(cd "$work" && "$venv/bin/python" -m pytest -q -p no:cacheprovider --import-mode=importlib \
    "$root/python/tests")
compare "$venv/bin/python" python-quick python-quick-output "pip install ./python"
compare "$venv/bin/python" python-example python-output "pip install ./python"

bash "$root/scripts/build-python.sh" > /dev/null
"$python" -m venv "$work/wheel-venv"
"$work/wheel-venv/bin/pip" install --quiet --no-index --no-deps "$root"/build/python/dist/sqlscriptsplit-*.whl
compare "$work/wheel-venv/bin/python" python-quick python-quick-output "the wheel built from the sdist"
