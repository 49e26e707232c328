#!/usr/bin/env bash
# Whole-process time from start to the window "Form1" mapped on an X server, for the
# launcher and for a bare Qt 6 dialog, each started ROUNDS times in turn in the same sample
# simulator folder. Prints the median of each and their ratio.
# Usage: startup.sh LAUNCHER BARE_DIALOG [ROUNDS]   (needs DISPLAY, e.g. under xvfb-run)
set -euo pipefail
launcher=$(realpath "$1")
bare=$(realpath "$2")
rounds=${3:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -a "$root/scripts/sample-simulator/." "$folder"
cd "$folder"

# Seconds from start until a viewable window named Form1 exists.
time_to_window() {
  local start end pid
  start=$(date +%s.%N)
  "$1" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 5000); do
    xwininfo -name Form1 2>/dev/null | grep -q 'IsViewable' && break
    sleep 0.002
  done
  end=$(date +%s.%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$end - $start" | bc -l
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

: >launcher.times
: >bare.times
for _ in $(seq "$rounds"); do
  time_to_window "$launcher" >>launcher.times
  time_to_window "$bare" >>bare.times
done
l=$(median <launcher.times)
b=$(median <bare.times)
printf 'launcher   %.3f s\nbare Qt 6  %.3f s\nratio      %.2f\n' "$l" "$b" "$(echo "$l / $b" | bc -l)"
