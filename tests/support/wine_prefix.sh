#!/bin/sh
# Makes the Wine prefix of the Wine runs once (WINEPREFIX, with KODARIS_WINE
# as the loader) and starts Wine's background services, so that they are up
# before the first run and hold none of its pipes. Without a display, and
# without Wine's .NET and HTML engines, which it would offer to download.
set -eu
mkdir -p "$WINEPREFIX"
boot=-i
[ -f "$WINEPREFIX/system.reg" ] && boot=
if ! WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= "$KODARIS_WINE" wineboot $boot </dev/null >"$WINEPREFIX/wineboot.log" 2>&1; then
  cat "$WINEPREFIX/wineboot.log"
  exit 1
fi
echo "Wine prefix ready in $WINEPREFIX"
