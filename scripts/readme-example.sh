#!/usr/bin/env bash
# Prints the README's example NAME: the fenced block after the line "<!-- example: NAME -->".
# The tests build and run these examples, so the README cannot show code that does not work.
set -euo pipefail
name=$1
readme=${2:-"$(dirname "$0")/../README.md"}
awk -v marker="<!-- example: $name -->" '
    $0 == marker { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```/ { done = 1; exit }
    found == 2 { print }
    END { if (!done) exit 1 }
' "$readme" || { echo "readme-example.sh: no example \"$name\" in $readme" >&2; exit 1; }
