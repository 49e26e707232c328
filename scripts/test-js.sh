#!/usr/bin/env bash
# The npm package as a user gets it, offline: make js's tarball installed by npm into a fresh
# folder, the package's tests run there with Node's own runner, once with each engine (the
# one with WebAssembly's SIMD and the portable one), then a page in headless Chromium.
# Usage: test-js.sh TARBALL
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tarball=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export npm_config_update_notifier=false npm_config_fund=false npm_config_audit=false
(cd "$work" && npm init -y > /dev/null && npm install --offline --no-save "$tarball" > install.log 2>&1) ||
    { cat "$work/install.log" >&2; echo "test-js.sh: npm could not install $tarball" >&2; exit 1; }
cp "$root"/js/test/*.test.mjs "$work/"
export SQLSCRIPTSPLIT_CASES=$root/tests/data/split_cases.json
for engine in simd portable; do
    echo "== the $engine engine"
    (cd "$work" && SQLSCRIPTSPLIT_ENGINE=$engine node --test --test-reporter=dot ./*.test.mjs)
done
