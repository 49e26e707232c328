#!/usr/bin/env bash
# The npm package as a user gets it, offline: make js's tarball installed by npm into a fresh
# folder, the package's tests run there with Node's own runner, once with each engine (the
# one with WebAssembly's SIMD and the portable one), then a page in headless Chromium.
# Usage: test-js.sh TARBALL
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tarball=$(realpath "$1")
source "$root/scripts/npm-scratch.sh"
install_into_work test-js.sh --offline "$tarball"
cp "$root"/js/test/*.test.mjs "$work/"
export SQLSCRIPTSPLIT_CASES=$root/tests/data/split_cases.json
for engine in simd portable; do
    echo "== the $engine engine"
    (cd "$work" && SQLSCRIPTSPLIT_ENGINE=$engine node --test --test-reporter=dot ./*.test.mjs)
done

# The client differential's generated scripts (100 a client, make test's seed): streamed
# equal to whole, and split into the statements the clients run, as their fragments say
# (which the differential holds to the clients themselves).
echo "== the clients' generated scripts"
cp "$root/js/test/generated.mjs" "$work/"
/usr/bin/python3 - "$root" "$work" <<'PY'
import json, subprocess, sys
root, work = sys.argv[1:]
sys.path.insert(0, f"{root}/tests/clients")
import differential
scripts = [(d, s) for d in ("sqlite", "postgresql", "mysql")
           for s in differential.scripts_of(d, 100, differential.TEST_SEED)]
with open(f"{work}/generated.json", "w") as f:
    json.dump([{"dialect": d, "text": s.text} for d, s in scripts], f)
subprocess.run(["node", "generated.mjs", "generated.json", "found.json"], cwd=work, check=True,
               timeout=600)
with open(f"{work}/found.json") as f:
    found = json.load(f)
for i, ((dialect, script), texts) in enumerate(zip(scripts, found, strict=True)):
    got, want = differential.found(texts), script.expected()
    if got != want:
        sys.exit(f"test-js.sh: generated script {i} ({dialect}) split otherwise than its client "
                 f"runs it: missing {list(want - got)[:3]}, more {list(got - want)[:3]}")
print(f"ok: {len(found)} generated scripts split as their clients run them, streamed as whole")
PY

# The declarations, type-checked as a strict TypeScript user's (Debian's tsc). Node's types
# are not among Debian's packages: a stand-in declares the one class node.d.ts names.
echo "== the TypeScript declarations"
cp "$root/js/test/types.mts" "$work/"
echo 'declare module "node:stream" { export class Transform { end(): void; } }' > "$work/node-stream.d.ts"
(cd "$work" && tsc --noEmit --strict --module nodenext --moduleResolution nodenext --target es2022 \
    --lib es2022,dom types.mts node-stream.d.ts)
echo "ok: the declarations"

# The package README's examples print what it says they print.
for example in js-quick js-stream; do
    bash "$root/scripts/readme-example.sh" "$example" "$root/js/README.md" > "$work/$example.mjs"
    bash "$root/scripts/readme-example.sh" "$example-output" "$root/js/README.md" > "$work/$example.expected"
    if ! diff -u "$work/$example.expected" <(cd "$work" && node "$example.mjs"); then
        echo "test-js.sh: the package README's example $example printed something else" >&2
        exit 1
    fi
    echo "ok: the package README's example $example"
done

# The page, from its file, in headless Chromium; it must answer as Node does.
echo "== a page in headless Chromium"
browser=${CHROMIUM:-$(command -v chromium || true)}
if [ -z "$browser" ]; then
    echo "test-js.sh: no chromium on PATH (or CHROMIUM=)" >&2
    exit 1
fi
cp "$root/js/test/page.html" "$root/js/test/page-check.mjs" "$work/"
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile"
       --allow-file-access-from-files --virtual-time-budget=10000)
# Chromium refuses to start as root with its sandbox; a user keeps it.
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
timeout 120 "$browser" "${flags[@]}" --dump-dom "file://$work/page.html" 2> "$work/chromium.log" |
    sed -n 's:.*<pre id="out">\(.*\)</pre>.*:\1:p' > "$work/page.out" || true
(cd "$work" && node --input-type=module -e '
    import * as lib from "sqlscriptsplit";
    import { check } from "./page-check.mjs";
    import { readFileSync } from "node:fs";
    const page = readFileSync("page.out", "utf8").trim()
      .replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, "\"").replace(/&amp;/g, "&");
    const node = await check(lib);
    if (page !== node) {
      console.error(`test-js.sh: the page answered\n${page || "(nothing)"}\nwhere Node answers\n${node}`);
      process.exit(1);
    }
    console.log(`ok: the page split as Node does (${JSON.parse(page).split.length} statements, the ${JSON.parse(page).engine} engine)`);
') || { grep -v -i dbus "$work/chromium.log" | tail -20 >&2; exit 1; }
