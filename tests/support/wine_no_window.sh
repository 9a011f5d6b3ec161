#!/bin/sh
# Runs both Windows programs under Wine with its error messages on and fails
# when one of them tried to open a window (there is no display to open it on).
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$KODARIS_WINDOWS_BIN_DIR/kodaris.exe" "$KODARIS_WINDOWS_BIN_DIR/ugradik.exe" "$work/"
cd "$work"
printf 'Ma\237\r\n' >a.txt
log="$work/log"
here="Z:$(pwd | tr / '\\')"
# While no other run has drives of its own (tests/support/wine_host.h).
run() {
  WINEDEBUG=fixme-all DISPLAY= flock -s "$WINEPREFIX/kodaris-drives.lock" "$KODARIS_WINE" "$@" </dev/null >>"$log" 2>&1 || true
}
run "$here\\kodaris.exe" la a.txt b.txt
run "$here\\ugradik.exe"
if grep -E "CreateWindow|nodrv|explorer|X server|DISPLAY" "$log"; then
  echo "a program tried to open a window"
  exit 1
fi
grep -q "Kraj instalacije" "$log" || { cat "$log"; echo "ugradik did not run to its end"; exit 1; }
echo "no window"
