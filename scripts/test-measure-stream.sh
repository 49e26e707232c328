#!/usr/bin/env bash
# scripts/measure-stream.py is code too: a splitter that never writes ends it at its time
# limit with no figure, one that writes no whole line gets none either, and the bytes it
# counts are the bytes the splitter writes for the script fed that many times.
# Usage: test-measure-stream.sh SQLSPLIT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sqlsplit=$1
measure=("/usr/bin/python3" "$root/scripts/measure-stream.py")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'select 1;\nCOPY t FROM stdin;\n1\t2\n\\.\n-- note\nselect 2;\n' > "$tmp/script.sql"

expect_failure() { # NAME STAND-IN-BODY MESSAGE
  printf '#!/bin/sh\n%s\n' "$2" > "$tmp/$1"
  chmod +x "$tmp/$1"
  local out status=0
  out=$(MEASURE_LIMIT=2 "${measure[@]}" "$tmp/$1" "$tmp/script.sql" 3 2>&1) || status=$?
  if [ "$status" -eq 0 ] || ! grep -qF "$3" <<<"$out"; then
    echo "FAIL $1: status $status, said: $out"
    exit 1
  fi
  echo "ok: $1: $3"
}
expect_failure never-writes 'exec sleep 30' 'not done within 2 s'
expect_failure writes-no-line 'cat > /dev/null; printf x' 'wrote no whole line'

# The bytes counted: sqlsplit's output for the script three times over, from a pipe.
want=$(for i in 1 2 3; do cat "$tmp/script.sql"; done |
  "$sqlsplit" --dialect postgresql --format json | wc -c)
got=$(MEASURE_LIMIT=60 "${measure[@]}" "$sqlsplit" "$tmp/script.sql" 3 |
  sed -n 's/.* \([0-9,]*\) bytes written$/\1/p' | tr -d ,)
if [ "$got" != "$want" ]; then
  echo "FAIL bytes written: counted ${got:-nothing}, sqlsplit wrote $want"
  exit 1
fi
echo "ok: $got bytes counted, as sqlsplit wrote"
