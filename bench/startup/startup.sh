#!/usr/bin/env bash
# Start-up time: from starting a program until the X server maps its window "Form1", for the
# launcher and for a yardstick dialog, started in turn ROUNDS times each in a fresh sample
# simulator folder, in an Xvfb of this script's own. Prints both medians and their ratio.
#
# The window is seen through the X server's events (map_watch), not by polling; a program
# that ends without a window, a window that does not come, or the overall time limit ends the
# measurement with an error and no figures. The Xvfb (and Wine's server) always end with it.
#
# Usage: startup.sh [--windows] MAP_WATCH LAUNCHER YARDSTICK [ROUNDS]
#   --windows: LAUNCHER and YARDSTICK are Windows programs, run under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
windows=false
if [ "${1:-}" = --windows ]; then
  windows=true
  shift
fi
map_watch=$(realpath "$1")
launcher=$(realpath "$2")
yardstick=$(realpath "$3")
rounds=${4:-21}
limit=${STARTUP_LIMIT_SECONDS:-600}
deadline=$((SECONDS + limit))

source "$root/scripts/own-xvfb.sh"
folder=$(mktemp -d)
runtime=$(mktemp -d)
# The prefix scripts/wine-run.sh gives programs with windows at 96 DPI.
export KS51_WINE_DPI=96
export WINEPREFIX=$root/build/wine-prefix-96
cleanup() {
  if $windows; then wineserver -k >/dev/null 2>&1 || true; fi
  stop_own_xvfb
  rm -rf "$folder" "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_own_xvfb
export XDG_RUNTIME_DIR=$runtime

cp -a "$root/scripts/sample-simulator/." "$folder"
cd "$folder"

run=()
if $windows; then
  run=("$root/scripts/wine-run.sh")
  # One Wine server for the whole run, as a player's session has: neither program pays for
  # starting it.
  "$root/scripts/wine-run.sh" wineboot >/dev/null 2>&1 # makes the prefix, once
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  wineserver -p
  "$root/scripts/wine-run.sh" wineboot >/dev/null 2>&1
fi

# Seconds until the program's window is mapped; the measurement stops on any failure.
time_to_window() {
  local left=$((deadline - SECONDS)) seconds
  if [ "$left" -le 0 ]; then
    echo "startup.sh: the time limit of $limit s is over; no figures." >&2
    exit 1
  fi
  [ "$left" -gt 60 ] && left=60
  if ! seconds=$("$map_watch" --quiet --timeout "$left" -- "${run[@]}" "$1"); then
    echo "startup.sh: $1 showed no window; no figures." >&2
    exit 1
  fi
  echo "$seconds"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

launcher_times=()
yardstick_times=()
for _ in $(seq "$rounds"); do
  launcher_times+=("$(time_to_window "$launcher")")
  yardstick_times+=("$(time_to_window "$yardstick")")
done
l=$(printf '%s\n' "${launcher_times[@]}" | median)
y=$(printf '%s\n' "${yardstick_times[@]}" | median)
printf 'launcher   %.3f s  (median of %d)\n' "$l" "$rounds"
printf 'yardstick  %.3f s  (%s)\n' "$y" "$(basename "$yardstick")"
awk -v l="$l" -v y="$y" 'BEGIN { printf "ratio      %.2f\n", l / y }'
