"""The npm package beside dbgate-query-splitter on the 3 MB shapes of the Python benchmark:
time (warm, best of RUNS, in one Node process), the first call in a fresh process (loading
the package and instantiating its engine included), the peak memory a split adds, and how
many statements each gets right (counted as bench/python/bench_split.py counts them).
Run by scripts/bench-js.sh, with both packages installed beside a copy of bench_split.mjs."""

from __future__ import annotations

import argparse
import json
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
import bench_split  # noqa: E402  (the shapes and the count of what is right)

SPLITTERS = ("sqlscriptsplit", "dbgate-query-splitter")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--mb", type=float, default=3.0)
    parser.add_argument("--runs", type=int, default=5)
    # bench_split.mjs, copied beside the packages it imports
    parser.add_argument("--script", required=True)
    args = parser.parse_args()
    bench = args.script
    with tempfile.TemporaryDirectory() as folder:
        expected = {}
        for shape, (make, dialect) in bench_split.SHAPES.items():
            script, statements = make(int(args.mb * bench_split.MB))
            (Path(folder) / f"{shape}.{dialect}.sql").write_text(script, encoding="utf-8")
            expected[shape] = (dialect, statements)
        run = subprocess.run(["node", str(bench), folder, str(args.runs)], check=True,
                             capture_output=True, text=True, timeout=1800)
        times = {}
        for line in run.stdout.splitlines():
            row = json.loads(line)
            times[row["shape"], row["name"]] = row
        print(f"| shape | splitter | warm ms | first call ms | peak MB | right | wrong | "
              f"theirs / ours |")
        print("|---|---|---|---|---|---|---|---|")
        for shape, (dialect, statements) in expected.items():
            file = Path(folder) / f"{shape}.{dialect}.sql"
            for name in SPLITTERS:
                child = subprocess.run(["node", str(bench), "--child", name, str(file), dialect],
                                       check=True, capture_output=True, text=True, timeout=600)
                first = json.loads(child.stdout)
                found = json.loads(Path(f"{file}.{name}.json").read_text(encoding="utf-8"))
                right, wrong = bench_split.right_and_wrong(found, statements)
                row = times[shape, name]
                warm = f"{row['texts']:.1f}"
                if "places" in row:
                    warm += f" ({row['places']:.1f} without texts)"
                ratio = times[shape, SPLITTERS[1]]["texts"] / times[shape, SPLITTERS[0]]["texts"]
                print(f"| {shape} ({len(statements)}) | {name} | {warm} | {first['first']:.1f} | "
                      f"{first['peak'] / bench_split.MB:.1f} | {right} | {wrong} | "
                      f"{ratio:.1f} |" if name == SPLITTERS[0] else
                      f"| | {name} | {warm} | {first['first']:.1f} | "
                      f"{first['peak'] / bench_split.MB:.1f} | {right} | {wrong} | |")


if __name__ == "__main__":
    main()
