#!/usr/bin/env bash
# Copies the repository's sources (what git tracks or would track, the work tree's state of
# them, no build folder) to DEST, so that a test can follow the README's steps as a user
# with a fresh clone does, without touching this tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest=$1
mkdir -p "$dest"
git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) |
    tar -xf - -C "$dest"
