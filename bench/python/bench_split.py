"""sqlscriptsplit.split beside sqlparse.split on the same scripts: time, peak memory, and how
many statements each gets right.

Each script is generated together with the statements its client runs, so "right" is
counted against that list: a statement is right when its code (comments before it, blanks
around it and a final ";" aside) is one of the script's statements, in number. Run by
scripts/bench-python.sh with the package installed.
"""

from __future__ import annotations

import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
import time
from typing import Callable

MB = 1024 * 1024


def standard_script(size: int) -> tuple[str, list[str]]:
    """Plain SQL: inserts with quotes, ";" and line breaks in strings, comments, and trigger
    bodies that hold their ";"."""
    parts, statements, i, total = [], [], 0, 0
    while total < size:
        i += 1
        if i % 10 == 0:
            s = (f"CREATE TRIGGER tr_{i} AFTER INSERT ON t_users FOR EACH ROW BEGIN ATOMIC\n"
                 f"  UPDATE t_stats SET n = n + 1 WHERE k = 'users;';\n"
                 f"  UPDATE t_log SET at = CASE WHEN n > 0 THEN 1 ELSE 0 END;\nEND")
        else:
            s = (f"INSERT INTO t_users (id, name, note) VALUES ({i}, 'O''Brien', "
                 f"'it''s row {i}; checked\nover two lines')")
        text = s + ";\n"
        if i % 7 == 0:
            text += "-- refresh the lookup data; later\n"
        if i % 13 == 0:
            text += "/* a block; comment */\n"
        statements.append(s)
        parts.append(text)
        total += len(text)
    return "".join(parts), statements


def postgresql_script(size: int) -> tuple[str, list[str]]:
    """A dump's shape: functions in dollar quotes, COPY data, settings."""
    parts, statements, i, total = [], [], 0, 0
    while total < size:
        i += 1
        group = [
            "SET search_path = public",
            f"CREATE FUNCTION f_{i}() RETURNS trigger AS $$\nBEGIN\n"
            f"  NEW.note := 'x;y';\n  RETURN NEW;\nEND;\n$$ LANGUAGE plpgsql",
            f"COPY t_users (id, name) FROM stdin",
        ]
        data = "".join(f"{i * 10 + k}\tNowak; {k}\n" for k in range(5))
        text = f"{group[0]};\n{group[1]};\n{group[2]};\n{data}\\.\n\n"
        statements.extend(group)
        parts.append(text)
        total += len(text)
    return "".join(parts), statements


def mysql_script(size: int) -> tuple[str, list[str]]:
    """A dump's shape: backslash escapes, version comments, routines under DELIMITER."""
    parts, statements, i, total = [], [], 0, 0
    while total < size:
        i += 1
        insert = f"INSERT INTO `t_users` VALUES ({i},'it\\'s; row {i}','a\\\\b')"
        routine = f"CREATE PROCEDURE p_{i}()\nBEGIN\n  SELECT 'x;y';\n  SELECT 2;\nEND"
        text = (f"{insert};\n/*!40101 SET NAMES utf8 */;\n"
                f"DELIMITER ;;\n{routine} ;;\nDELIMITER ;\n")
        statements.extend([insert, "/*!40101 SET NAMES utf8 */", routine])
        parts.append(text)
        total += len(text)
    return "".join(parts), statements


def select_lines(size: int) -> tuple[str, list[str]]:
    n = size // len("select 1;\n")
    return "select 1;\n" * n, ["select 1"] * n


SHAPES = {
    "standard": (standard_script, "standard"),
    "postgresql": (postgresql_script, "postgresql"),
    "mysql": (mysql_script, "mysql"),
    "select_lines": (select_lines, "standard"),
}

_LEADING_COMMENTS = re.compile(r"\A(\s+|--[^\n]*(\n|\Z)|/\*(?!!).*?\*/)*", re.S)


def code_of(statement: str) -> str:
    code = _LEADING_COMMENTS.sub("", statement).strip()
    return code[:-1].rstrip() if code.endswith(";") else code


def right_and_wrong(found: list[str], expected: list[str]) -> tuple[int, int]:
    want = collections.Counter(expected)
    got = collections.Counter(c for c in map(code_of, found) if c)
    right = sum((want & got).values())
    return right, sum(got.values()) - right


def splitters(dialect: str) -> dict[str, Callable[[str], list[str]]]:
    import sqlparse

    import sqlscriptsplit

    return {
        "sqlscriptsplit": lambda s: [x.text for x in sqlscriptsplit.split(s, dialect)],
        "sqlparse": sqlparse.split,
    }


def _status(field: str) -> float:
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    raise RuntimeError(f"no {field} in /proc/self/status")


def peak_child(path: str, name: str, dialect: str) -> None:
    """In a process of its own: the peak memory split adds to the script held as a str and
    the list it returns, in MB. The peak is reset once the script is read (clear_refs)."""
    with open(path, encoding="utf-8") as f:
        script = f.read()
    split = splitters(dialect)[name]
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")  # the peak resident set starts again from here
    before = _status("VmRSS")
    result = split(script)
    print(_status("VmHWM") - before, len(result))


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--mb", type=float, default=3.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--peak-child", nargs=3, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.peak_child:
        peak_child(*args.peak_child)
        return

    size = int(args.mb * MB)
    print(f"| script | splitter | time (best of {args.runs}) | peak memory added | "
          f"statements (right of expected) | wrong | speed-up |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as folder:
        for shape, (make, dialect) in SHAPES.items():
            script, expected = make(size)
            path = os.path.join(folder, shape + ".sql")
            with open(path, "w", encoding="utf-8") as f:
                f.write(script)
            times = {}
            for name, split in splitters(dialect).items():
                best = float("inf")
                for _ in range(args.runs):
                    start = time.perf_counter()
                    found = split(script)
                    best = min(best, time.perf_counter() - start)
                times[name] = best
                right, wrong = right_and_wrong(found, expected)
                peak = subprocess.run(
                    [sys.executable, __file__, "--peak-child", path, name, dialect],
                    check=True, capture_output=True, text=True, timeout=600,
                ).stdout.split()[0]
                print(f"| {shape} {len(script) / MB:.1f} MB ({dialect}) | {name} | "
                      f"{best * 1000:.1f} ms | {float(peak):.1f} MB | "
                      f"{right} of {len(expected)} | {wrong} | "
                      + ("" if name == "sqlscriptsplit" else
                         f"{best / times['sqlscriptsplit']:.0f}× slower") + " |")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
