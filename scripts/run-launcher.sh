#!/usr/bin/env bash
# Starts the launcher in a simulator folder: the given one, or a fresh sample made from
# scripts/sample-simulator under build/. With --windows it starts the Windows launcher under
# Wine, and the sample folder's simulator is the Windows stand-in.
#
# Without a display the launcher runs in an Xvfb of its own, where nobody can see it: the
# script says so, leaves a screenshot of the window in build/run-window.png once it is shown,
# and runs until the launcher closes or Ctrl-C, then ends its Xvfb.
# Usage: run-launcher.sh [--windows] PROGRAM [FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
windows=false
if [ "${1:-}" = --windows ]; then
  windows=true
  shift
fi
program=$(realpath "$1")
folder=${2:-}

if [ -z "$folder" ]; then
  folder="$root/build/sample-simulator"
  rm -rf "$folder"
  cp -a "$root/scripts/sample-simulator" "$folder"
  if $windows; then cp "$root/build/windows/tests/ks51_standin.exe" "$folder/ks51.exe"; fi
fi
command=("$program")
if $windows; then
  command=("$root/scripts/wine-run.sh" "$program")
  export KS51_WINE_DPI=${KS51_WINE_DPI:-96} # a prefix of its own for programs with windows
fi

cd "$folder"
echo "Starting the launcher in $folder"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "${command[@]}"
fi

map_watch=$root/build/release/tools/map_watch
shot=$root/build/run-window.png
source "$root/scripts/own-xvfb.sh"
cleanup() {
  stop_own_xvfb
  if [ -n "${runtime_dir:-}" ]; then rm -rf "$runtime_dir"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_own_xvfb
# Qt warns about a missing runtime folder, which means nothing to a player.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime_dir=$(mktemp -d)
  export XDG_RUNTIME_DIR=$runtime_dir
fi

echo "No display: the launcher runs in a virtual X server ($DISPLAY), where it cannot be seen."
rm -f "$shot"
# map_watch reports once the window is shown and its picture taken, then waits for the
# launcher; Ctrl-C reaches it and it ends the launcher.
"$map_watch" --keep --timeout 120 --screenshot "$shot" -- "${command[@]}" | {
  if read -r _; then
    echo "The window is shown; a screenshot of it is in $shot."
    echo "Press Ctrl-C to stop."
  fi
  cat
}
