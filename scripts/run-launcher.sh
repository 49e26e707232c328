#!/usr/bin/env bash
# Starts the launcher in a simulator folder: the given one, or a fresh sample made from
# scripts/sample-simulator under build/. Without a display it runs under Xvfb.
set -euo pipefail
program=$1
folder=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "$folder" ]; then
  folder="$root/build/sample-simulator"
  rm -rf "$folder"
  cp -a "$root/scripts/sample-simulator" "$folder"
fi
cd "$folder"
echo "Starting the launcher in $folder"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running under Xvfb, where the window cannot be seen."
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$program"
fi
exec "$program"
