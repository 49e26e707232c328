#!/usr/bin/env bash
# The npm package beside dbgate-query-splitter: both installed into a scratch folder (that
# one from npm at this version, never a dependency of ours), then bench/js/bench_js.py.
# MB sets the scripts' size (3), RUNS the timed runs (5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
theirs=dbgate-query-splitter@4.12.0
tarball=$(ls "$root"/build/js/sqlscriptsplit-*.tgz)
source "$root/scripts/npm-scratch.sh"
install_into_work bench-js.sh "$tarball" "$theirs"
cp "$root/bench/js/bench_split.mjs" "$work/"
/usr/bin/python3 "$root/bench/js/bench_js.py" --script "$work/bench_split.mjs" --mb "${MB:-3}" \
    --runs "${RUNS:-5}"
