#!/usr/bin/env bash
# The npm package beside dbgate-query-splitter: both installed into a scratch folder (that
# one from npm at this version, never a dependency of ours), then bench/js/bench_js.py.
# MB sets the scripts' size (3), RUNS the timed runs (5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
theirs=dbgate-query-splitter@4.12.0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export npm_config_update_notifier=false npm_config_fund=false npm_config_audit=false
tarball=$(ls "$root"/build/js/sqlscriptsplit-*.tgz)
(cd "$work" && npm init -y > /dev/null && npm install --no-save "$tarball" "$theirs" > install.log 2>&1) ||
    { cat "$work/install.log" >&2; echo "bench-js.sh: could not install $theirs" >&2; exit 1; }
cp "$root/bench/js/bench_split.mjs" "$work/"
/usr/bin/python3 "$root/bench/js/bench_js.py" --script "$work/bench_split.mjs" --mb "${MB:-3}" \
    --runs "${RUNS:-5}"
