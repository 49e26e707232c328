#!/usr/bin/env bash
# bench/split_file --api is how the performance document counts Split's instructions: it must
# split what sqlsplit splits (the same statements, as many bytes of text), on each shape.
# Usage: test-split-file.sh SPLIT_FILE SQLSPLIT
set -euo pipefail
split_file=$1
sqlsplit=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for row in "A standard" "C standard" "mysql mysql" "postgresql postgresql" "oracle oracle"; do
  read -r shape dialect <<<"$row"
  "$split_file" --make "$shape" 64K "$tmp/$shape.sql"
  ours=$("$split_file" --api --dialect "$dialect" "$tmp/$shape.sql")
  theirs=$("$sqlsplit" --dialect "$dialect" --format json "$tmp/$shape.sql" | /usr/bin/python3 -c '
import json, sys
texts = [json.loads(line)["text"] for line in sys.stdin]
print(f"{len(texts)} statements, {sum(len(t.encode()) for t in texts)} bytes of statement text")')
  if [ "$ours" != "$theirs" ]; then
    echo "FAIL $shape ($dialect): split_file --api says '$ours', sqlsplit '$theirs'"
    status=1
  fi
done
exit $status
