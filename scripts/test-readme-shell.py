#!/usr/bin/env python3
"""Runs the README's shell sessions and compares what each command prints with what the
README shows. A session is an example block (see readme-example.sh) of lines "$ COMMAND"
each followed by its output; a "$ cat FILE" shows a file the session uses, which is written
first. The commands run with bash in an empty temporary folder, with the PATH they are given.

Usage: test-readme-shell.py [--readme README.md] NAME...
"""
import argparse
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent


def example(readme: pathlib.Path, name: str) -> str:
    return subprocess.run(
        ["bash", str(ROOT / "scripts" / "readme-example.sh"), name, str(readme)],
        check=True, capture_output=True, text=True).stdout


def steps(session: str):
    """(command, expected output) pairs."""
    pairs = []
    for line in session.splitlines(keepends=True):
        if line.startswith("$ "):
            pairs.append([line[2:].rstrip("\n"), ""])
        elif pairs:
            pairs[-1][1] += line
        else:
            raise ValueError("a session starts with a command: " + line)
    return pairs


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", type=pathlib.Path, default=ROOT / "README.md")
    parser.add_argument("names", nargs="+")
    args = parser.parse_args()
    failed = []
    for name in args.names:
        failures = 0
        with tempfile.TemporaryDirectory() as folder:
            pairs = steps(example(args.readme, name))
            for command, expected in pairs:
                shown = re.fullmatch(r"cat (\S+)", command)
                if shown:
                    (pathlib.Path(folder) / shown.group(1)).write_text(expected)
            for command, expected in pairs:
                run = subprocess.run(["bash", "-c", command], cwd=folder, capture_output=True,
                                     text=True)
                if run.returncode != 0 or run.stdout != expected:
                    failures += 1
                    print(f"test-readme-shell: {name}: `{command}` exited {run.returncode} and "
                          f"printed\n{run.stdout}{run.stderr}instead of\n{expected}",
                          file=sys.stderr)
        if failures:
            failed.append(name)
        else:
            print(f"ok: the README's session {name}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
