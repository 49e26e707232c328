#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own prefix, build/wine-prefix (never the
# user's ~/.wine). The prefix is made once and reused; Wine's debug chatter is off.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${KS51_WINEPREFIX:-$root/build/wine-prefix}
export WINEDEBUG=-all
# No prompts to install Wine's Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# A marker of our own, since Wine also makes a prefix by itself when a program starts in a
# missing one (the Linux launcher's tests do), without the settings below.
ready=$WINEPREFIX/.ks51-ready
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
      wineserver -w
      touch "$ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
