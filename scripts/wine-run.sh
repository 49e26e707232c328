#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own prefix, build/wine-prefix (never the
# user's ~/.wine). The prefix is made once and reused; Wine's debug chatter is off.
#
#   wine-run.sh PROGRAM [ARGUMENTS]   run it
#   wine-run.sh --start-server        a Wine server that stays until --stop-server (tests)
#   wine-run.sh --stop-server         end it, and every program still running in the prefix
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# KS51_WINE_DPI (96, or 144 for 150 %) gives a prefix of its own whose screen has that DPI.
# Programs with windows use one: a Wine server started by a console program without a display
# (the console tests run beside the window tests) cannot show windows to a later one.
dpi=${KS51_WINE_DPI:-}
export WINEPREFIX=${KS51_WINEPREFIX:-$root/build/wine-prefix${dpi:+-$dpi}}
export WINEDEBUG=-all
# No prompts to install Wine's Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# A marker of our own, since Wine also makes a prefix by itself when a program starts in a
# missing one (the Linux launcher's tests do), without the settings below.
# Its name changes with the settings, so that an older prefix is brought up to date.
ready=$WINEPREFIX/.ks51-ready-2
if [ ! -f "$ready" ]; then
  mkdir -p "$WINEPREFIX"
  # CTest starts tests two at a time: only one of them makes the prefix.
  (
    flock 9
    if [ ! -f "$ready" ]; then
      wineboot --init >/dev/null 2>&1 || true
      # Wine draws the window frames itself, so a window looks and measures the same with
      # or without a window manager (the tests' Xvfb has none).
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true
      # Nor does Wine wait for a window manager that is not there: each closed window would
      # otherwise cost two seconds in the tests.
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
      # Debian keeps Wine's own fonts (the frame's symbols, MS Sans Serif) where this Wine
      # does not look for them; in the prefix's font folder they are found.
      cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
      if [ -n "$dpi" ]; then
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
          >/dev/null 2>&1 || true
      fi
      wineserver -w
      touch "$ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# A server that exits once its last program has ended (Debian's starts so) may be on its way
# out just as the next program starts, which then ends at once with status 1 and says
# nothing. A run of many short programs (the tests) keeps one server for its whole length.
case "${1:-}" in
  --start-server)
    wineserver -k >/dev/null 2>&1 || true # (one left by an interrupted run)
    wineserver -w
    # It and the prefix's own programs (services, the desktop) run on in the background,
    # apart from the output of what started them: CTest waits for a test's output to end.
    wineserver -p </dev/null >/dev/null 2>&1
    exec wineboot </dev/null >/dev/null 2>&1
    ;;
  --stop-server)
    wineserver -k >/dev/null 2>&1 || true
    exec wineserver -w
    ;;
esac
# A Wine server on its way out (its last program has just ended) can reset the connection of
# a program that starts at that moment: "wine client error:0: recvmsg: Connection reset by
# peer", and the program never ran. Such a start is made once more; so is one that Wine ended
# with status 1 and no output at all within 2 s, too soon for any program here to have run
# (seen once in some 400 starts with the server up; its cause is not known). Each says so.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
for attempt in 1 2; do
  started=$(date +%s%N)
  wine "$@" >"$out" 2>"$err" && status=0 || status=$?
  took=$((($(date +%s%N) - started) / 1000000))
  cat "$out"
  cat "$err" >&2
  if [ "$attempt" -eq 2 ]; then break; fi
  if grep -q 'recvmsg: Connection reset by peer' "$err"; then
    echo "wine-run.sh: Wine's server reset the connection; starting $1 again" >&2
  elif [ "$status" -eq 1 ] && [ ! -s "$out" ] && [ ! -s "$err" ] && [ "$took" -lt 2000 ]; then
    echo "wine-run.sh: Wine ended $1 with status 1 and no output after $took ms;" \
      "starting it again" >&2
  else
    break
  fi
done
exit "$status"
