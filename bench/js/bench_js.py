"""The npm package beside dbgate-query-splitter on the 3 MB shapes of the Python benchmark:
time (warm, best of RUNS, in one Node process), the first call in a fresh process (loading
the package and instantiating its engine included), the peak memory a split adds, and how
many statements each gets right (counted as bench/python/bench_split.py counts them). Then
the client differential's generated scripts (tests/clients/differential.py, whose fragments
say which statements their client runs, checked against the clients by make test): how many
of them each splits into exactly those statements.
Run by scripts/bench-js.sh, with both packages installed beside a copy of bench_split.mjs."""

from __future__ import annotations

import argparse
import json
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "clients"))
import bench_split  # noqa: E402  (the shapes and the count of what is right)
import differential  # noqa: E402  (the clients' scripts, with the statements they run)

SPLITTERS = ("sqlscriptsplit", "dbgate-query-splitter")
CLIENTS = ("sqlite", "postgresql", "mysql")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--mb", type=float, default=3.0)
    parser.add_argument("--runs", type=int, default=5)
    # bench_split.mjs, copied beside the packages it imports
    parser.add_argument("--script", required=True)
    parser.add_argument("--clients-scripts", type=int, default=300)
    args = parser.parse_args()
    if args.mb <= 0 or args.runs < 1 or args.clients_scripts < 0:
        parser.error("--mb must be above 0, --runs at least 1, --clients-scripts 0 or more")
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
                ours = name == SPLITTERS[0]
                ratio = times[shape, SPLITTERS[1]]["texts"] / times[shape, SPLITTERS[0]]["texts"]
                cells = [f"{shape} ({len(statements)})" if ours else "", name, warm,
                         f"{first['first']:.1f}", f"{first['peak'] / bench_split.MB:.1f}",
                         str(right), str(wrong), f"{ratio:.1f}" if ours else ""]
                print(f"| {' | '.join(cells)} |")

        clients(bench, folder, args.clients_scripts)


def clients(bench: str, folder: str, count: int) -> None:
    scripts = [(dialect, s) for dialect in CLIENTS
               for s in differential.scripts_of(dialect, count, differential.TEST_SEED)]
    path = Path(folder) / "clients.json"
    path.write_text(json.dumps([{"dialect": d, "text": s.text} for d, s in scripts]),
                    encoding="utf-8")
    subprocess.run(["node", bench, "--scripts", str(path)], check=True, timeout=1800)
    print()
    print("| client's scripts | splitter | scripts split right | statements right | wrong |")
    print("|---|---|---|---|---|")
    for dialect in CLIENTS:
        for name in SPLITTERS:
            texts = json.loads(Path(f"{path}.{name}.json").read_text(encoding="utf-8"))
            scripts_right = statements_right = wrong = total = 0
            for found_texts, (of, script) in zip(texts, scripts, strict=True):
                if of != dialect:
                    continue
                got, want = differential.found(found_texts), script.expected()
                scripts_right += got == want
                statements_right += sum((got & want).values())
                wrong += sum((got - want).values())
                total += sum(want.values())
            print(f"| {dialect} ({count}) | {name} | {scripts_right} | {statements_right} of "
                  f"{total} | {wrong} |")

if __name__ == "__main__":
    main()
