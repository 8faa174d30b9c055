#!/bin/bash
# Without a display the program logs why and fails, without hanging.
set -u
game="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p data
printf '[ostrelsettings]\nmousespeed = 7\n' > data/ostrel.ini
# A hang is ended; a busy machine's slow start is not.
env -u DISPLAY timeout 300 "$game" 2>/dev/null
rc=$?
[ $rc -eq 1 ] || { echo "FAIL: exit code $rc"; cat ostdebug.txt; exit 1; }
grep -qxF "Couldn't set up the program for some reason." ostdebug.txt || { echo "FAIL: no reason logged"; cat ostdebug.txt; exit 1; }
grep -q "Saving settings" ostdebug.txt && { echo "FAIL: settings written on a failed start"; exit 1; }
[ "$(cat data/ostrel.ini)" = "$(printf '[ostrelsettings]\nmousespeed = 7')" ] || { echo "FAIL: settings file touched"; exit 1; }
echo "failed cleanly"
