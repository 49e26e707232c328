#!/usr/bin/env bash
# The npm package's measuring scripts are code too: run offline on small inputs, each must
# end and count what it says. make bench-js's table is checked against a stand-in for the
# splitter it compares with (one that cuts at every ";", whose right and wrong statements are
# known), as the package's tarball is installed beside it; stream_memory.mjs must count every
# statement it made, and engine_alone.mjs as many as split gives.
# Usage: test-bench-js.sh TARBALL
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tarball=$(realpath "$1")
source "$root/scripts/npm-scratch.sh"

mkdir -p "$work/stand-in"
cat > "$work/stand-in/package.json" <<'EOF'
{ "name": "dbgate-query-splitter", "version": "0.0.0", "main": "index.js" }
EOF
cat > "$work/stand-in/index.js" <<'EOF'
// Cuts at every ";", strings and comments or not.
const splitQuery = (sql) => sql.split(";").map((s) => s.trim()).filter((s) => s !== "");
const options = {};
module.exports = { splitQuery, defaultSplitterOptions: options, postgreSplitterOptions: options,
  mysqlSplitterOptions: options, sqliteSplitterOptions: options };
EOF
install_into_work test-bench-js.sh --offline "$tarball" ./stand-in
cp "$root"/bench/js/*.mjs "$work/"

/usr/bin/python3 "$root/bench/js/bench_js.py" --script "$work/bench_split.mjs" --mb 0.05 --runs 1 \
    --clients-scripts 4 > "$work/table.md"
/usr/bin/python3 - "$root" "$work/table.md" <<'PY'
import sys
root, table = sys.argv[1:]
sys.path.insert(0, f"{root}/bench/python")
sys.path.insert(0, f"{root}/tests/clients")
import bench_split, differential

rows = [[c.strip() for c in line.strip().strip("|").split("|")]
        for line in open(table) if line.startswith("|") and not line.startswith("|---")]
shapes = [r for r in rows if len(r) == 8 and r[0] != "shape"]
clients = [r for r in rows if len(r) == 5 and r[0] != "client's scripts"]
assert len(shapes) == 2 * len(bench_split.SHAPES), shapes
for ours, theirs in zip(shapes[::2], shapes[1::2]):
    shape = ours[0].split(" (")[0]
    make, _ = bench_split.SHAPES[shape]
    script, statements = make(int(0.05 * bench_split.MB))
    assert ours[0] == f"{shape} ({len(statements)})", ours
    assert (ours[1], ours[5], ours[6]) == ("sqlscriptsplit", str(len(statements)), "0"), ours
    naive = [s.strip() for s in script.split(";") if s.strip()]
    right, wrong = bench_split.right_and_wrong(naive, statements)
    assert (theirs[1], theirs[5], theirs[6]) == ("dbgate-query-splitter", str(right),
                                                  str(wrong)), (theirs, right, wrong)
    # (Times on scripts this small round to nothing: only that they are times.)
    for cell in (ours[2].split()[0], theirs[2].split()[0], ours[3], theirs[3], ours[7]):
        assert float(cell) >= 0, (ours, theirs)
assert len(clients) == 6, clients
for row in clients:
    dialect = row[0].split(" (")[0]
    scripts = differential.scripts_of(dialect, 4, differential.TEST_SEED)
    total = sum(sum(s.expected().values()) for s in scripts)
    if row[1] == "sqlscriptsplit":
        assert row[2:] == ["4", f"{total} of {total}", "0"], row
    else:
        got = [differential.found([t.strip() for t in s.text.split(";")]) for s in scripts]
        want = [s.expected() for s in scripts]
        assert row[2:] == [str(sum(g == w for g, w in zip(got, want))),
                           f"{sum(sum((g & w).values()) for g, w in zip(got, want))} of {total}",
                           str(sum(sum((g - w).values()) for g, w in zip(got, want)))], row
print("ok: make bench-js's table counts what it says")
PY

cd "$work"
streamed=$(timeout 120 node stream_memory.mjs 0.2)
node -e '
  const r = JSON.parse(process.argv[1]);
  if (!Number.isInteger(r.pieces) || r.statements !== 100 * r.pieces || r.mib < 0.2 ||
      !(r.firstMs > 0) || !(r.peakMiB > 0)) {
    console.error(`stream_memory.mjs reported ${process.argv[1]}`);
    process.exit(1);
  }' "$streamed"
if node stream_memory.mjs many 2> /dev/null; then
    echo "test-bench-js.sh: stream_memory.mjs took a size that is no number" >&2
    exit 1
fi
echo "ok: stream_memory.mjs counts every statement it made"

printf "select 1;\n-- c\nselect 'a;b';\nCOPY t FROM stdin;\n1\n\\\\.\n" > script.sql
alone=$(timeout 120 node engine_alone.mjs postgresql script.sql)
node --input-type=module -e '
  import { readFileSync } from "node:fs";
  import { split } from "sqlscriptsplit";
  const count = split(readFileSync("script.sql"), { dialect: "postgresql" }).length;
  if (!process.argv[1].includes(`: ${count} statements, first `)) {
    console.error(`engine_alone.mjs said "${process.argv[1]}" where split gives ${count}`);
    process.exit(1);
  }' "$alone"
if node engine_alone.mjs klingon script.sql 2> /dev/null; then
    echo "test-bench-js.sh: engine_alone.mjs took an unknown dialect" >&2
    exit 1
fi
echo "ok: engine_alone.mjs counts what split gives"
