#!/usr/bin/env python3
"""How sqlsplit and Python's iter_split stream a script that arrives through a pipe: the peak
resident set, and how long after starting the first statement was written.

    scripts/measure-stream.py SQLSPLIT SCRIPT REPEAT [--python PYTHONPATH]

The script is written into the pipe REPEAT times over (a script repeated is a script), by
cat, so that nothing but the splitter holds it. Every step has a time limit: a splitter that
stops reading, or never writes, ends the measurement with an error instead of a figure.
"""

import argparse
import os
import select
import subprocess
import sys
import time

LIMIT = int(os.environ.get("MEASURE_LIMIT", "1800"))  # seconds for each run


def read(stream, size, start, label, stop):
    """Up to size bytes of the splitter's output, waiting no longer than the run's limit."""
    left = LIMIT - (time.monotonic() - start)
    if left <= 0 or not select.select([stream], [], [], left)[0]:
        stop()
        sys.exit(f"{label}: not done within {LIMIT} s")
    return os.read(stream.fileno(), size)


def run(command, label):
    feeder = subprocess.Popen(
        ["sh", "-c", 'i=0; while [ "$i" -lt "$1" ]; do cat "$2" || exit 1; i=$((i+1)); done',
         "feed", str(args.repeat), args.script], stdout=subprocess.PIPE)
    start = time.monotonic()
    splitter = subprocess.Popen(["/usr/bin/time", "-f", "%M"] + command, stdin=feeder.stdout,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    feeder.stdout.close()

    def stop():
        splitter.kill()
        feeder.kill()

    first = b""
    while not first.endswith(b"\n"):
        piece = read(splitter.stdout, 1 << 16, start, label, stop)
        if not piece:
            stop()
            sys.exit(f"{label}: wrote no whole line")
        first += piece
    first_after = time.monotonic() - start
    written = len(first)
    while piece := read(splitter.stdout, 1 << 20, start, label, stop):
        written += len(piece)
    err = splitter.stderr.read().decode()
    if splitter.wait(timeout=60) != 0 or feeder.wait(timeout=60) != 0:
        sys.exit(f"{label}: failed: {err}")
    peak_kb = int(err.strip().splitlines()[-1])
    total = os.path.getsize(args.script) * args.repeat
    seconds = time.monotonic() - start
    print(f"{label}: {total / 2**30:.2f} GiB in {seconds:.1f} s, first statement after "
          f"{first_after * 1000:.0f} ms, peak resident set {peak_kb / 1024:.1f} MiB, "
          f"{written:,} bytes written")


parser = argparse.ArgumentParser()
parser.add_argument("sqlsplit")
parser.add_argument("script")
parser.add_argument("repeat", type=int)
parser.add_argument("--dialect", default="postgresql")
parser.add_argument("--python", help="PYTHONPATH holding the sqlscriptsplit package")
args = parser.parse_args()
run([args.sqlsplit, "--dialect", args.dialect, "--format", "json"], "sqlsplit --format json")
if args.python:
    program = ("import sys, sqlscriptsplit\n"
               "n = 0\n"
               "for s in sqlscriptsplit.iter_split(sys.stdin.buffer, sys.argv[1]):\n"
               "    n += 1\n"
               "    if n == 1: print(s.line, flush=True)\n"
               "print(n)\n")
    env_path = args.python
    run(["env", f"PYTHONPATH={env_path}", sys.executable, "-c", program, args.dialect],
        "python iter_split")
