#!/usr/bin/env bash
# Packs the Windows launcher for players: build/ks51-launcher-windows.zip holds Project1.exe
# and a short read-me. The program needs no DLL beside it; this checks that it imports only
# what every Windows has.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$root/build/windows/app/Project1.exe
zip=$root/build/ks51-launcher-windows.zip

system_dlls='^(KERNEL32|USER32|GDI32|SHELL32|COMCTL32|msvcrt)\.dll$'
extra=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | grep -Ev "$system_dlls" || true)
if [ -n "$extra" ]; then
  echo "Project1.exe needs DLLs that Windows does not bring: $extra" >&2
  exit 1
fi

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp "$exe" "$staging/Project1.exe"
# Players read this in Notepad: CR LF line ends.
sed 's/$/\r/' > "$staging/README.txt" <<'TEXT'
KS51 launcher for Windows

1. Unpack Project1.exe into the simulator's folder, beside ks51.exe.
2. Start Project1.exe.
3. Choose a screen mode, a route, a vehicle and full screen or window, then press OK
   (or Enter). The launcher writes ks51.ini, removes the old vehicle file
   dynamic\pkp\ks51\ks51.ini and starts ks51.exe. Cancel or Esc closes it.

Nothing else is needed: no installation, no DLLs.
TEXT
rm -f "$zip"
(cd "$staging" && zip -q -X "$zip" Project1.exe README.txt)
echo "Built $exe ($(stat -c %s "$exe") bytes)"
echo "Packed $zip"
